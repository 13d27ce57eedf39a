#include "todo/data/TodoDocument.h"

#include "core/AtomicFile.h"
#include "core/Encoding.h"
#include "core/JsonRead.h"
#include "core/QSettingManager.h"
#include "todo/data/TodoIds.h"
#include "todo/data/TodoLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

QString cacheFolder()
{
    // The path functions append file names directly, so this text has to end in a separator.
    return QDir::fromNativeSeparators(QSettingManager::desktopCacheDir());
}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// Members by the lenient rules of the header: anything unusable is missing.
const Json::Value *member(const Json::Value &object, const char *key)
{
    if (!object.isObject())
        return nullptr;
    // find() returns null for an absent key and adds nothing, unlike the non-const operator[],
    // which would insert a null member.
    const Json::Value *value = object.find(key, key + strlen(key));
    return value && !value->isNull() ? value : nullptr;
}

QString textMember(const Json::Value &object, const char *key)
{
    const Json::Value *value = member(object, key);
    return value && value->isString() ? QString::fromStdString(value->asString()) : QString();
}

int intMember(const Json::Value &object, const char *key)
{
    const Json::Value *value = member(object, key);
    // asInt throws for a number outside the int range, so the range is tested first: 5000000000 is
    // integral but reads as 0.
    return value && value->isIntegral() && value->isConvertibleTo(Json::intValue) ? value->asInt() : 0;
}

bool boolMember(const Json::Value &object, const char *key)
{
    const Json::Value *value = member(object, key);
    return value && value->isBool() && value->asBool();
}

Json::Value todoObject(const QTodoData &todo)
{
    Json::Value item(Json::objectValue);
    item["id"] = utf8(todo.id);
    item["content"] = utf8(todo.content);
    item["date"] = utf8(todo.date);
    item["groupid"] = utf8(todo.groupId);
    item["createtime"] = utf8(todo.createTime);
    item["modifytime"] = utf8(todo.modifyTime);
    item["priority"] = todo.priority;
    item["done"] = todo.done;
    item["deleted"] = todo.deleted;
    return item;
}

Json::Value groupObject(const QTodoGroup &group)
{
    Json::Value item(Json::objectValue);
    item["id"] = utf8(group.id);
    item["name"] = utf8(group.name);
    return item;
}

// These overloads let buildJson walk lists of records and lists of pointers with the same loop. A
// pointer must not be null.
const QTodoData &deref(const QTodoData &todo)
{
    return todo;
}
const QTodoData &deref(const QTodoData *todo)
{
    return *todo;
}
const QTodoGroup &deref(const QTodoGroup &group)
{
    return group;
}
const QTodoGroup &deref(const QTodoGroup *group)
{
    return *group;
}

// "data" and "group" start null and stay null when nothing is appended.
template<typename Todos, typename Groups>
Json::Value buildJson(const QString &uniqueId, const Todos &todos, const Groups &groups, const QString &user)
{
    Json::Value root(Json::objectValue);
    Json::Value &data = root["data"];
    // The first append turns null into an array. An empty list is therefore saved as null, which
    // member() treats as missing, and it reads back as an empty list.
    for (const auto &todo : todos)
        data.append(todoObject(deref(todo)));
    // Written as false for every caller; the `uploaded` flag of a QTodoCloud passed in is not
    // carried over.
    root["uploaded"] = false;
    Json::Value &groupArray = root["group"];
    for (const auto &group : groups)
        groupArray.append(groupObject(deref(group)));
    // A document without an id gets a random one in the text alone. It is not stored back, so two
    // calls with an empty id give two different ids.
    root["uniqueid"] = utf8(uniqueId.isEmpty() ? randomCode(16) : uniqueId);
    if (!user.isEmpty())
        root["user"] = utf8(user);
    return root;
}

