#pragma once

// Shared pieces of the to-do data tests: records and documents in one line,
// the manager put back to its first state, a logged-in account, and the
// server side of the to-do requests (fetch replies, decrypted uploads).

#include "core/Manager/QUserManager.h"
#include "core/Manager/UserInfoRefreshData.h"
#include "todo/data/QTodoCloud.h"
#include "todo/data/QTodoGroup.h"
#include "todo/data/QTodoManager.h"
#include "todo/data/TodoDocument.h"

#include <QDir>
#include <QSignalSpy>
#include <QStringList>

#include <json/json.h>

namespace todotest {

inline QTodoData todo(const QString &id, const QString &content, const QString &date,
                      const QString &groupId = QStringLiteral("ID_GROUP_0_DEFAULT"),
                      const QString &createTime = QStringLiteral("2024/03/01 08:00:00"), int priority = 2,
                      bool done = false, bool deleted = false)
{
    QTodoData t;
    t.id = id;
    t.content = content;
    t.date = date;
    t.groupId = groupId;
    t.createTime = createTime;
    t.modifyTime = createTime;
    t.priority = priority;
    t.done = done;
    t.deleted = deleted;
    return t;
}

inline QTodoCloud document(const QList<QTodoData> &todos, const QString &uniqueId, const QString &user = QString(),
                           bool uploaded = false, const QList<QTodoGroup> &groups = defaultTodoGroups())
{
    QTodoCloud doc;
    doc.todos = todos;
    doc.groups = groups;
    doc.uniqueId = uniqueId;
    doc.user = user;
    doc.uploaded = uploaded;
    return doc;
}

// A document file as the program writes it, "uploaded" as given.
inline bool writeDocument(const QString &path, const QTodoCloud &doc)
{
    Json::Value json = buildTodoJson(doc);
    json["uploaded"] = doc.uploaded;
    return writeTextFile(path, styledJson(json)) == 0;
}

inline QTodoCloud readDocument(const QString &path, int *result = nullptr)
{
    QTodoCloud doc;
    const int r = readTodoFile(path, doc);
    if (result)
        *result = r;
    return doc;
}

// The text of a guest document with the five to-dos t1..t5 (styled, as
// written by the program).
inline QByteArray fiveTodoText(const QString &user = QString())
{
    QList<QTodoData> todos;
    for (int i = 1; i <= 5; ++i)
        todos << todo(QStringLiteral("t%1").arg(i), QStringLiteral("第%1项").arg(i),
                      QStringLiteral("2024/03/0%1 Fri").arg(i), QStringLiteral("ID_GROUP_0_DEFAULT"),
                      QStringLiteral("2024/02/01 10:0%1:00").arg(i));
    return QByteArray::fromStdString(styledJson(buildTodoJson(document(todos, QStringLiteral("DOCID"), user))));
}

// fiveTodoText cut inside its fourth to-do object: three whole ones before.
inline QByteArray cutInTheFourthTodo(const QByteArray &text)
{
    int at = -1;
    for (int i = 0; i < 4; ++i)
        at = text.indexOf("\"content\"", at + 1);
    return text.left(at + 4);
}

// Folders in every place a copy of the damaged document at `path` may be
// kept in, so that none can be made.
inline bool blockBrokenCopies(const QString &path)
{
    bool ok = QDir().mkpath(path + QStringLiteral(".broken"));
    for (int n = 2; n <= kTodoBrokenCopiesMax; ++n)
        ok = QDir().mkpath(path + QStringLiteral(".%1.broken").arg(n)) && ok;
    return ok;
}

inline QStringList todoIds(const QList<QTodoData> &todos)
{
    QStringList ids;
    for (const QTodoData &t : todos)
        ids << t.id;
    ids.sort();
    return ids;
}

inline QStringList groupIds(const QList<QTodoGroup> &groups)
{
    QStringList ids;
    for (const QTodoGroup &g : groups)
        ids << g.id;
    return ids;
}

// The /user/getTodo reply that carries the document as JSON text.
inline QByteArray fetchReply(const QTodoCloud &doc)
{
    Json::Value root(Json::objectValue);
    root["code"] = 0;
    root["message"] = "ok";
    Json::Value content = buildTodoJson(doc);
    if (doc.uniqueId.isEmpty())
        content.removeMember("uniqueid"); // a copy without id
    root["data"]["content"] = styledJson(content);
    return QByteArray::fromStdString(styledJson(root));
}

inline bool parseJson(const QByteArray &text, Json::Value *root)
{
    return parseJsonText(text.toStdString(), root);
}

// The manager as at program start: no records, no document, no task.
inline void resetManager()
{
    QTodoManager *m = QTodoManager::instance();
    qDeleteAll(m->todos);
    qDeleteAll(m->groups);
    m->todos.clear();
    m->groups.clear();
    m->user.clear();
    m->uniqueId.clear();
    m->loaded = false;
    m->dirty = false;
    m->syncing = false;
    m->pendingSaves = 0;
}

// The user manager holds a login of this account and token.
inline void logIn(const QString &account, const QString &token)
{
    UserInfoRefreshData data;
    data.token = token;
    data.tel = account;
    data.valid = true;
    QUserManager::instance()->updateUserInfo(data);
}

// Runs one request of the manager and waits for its report.
inline bool runManagerTask(int mode, int *result = nullptr)
{
    QTodoManager *m = QTodoManager::instance();
    QSignalSpy finished(m, &QTodoManager::sigSyncFinished);
    m->startSyncTask(mode);
    if (!finished.wait(40000))
        return false;
    if (result)
        *result = finished.first().at(0).toInt();
    return true;
}

} // namespace todotest
