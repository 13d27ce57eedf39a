/*
 * Checks JSON bytes against size and depth limits and then parses them with jsoncpp or Qt. Both
 * readJson forms first reset their output and call withinLimits(), which measures depth through
 * jsonNestingDepth() and the bracket scan of forEachJsonBracket(). The scan is a plain loop
 * without recursion, so deeply nested input cannot exhaust the stack before it is refused.
 */
#include "core/JsonRead.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <json/json.h>

#include <algorithm>
#include <exception>
#include <memory>

void forEachJsonBracket(const QByteArray &bytes, const std::function<bool(int offset, char bracket)> &visit)
{
    bool inString = false;
    bool escaped = false;
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (inString) {
            // The character after a backslash is skipped whatever it is: in "a\"]" the escaped
            // quote does not end the string, so the bracket is not visited.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((c == '[' || c == '{' || c == ']' || c == '}') && !visit(i, c)) {
            return;
        }
    }
}

int jsonNestingDepth(const QByteArray &bytes, int stopAbove)
{
    int depth = 0;
    int deepest = 0;
    forEachJsonBracket(bytes, [&](int, char c) {
        if (c == '[' || c == '{') {
            // For "[[1],[2]]" the result is 2. With stopAbove 64 the 65th open level makes this 65
            // and ends the scan, which is enough for the caller to see the limit exceeded.
            deepest = std::max(deepest, ++depth);
            return deepest <= stopAbove;
        }
        // A stray closing bracket in damaged text must not take the depth below zero, or later
        // levels would count too low.
        if (depth > 0)
            --depth;
        return true;
    });
    return deepest;
}

namespace {

bool withinLimits(const QByteArray &bytes, const JsonReadLimits &limits, QString *error)
{
    // The size comes first because it needs no pass over the bytes. Exactly maxBytes is still
    // accepted.
    if (bytes.size() > limits.maxBytes) {
        if (error)
            *error = QStringLiteral("more than %1 bytes").arg(limits.maxBytes);
        return false;
    }
    if (jsonNestingDepth(bytes, limits.maxDepth) > limits.maxDepth) {
        if (error)
            *error = QStringLiteral("nested deeper than %1 levels").arg(limits.maxDepth);
        return false;
    }
    return true;
}

} // namespace

bool readJson(const QByteArray &bytes, Json::Value *out, QString *error, const JsonReadLimits &limits)
{
    *out = Json::Value();
    if (!withinLimits(bytes, limits, error))
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = true;
    // The parser's own bound, should the scan above ever count otherwise.
    builder["stackLimit"] = limits.maxDepth + 1;
    std::string errors;
    bool ok = false;
    // jsoncpp reports an exceeded stack limit by throwing, so the call needs a guard besides its
    // return value.
    try {
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        ok = reader->parse(bytes.constData(), bytes.constData() + bytes.size(), out, &errors);
    } catch (const std::exception &e) {
        errors = e.what();
    } catch (...) {
        errors = "the parser stopped";
    }
    // A failed parse may have filled part of the value, so it is cleared again.
    if (!ok) {
        *out = Json::Value();
        // jsoncpp's message can span several lines; only the first is passed on.
        if (error)
            *error = QString::fromStdString(errors).section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    return ok;
}

bool readJson(const QByteArray &bytes, QJsonDocument *out, QString *error, const JsonReadLimits &limits)
{
    *out = QJsonDocument();
    if (!withinLimits(bytes, limits, error))
        return false;
    QJsonParseError parseError;
    // Parsed into a local, so *out stays null until success is known.
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("%1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    *out = doc;
    return true;
}