// "ID_GROUP_12_abc" gives 12 and a bare "12" gives 12 as well. Text without a number, or a number
// too large for int, gives 0.
int groupNumber(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("ID_GROUP_(\\d+)_(.+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(id);
    const QString number = match.hasMatch() ? match.captured(1) : id;
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

QString guestTodoFilePath()
{
    return cacheFolder() + QStringLiteral("desktop_todo_guest.json");
}

QString userTodoFilePath(const QString &account)
{
    QString name = account;
    static const QString kUnsafe = QStringLiteral("\\/:*?\"<>|");
    // Characters that Windows forbids in file names, the path separators among them, become
    // underscores: account "a:b" is stored in "desktop_todo_a_b.json".
    for (QChar &c : name) {
        if (kUnsafe.contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        name = QStringLiteral("unknown");
    return cacheFolder() + QStringLiteral("desktop_todo_%1.json").arg(name);
}

QString todoFileLabel(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1String("desktop_todo_")) && name != QLatin1String("desktop_todo_guest.json"))
        return QStringLiteral("desktop_todo_<account>.json");
    return name;
}

QString legacyTodoFilePath()
{
    return cacheFolder() + QStringLiteral("desktop_todo.json");
}

QString legacyConfigTodoFilePath()
{
    return QDir::fromNativeSeparators(QSettingManager::appSubDir(2)) + QStringLiteral("desktop_todo.json");
}

Json::Value buildTodoJson(const QString &uniqueId, const QList<QTodoData *> &todos,
                          const QList<QTodoGroup *> &groups, const QString &user)
{
    return buildJson(uniqueId, todos, groups, user);
}

Json::Value buildTodoJson(const QString &uniqueId, const QList<QTodoData> &todos, const QList<QTodoGroup> &groups,
                          const QString &user)
{
    return buildJson(uniqueId, todos, groups, user);
}

Json::Value buildTodoJson(const QTodoCloud &doc)
{
    return buildJson(doc.uniqueId, doc.todos, doc.groups, doc.user);
}

std::string styledJson(const Json::Value &value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

bool parseJsonText(const std::string &text, Json::Value *root)
{
    return readJson(QByteArray::fromStdString(text), root);
}

namespace {

// A to-do object of the "data" array; false for one without id, content,
// date or group id.
bool readTodoObject(const Json::Value &item, QTodoData *todo)
{
    todo->id = textMember(item, "id");
    todo->content = textMember(item, "content");
    todo->date = textMember(item, "date");
    todo->groupId = textMember(item, "groupid");
    todo->createTime = textMember(item, "createtime");
    todo->modifyTime = textMember(item, "modifytime");
    todo->priority = intMember(item, "priority");
    todo->done = boolMember(item, "done");
    todo->deleted = boolMember(item, "deleted");
    // The flag is not in the file; it is derived from the date and `done`, so both must have been
    // read by now.
    todo->updateOverdue();
    return !todo->id.isEmpty() && !todo->content.isEmpty() && !todo->date.isEmpty() && !todo->groupId.isEmpty();
}

// Groups stay in the order they were saved: the order the user sees (a sort
// by number would put "生活" before "工作" after a restart).
void sortDocument(QTodoCloud &doc)
{
    std::sort(doc.todos.begin(), doc.todos.end(), lessTodo);
}

// The text of a document file as UTF-8: a byte-order mark is dropped and
// UTF-16 (with a mark, or recognised by its zero bytes) is decoded.
QByteArray documentUtf8(const QByteArray &bytes)
{
    if (bytes.startsWith("\xef\xbb\xbf"))
        return bytes.mid(3);
    const bool markLE = bytes.startsWith("\xff\xfe");
    const bool markBE = bytes.startsWith("\xfe\xff");
    // A JSON document begins with an ASCII character, so without a mark one zero among the first
    // two bytes reveals UTF-16: "{" is 7B 00 in little-endian order and 00 7B in big-endian.
    const bool bareLE = bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0;
    const bool bareBE = bytes.size() >= 2 && bytes.at(0) == 0 && bytes.at(1) != 0;
    if (!markLE && !markBE && !bareLE && !bareBE)
        return bytes;
    const bool bigEndian = markBE || bareBE;
    QString text;
    text.reserve(bytes.size() / 2);
    // Starts after the two-byte mark if there is one; an odd byte at the end is dropped.
    for (int i = (markLE || markBE) ? 2 : 0; i + 1 < bytes.size(); i += 2) {
        const uchar a = uchar(bytes.at(i));
        const uchar b = uchar(bytes.at(i + 1));
        // For the bytes 7B 00 in little-endian order, b << 8 | a gives 0x007B, the "{". Surrogate
        // halves are appended one by one and joined by toUtf8.
        text.append(QChar(bigEndian ? ushort(a << 8 | b) : ushort(b << 8 | a)));
    }
    return text.toUtf8();
}

// For each '{' of text the offset of the '}' that closes it, or -1; braces
// inside strings do not count.
QVector<int> closingBraces(const QByteArray &text)
{
    QVector<int> closing(text.size(), -1);
    // A stack of the braces still open, so a closing brace belongs to the latest of them. In
    // {"a":{}} the brace at 5 closes at 6 and the one at 0 at 7. In a text cut short the open ones
    // keep -1, and a stray closing brace is ignored.
    QVector<int> open;
    forEachJsonBracket(text, [&](int offset, char bracket) {
        if (bracket == '{')
            open.append(offset);
        else if (bracket == '}' && !open.isEmpty())
            closing[open.takeLast()] = offset;
        return true;
    });
    return closing;
}

QString salvagedText(const QByteArray &text, const char *key)
{
    // Takes the first match in the text. Escapes are not decoded here, so a value with a backslash
    // in it does not match; with no match the result is empty.
    const QRegularExpression pattern(QStringLiteral("\"%1\"\\s*:\\s*\"([^\"\\\\]*)\"").arg(QLatin1String(key)));
    return pattern.match(QString::fromUtf8(text)).captured(1);
}

// What a damaged document still holds: every to-do and group object that
// reads on its own, and the document's id and user where they can be found.
void salvageTodoJson(const QByteArray &text, QTodoCloud &doc)
{
    doc.clear();
    const QVector<int> closing = closingBraces(text);
    QSet<QString> todoIds;
    QSet<QString> groupIds;
    // Goes from the outermost brace inwards. If the file breaks off inside its second to-do, the
    // document's own brace and that to-do's have no end and are passed over, while the first to-do
    // is read whole.
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != '{' || closing.at(i) < 0)
            continue;
        Json::Value item;
        if (!readJson(text.mid(i, closing.at(i) - i + 1), &item) || !item.isObject())
            continue;
        // A to-do is told from a group by content and date, a group by id and name. An object with
        // "data" is taken for the document itself, even if it has an id and a name.
        const bool isTodo = member(item, "content") && member(item, "date");
        const bool isGroup = !isTodo && member(item, "id") && member(item, "name") && !member(item, "data");
        if (isTodo) {
            QTodoData todo;
            // Of several to-dos with the same id the first in the text is kept; groups follow the
            // same rule below.
            if (readTodoObject(item, &todo) && !todoIds.contains(todo.id)) {
                todoIds.insert(todo.id);
                doc.todos.append(todo);
            }
        } else if (isGroup) {
            const QTodoGroup group{textMember(item, "id"), textMember(item, "name")};
            if (!groupIds.contains(group.id)) {
                groupIds.insert(group.id);
                doc.groups.append(group);
            }
        } else {
            continue; // the document itself, or what holds the records: look inside
        }
        // Jumps over the record just handled, so an object nested inside it is not taken for a
        // record of its own.
        i = closing.at(i);
    }
    // Searched for in the raw text, because the outer object that holds these two often does not
    // parse.
    doc.uniqueId = salvagedText(text, "uniqueid");
    doc.user = salvagedText(text, "user");
    sortDocument(doc);
}

// Whether a parsed file has the form the header gives, member by member: a
// document of another shape (an object for "data", a number for a text) is
// kept aside as damaged, as the lenient reading would drop what it holds.
bool hasDocumentShape(const Json::Value &root, QString *why)
{
    const auto wrong = [why](const QString &what) {
        *why = what;
        return false;
    };
    // A missing or null member passes, as the reading functions give it a default. A member that
    // is present must pass `test`, one of the type checks of Json::Value.
    const auto isA = [](const Json::Value &object, const char *key, bool (Json::Value::*test)() const) {
        const Json::Value *value = member(object, key);
        return !value || (value->*test)();
    };
    for (const char *key : {"uniqueid", "user"}) {
        if (!isA(root, key, &Json::Value::isString))
            return wrong(QStringLiteral("\"%1\" is no text").arg(QLatin1String(key)));
    }
    if (!isA(root, "uploaded", &Json::Value::isBool))
        return wrong(QStringLiteral("\"uploaded\" is no boolean"));
    for (const char *key : {"data", "group"}) {
        if (!isA(root, key, &Json::Value::isArray))
            return wrong(QStringLiteral("\"%1\" is no array").arg(QLatin1String(key)));
    }
    if (const Json::Value *groups = member(root, "group")) {
        for (const Json::Value &item : *groups) {
            if (!item.isObject() || !isA(item, "id", &Json::Value::isString)
                || !isA(item, "name", &Json::Value::isString))
                return wrong(QStringLiteral("a group is no object of texts"));
        }
    }
    if (const Json::Value *todos = member(root, "data")) {
        for (const Json::Value &item : *todos) {
            if (!item.isObject())
                return wrong(QStringLiteral("a to-do is no object"));
            for (const char *key : {"id", "content", "date", "groupid", "createtime", "modifytime"}) {
                if (!isA(item, key, &Json::Value::isString))
                    return wrong(QStringLiteral("a to-do's \"%1\" is no text").arg(QLatin1String(key)));
            }
            // 2.0 counts as integral and passes, while 2.5 marks the file as damaged. A whole
            // number too large for int passes too and is read as 0 by intMember.
            if (!isA(item, "priority", &Json::Value::isIntegral))
                return wrong(QStringLiteral("a to-do's \"priority\" is no number"));
            for (const char *key : {"done", "deleted"}) {
                if (!isA(item, key, &Json::Value::isBool))
                    return wrong(QStringLiteral("a to-do's \"%1\" is no boolean").arg(QLatin1String(key)));
            }
        }
    }
    return true;
}

// The first free name for a copy of a damaged file: "<path>.broken", then
// "<path>.2.broken", "<path>.3.broken", ..., so that an earlier copy is never
// replaced. A copy that already holds `bytes` is named instead of a new one.
QString brokenCopyName(const QString &path, const QByteArray &bytes)
{
    for (int n = 1; n <= kTodoBrokenCopiesMax; ++n) {
        const QString name =
            n == 1 ? path + QStringLiteral(".broken") : path + QStringLiteral(".%1.broken").arg(n);
        const QFileInfo info(name);
        // exists() follows links and is false for a link whose target is gone, so the second test
        // keeps such a name from counting as free.
        if (!info.exists() && !info.isSymLink())
            return name;
        QFile existing(name);
        // The size is compared first, which spares reading most files that differ. Reading the
        // same damaged file again finds its earlier copy here and adds no new one.
        if (info.isFile() && info.size() == bytes.size() && existing.open(QIODevice::ReadOnly)
            && existing.readAll() == bytes)
            return name;
    }
    // An empty name means all the numbers are used up by other content; readTodoFile then leaves
    // the original alone.
    return QString();
}

} // namespace

bool parseTodoJson(QTodoCloud &doc, const Json::Value &root)
{
    doc.clear();
    if (const Json::Value *id = member(root, "uniqueid"); id && id->isString())
        doc.uniqueId = QString::fromStdString(id->asString());
    if (const Json::Value *user = member(root, "user"); user && user->isString())
        doc.user = QString::fromStdString(user->asString());
    doc.uploaded = boolMember(root, "uploaded");

    if (const Json::Value *groups = member(root, "group"); groups && groups->isArray()) {
        for (const Json::Value &item : *groups)
            doc.groups.append(QTodoGroup{textMember(item, "id"), textMember(item, "name")});
    }
    if (const Json::Value *todos = member(root, "data"); todos && todos->isArray()) {
        for (const Json::Value &item : *todos) {
            QTodoData todo;
            if (readTodoObject(item, &todo))
                doc.todos.append(todo);
        }
    }
    // Due days and creation times are compared as text, so sorting needs no valid date.
    sortDocument(doc);
    return true;
}

int readTodoFile(const QString &path, QTodoCloud &doc)
{
    doc.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return todoerror::kFileAccess;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure. Without this test a partly read file would be
    // treated as a damaged document.
    if (file.error() != QFileDevice::NoError)
        return todoerror::kFileAccess;
    // An empty file gets its own code because there is nothing in it to keep: no copy is made and
    // it may be replaced.
    if (bytes.isEmpty())
        return todoerror::kEmptyFile;
    const QByteArray text = documentUtf8(bytes);
    Json::Value root;
    QString why;
    // The same limit that writeTextFile enforces, so a text it accepted is not refused here for
    // its size.
    const JsonReadLimits limits{kJsonMaxDepth, kTodoDocumentMaxBytes};
    // The order matters: hasDocumentShape expects an object. A text that parses to something else,
    // such as an array, leaves `why` empty, which the next step fills.
    if (readJson(text, &root, &why, limits) && root.isObject() && hasDocumentShape(root, &why)) {
        parseTodoJson(doc, root);
        return 0;
    }
    if (why.isEmpty())
        why = QStringLiteral("the document is no object");

    // Whatever writes this file next writes only what could be read: the
    // user's file is kept as it was beside it first.
    salvageTodoJson(text, doc);
    // The copy is made from `bytes`, not from the decoded `text`, so it keeps the original
    // encoding and byte-order mark.
    const QString broken = brokenCopyName(path, bytes);
    // This text is logged when no name is free, as the write is then skipped. A failed write puts
    // its own reason here.
    QString error = QStringLiteral("%1 copies of it are kept already").arg(kTodoBrokenCopiesMax);
    if (broken.isEmpty() || !writeFileAtomically(broken, bytes, &error)) {
        qCWarning(lcTodo,
                  "the to-do document %s is damaged (%s) and cannot be kept aside: %s; it is left as it is",
                  qUtf8Printable(todoFileLabel(path)), qUtf8Printable(why),
                  qUtf8Printable(error.replace(path, todoFileLabel(path))));
        return todoerror::kNotJson;
    }
    // The copy is logged as the label plus what its name adds to the original, such as
    // ".2.broken", which keeps the account out of the log.
    qCWarning(
        lcTodo,
        "the to-do document %s is damaged (%s); %d to-dos and %d groups could be read, "
        "the file was kept as %s",
        qUtf8Printable(todoFileLabel(path)), qUtf8Printable(why), int(doc.todos.size()), int(doc.groups.size()),
        qUtf8Printable(todoFileLabel(path) + QFileInfo(broken).fileName().mid(QFileInfo(path).fileName().size())));
    doc.damagedFiles.append(QFileInfo(broken).fileName());
    return todoerror::kDamaged;
}

// Tells whether writing to `path` after a read with this result loses anything. A damaged file has
// a copy by then. kFileAccess stands both for a file that is absent, which may be created, and for
// one that exists but could not be read, which must stay. Other codes, kNotJson among them, forbid
// it.
bool todoFileMayBeReplaced(int readResult, const QString &path)
{
    switch (readResult) {
    case 0:
    case todoerror::kDamaged:
    case todoerror::kEmptyFile: return true;
    case todoerror::kFileAccess: return !QFileInfo::exists(path);
    default: return false;
    }
}

int writeTextFile(const QString &path, const std::string &text)
{
    // Checked before the file is touched, so a document that grew too large leaves the last
    // readable version in place.
    if (qint64(text.size()) > kTodoDocumentMaxBytes) {
        qCWarning(lcTodo,
                  "the to-do document %s would hold %lld bytes, more than the %lld it can be read back with; "
                  "the file keeps its last version",
                  qUtf8Printable(todoFileLabel(path)), qint64(text.size()), kTodoDocumentMaxBytes);
        return todoerror::kTooLarge;
    }
    QString error;
    if (!writeFileAtomically(path, QByteArray::fromStdString(text), &error)) {
        // The error text may hold the full path with the account in it, so the path is replaced by
        // its label before logging.
        qCWarning(lcTodo, "cannot save the to-do document: %s",
                  qUtf8Printable(error.replace(path, todoFileLabel(path))));
        return todoerror::kFileAccess;
    }
    return 0;
}

int writeTodoFile(const QString &path, const QTodoCloud &doc)
{
    return writeTextFile(path, styledJson(buildTodoJson(doc)));
}

bool lessTodoGroup(const QTodoGroup &a, const QTodoGroup &b)
{
    // Compares numbers, not text, so group 10 comes after group 9. Ids without a number count as 0
    // and come before those with positive numbers.
    return groupNumber(a.id) < groupNumber(b.id);
}

bool lessTodo(const QTodoData &a, const QTodoData &b)
{
    const QString dayA = todoDateKey(a.date);
    const QString dayB = todoDateKey(b.date);
    // The latest due day comes first, and within one day the to-do created first. Comparing text
    // works because year, month, day and time are padded with zeros and run from the largest unit
    // to the smallest.
    if (dayA == dayB)
        return a.createTime < b.createTime;
    return dayA > dayB;
}

QList<QTodoGroup> defaultTodoGroups()
{
    // The ids are fixed while the names are looked up at each call, so they follow the translator
    // installed at that moment. "QTodoManager" is the context under which the translation files
    // must list them.
    return {
        {QLatin1String(todoid::kGroupDefault), QCoreApplication::translate("QTodoManager", "默认")},
        {QLatin1String(todoid::kGroupWork), QCoreApplication::translate("QTodoManager", "工作")},
        {QLatin1String(todoid::kGroupLife), QCoreApplication::translate("QTodoManager", "生活")},
    };
}
