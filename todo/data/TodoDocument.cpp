#include "todo/data/TodoDocument.h"

#include "core/AtomicFile.h"
#include "core/Encoding.h"
#include "core/QSettingManager.h"
#include "todo/data/TodoIds.h"
#include "todo/data/TodoLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

QString cacheFolder()
{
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

const QTodoData &deref(const QTodoData &todo) { return todo; }
const QTodoData &deref(const QTodoData *todo) { return *todo; }
const QTodoGroup &deref(const QTodoGroup &group) { return group; }
const QTodoGroup &deref(const QTodoGroup *group) { return *group; }

// "data" and "group" start null and stay null when nothing is appended.
template<typename Todos, typename Groups>
Json::Value buildJson(const QString &uniqueId, const Todos &todos, const Groups &groups, const QString &user)
{
    Json::Value root(Json::objectValue);
    Json::Value &data = root["data"];
    for (const auto &todo : todos)
        data.append(todoObject(deref(todo)));
    root["uploaded"] = false;
    Json::Value &groupArray = root["group"];
    for (const auto &group : groups)
        groupArray.append(groupObject(deref(group)));
    root["uniqueid"] = utf8(uniqueId.isEmpty() ? randomCode(16) : uniqueId);
    if (!user.isEmpty())
        root["user"] = utf8(user);
    return root;
}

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

Json::Value buildTodoJson(const QString &uniqueId, const QList<QTodoData> &todos,
                          const QList<QTodoGroup> &groups, const QString &user)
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
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), root, &errors);
}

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
            todo.id = textMember(item, "id");
            todo.content = textMember(item, "content");
            todo.date = textMember(item, "date");
            todo.groupId = textMember(item, "groupid");
            todo.createTime = textMember(item, "createtime");
            todo.modifyTime = textMember(item, "modifytime");
            todo.priority = intMember(item, "priority");
            todo.done = boolMember(item, "done");
            todo.deleted = boolMember(item, "deleted");
            todo.updateOverdue();
            if (todo.id.isEmpty() || todo.content.isEmpty() || todo.date.isEmpty() || todo.groupId.isEmpty())
                continue;
            doc.todos.append(todo);
        }
    }
    // Groups stay in the order they were saved: the order the user sees
    // (a sort by number would put "生活" before "工作" after a restart).
    std::sort(doc.todos.begin(), doc.todos.end(), lessTodo);
    return true;
}

int readTodoFile(const QString &path, QTodoCloud &doc)
{
    doc.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return todoerror::kFileAccess;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return todoerror::kFileAccess;
    const QString text = QString::fromUtf8(bytes);
    if (text.isEmpty())
        return todoerror::kEmptyFile;
    Json::Value root;
    if (!parseJsonText(utf8(text), &root))
        return todoerror::kNotJson;
    parseTodoJson(doc, root);
    return 0;
}

int writeTextFile(const QString &path, const std::string &text)
{
    QString error;
    if (!writeFileAtomically(path, QByteArray::fromStdString(text), &error)) {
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
    return groupNumber(a.id) < groupNumber(b.id);
}

bool lessTodo(const QTodoData &a, const QTodoData &b)
{
    const QString dayA = todoDateKey(a.date);
    const QString dayB = todoDateKey(b.date);
    if (dayA == dayB)
        return a.createTime < b.createTime;
    return dayA > dayB;
}

QList<QTodoGroup> defaultTodoGroups()
{
    return {
        {QLatin1String(todoid::kGroupDefault), QCoreApplication::translate("QTodoManager", "默认")},
        {QLatin1String(todoid::kGroupWork), QCoreApplication::translate("QTodoManager", "工作")},
        {QLatin1String(todoid::kGroupLife), QCoreApplication::translate("QTodoManager", "生活")},
    };
}
