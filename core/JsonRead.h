#pragma once

// The one way the suite reads a JSON document, whether with jsoncpp or with
// Qt's classes: files of ours (item order, quick-access list, scheduled task,
// to-do documents, partition data) and replies of servers alike.
//
// Before any parser sees the bytes they are checked against two bounds: the
// size (kJsonMaxBytes unless the caller gives a smaller one) and the nesting
// depth of arrays and objects (kJsonMaxDepth). The parser then runs with its
// own limits set to match, and whatever it throws is caught here: a reader
// gets false and one line saying why ("nested deeper than 64 levels", "more
// than 16777216 bytes", the parser's first message), never an exception,
// and the output is left null.
//
//     Json::Value root;
//     QString why;
//     if (!readJson(bytes, &root, &why))
//         qCWarning(lcX, "%s is no JSON document: %s", ..., qUtf8Printable(why));
//
// Comments (// and /* */) are accepted by the jsoncpp form and dropped, as
// the files of the suite have always been read. Safe from any thread.

#include <QByteArray>
#include <QString>

#include <functional>

class QJsonDocument;

namespace Json {
class Value;
}

// No document of the suite nests deeper than a few levels.
constexpr int kJsonMaxDepth = 64;
constexpr qint64 kJsonMaxBytes = 16 * 1024 * 1024;

struct JsonReadLimits
{
    int maxDepth = kJsonMaxDepth;
    qint64 maxBytes = kJsonMaxBytes;
};

// Parses bytes with jsoncpp into *out (null on failure).
bool readJson(const QByteArray &bytes, Json::Value *out, QString *error = nullptr,
              const JsonReadLimits &limits = {});
// Parses bytes with QJsonDocument into *out (a null document on failure).
bool readJson(const QByteArray &bytes, QJsonDocument *out, QString *error = nullptr,
              const JsonReadLimits &limits = {});

// Calls visit(offset, bracket) for every [ ] { } of bytes that is not inside
// a string, in order, until visit returns false. For readers of damaged
// text as much as for the depth check.
void forEachJsonBracket(const QByteArray &bytes, const std::function<bool(int offset, char bracket)> &visit);

// The deepest nesting of arrays and objects in bytes, brackets inside
// strings not counted; stops counting once past `stopAbove`.
int jsonNestingDepth(const QByteArray &bytes, int stopAbove);
