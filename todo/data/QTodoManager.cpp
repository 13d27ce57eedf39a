/*
 * Keeps the live lists in step with local edits and with the documents that sync tasks bring.
 * startSyncTask starts a task, slotTodoChanged merges the document it delivers into the lists
 * record by record, and slotSyncFinished either reports the end or starts a mode-0 save for edits
 * made meanwhile. `syncing`, `pendingSaves` and `dirty` carry the state between these calls.
 */
#include "todo/data/QTodoManager.h"

#include "core/Manager/QUserManager.h"
#include "todo/data/QTaskSyncTodo.h"
#include "todo/data/QTodoData.h"
#include "todo/data/QTodoGroup.h"
#include "todo/data/TodoDocument.h"
#include "todo/data/TodoLogging.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <utility>

namespace {

// The records whose id none of `incoming` has.
template<typename Record>
QList<Record *> recordsMissingFrom(const QList<Record *> &records, const QList<Record> &incoming)
{
    QSet<QString> ids;
    for (const Record &record : incoming)
        ids.insert(record.id);
    QList<Record *> missing;
    for (Record *record : records) {
        if (!ids.contains(record->id))
            missing.append(record);
    }
    return missing;
}

// Copies each incoming record into the record of the same id, which keeps its
// address, or appends a new one.
template<typename Record>
void applyRecords(QList<Record *> &records, const QList<Record> &incoming)
{
    QHash<QString, Record *> byId;
    for (Record *record : qAsConst(records))
        byId.insert(record->id, record);
    for (const Record &record : incoming) {
        // Assigning into the existing record keeps pointers to it valid across a merge. value()
        // gives null for an id not yet known.
        if (Record *existing = byId.value(record.id)) {
            *existing = record;
        } else {
            auto *added = new Record(record);
            records.append(added);
            // Indexed at once, so a second incoming record with the same id overwrites this one
            // instead of adding another.
            byId.insert(added->id, added);
        }
    }
}

} // namespace

QTodoManager *QTodoManager::instance()
{
    static QTodoManager manager;
    return &manager;
}

QTodoManager::~QTodoManager()
{
    qDeleteAll(todos);
    qDeleteAll(groups);
}

QByteArray QTodoManager::documentText() const
{
    return QByteArray::fromStdString(styledJson(buildTodoJson(uniqueId, todos, groups, user)));
}

int QTodoManager::startSyncTask(int mode)
{
    qCDebug(lcTodo) << "QTodoManager::startSyncTask" << mode;
    syncing = true;
    keptLocal = true;
    QUserManager *users = QUserManager::instance();
    const QString token = users->token();
    const QString account = users->isLoggedIn() ? users->account(false) : QString();
    // The lists go to disk before the task loads a document that may replace them.
    if (mode != 0)
        saveNow();

    auto *task = new QTaskSyncTodo(mode, token);
    connect(task, &QThread::finished, task, &QObject::deleteLater);
    connect(task, &QTaskSyncTodo::sigTodoChanged, this, &QTodoManager::slotTodoChanged);
    connect(task, &QTaskSyncTodo::sigSyncFinished, this, &QTodoManager::slotSyncFinished);
    task->account = account;
    // A save goes to the file of the document the lists hold, which after a
    // login or logout is not yet the new account's; before any document was
    // applied the lists hold nothing worth a file.
    if (mode == 0 && loaded) {
        task->saveText = documentText();
        task->saveUser = user;
        savedBytes = task->saveText.size();
    }
    // The connections and the task's fields are set before this call, because the thread may read
    // the fields and emit as soon as it starts.
    task->start(QThread::InheritPriority);
    return 0;
}

void QTodoManager::saveNow()
{
    if (!loaded)
        return;
    const QByteArray text = documentText();
    // Set before the write, so a text refused for its size still makes isDocumentFull answer true.
    savedBytes = text.size();
    writeTextFile(user.isEmpty() ? guestTodoFilePath() : userTodoFilePath(user), text.toStdString());
}

bool QTodoManager::isDocumentFull() const
{
    // Room for one more to-do of a long text, styled.
    constexpr qint64 kRoomForOneTodo = 64 * 1024;
    // Exactly 65,536 bytes left still counts as room; one byte less counts as full.
    return savedBytes + kRoomForOneTodo > kTodoDocumentMaxBytes;
}

bool QTodoManager::saveChanges()
{
    updateOverdue();
    dirty = true;
    if (syncing) {
        // However high the count gets, one save follows: slotSyncFinished writes the whole lists
        // and resets it to 0.
        ++pendingSaves;
    } else {
        pendingSaves = 0;
        startSyncTask(0);
    }
    return true;
}

bool QTodoManager::isLoggedIn() const
{
    return QUserManager::instance()->isLoggedIn();
}

bool QTodoManager::syncIfDirty()
{
    if (syncing || !dirty)
        return false;
    startSyncTask(3);
    // An edit made during the sync goes through saveChanges, which sets the flag again, so a later
    // call picks it up.
    dirty = false;
    return true;
}

void QTodoManager::slotTodoChanged(int nCmd, QTodoCloud todoCloud)
{
    // Applying the document here would overwrite edits made since the task started. Before the
    // first document there is nothing to protect, so that one is applied even with saves pending.
    if (loaded && pendingSaves > 0 && nCmd != 0) {
        qCDebug(lcTodo) << "QTodoManager::slotTodoChanged"
                        << "skip apply, pending local saves:" << pendingSaves;
        return;
    }

    keptLocal = todoCloud.localKept;
    for (const QString &name : qAsConst(todoCloud.damagedFiles))
        if (!damagedFiles.contains(name))
            damagedFiles.append(name);
    // Ids are matched exactly throughout, so two incoming records whose ids
    // differ only in case stay two records.
    const QList<QTodoData *> removedTodos = recordsMissingFrom(todos, todoCloud.todos);
    const QList<QTodoGroup *> removedGroups = recordsMissingFrom(groups, todoCloud.groups);
    applyRecords(todos, todoCloud.todos);
    applyRecords(groups, todoCloud.groups);

    user = todoCloud.user;
    uniqueId = todoCloud.uniqueId;
    loaded = true;
    updateOverdue();
    savedBytes = documentText().size();

    // The records leave the lists before the signal, so a receiver that walks the lists during the
    // call meets none of those about to be freed. The signal's arguments stay readable until the
    // emission returns.
    for (QTodoData *todo : qAsConst(removedTodos))
        todos.removeOne(todo);
    for (QTodoGroup *group : qAsConst(removedGroups))
        groups.removeOne(group);
    emit sigTodoChanged(removedTodos, removedGroups);
    qDeleteAll(removedTodos);
    qDeleteAll(removedGroups);
}

QStringList QTodoManager::takeDamagedFiles()
{
    // Hands the names over and leaves the list empty, so each is told once.
    return std::exchange(damagedFiles, QStringList());
}

void QTodoManager::slotSyncFinished(int ret, int nCmd)
{
    if (pendingSaves <= 0) {
        syncing = false;
        emit sigSyncFinished(ret, nCmd);
        return;
    }
    // `syncing` stays true from the finished task to the save, so no other request can slip in
    // between. `dirty` is set again because clearDirty may have run since the edit.
    pendingSaves = 0;
    dirty = true;
    startSyncTask(0);
}

QList<QTodoData *> QTodoManager::todosOfDate(const QString &date, bool excludeDeleted)
{
    if (date.isEmpty())
        return todos;
    const QString day = todoDateKey(date);
    QList<QTodoData *> result;
    for (QTodoData *todo : qAsConst(todos)) {
        if (todoDateKey(todo->date) == day && !(excludeDeleted && todo->deleted))
            result.append(todo);
    }
    return result;
}

QTodoData *QTodoManager::findTodo(const QString &id)
{
    for (QTodoData *todo : qAsConst(todos)) {
        if (todo->id.compare(id, Qt::CaseInsensitive) == 0)
            return todo;
    }
    return nullptr;
}

QList<QTodoData *> QTodoManager::todayTodos(int &today, int &todayDone, int &overdue)
{
    today = 0;
    todayDone = 0;
    overdue = 0;
    const QString todayText = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    QList<QTodoData *> open;
    for (QTodoData *todo : qAsConst(todos)) {
        if (todo->deleted)
            continue;
        if (todo->date.startsWith(todayText)) {
            ++today;
            if (todo->done)
                ++todayDone;
            else
                open.append(todo);
        }
        // Tests the day afresh instead of reading the `overdue` flag, which is as old as the last
        // updateOverdue and goes stale at midnight.
        if (!todo->done && isTodoDatePast(todo->date))
            ++overdue;
    }
    return open;
}

bool QTodoManager::hasGroupName(const QString &name) const
{
    for (const QTodoGroup *group : groups) {
        if (group->name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QTodoGroup *QTodoManager::findGroup(const QString &id) const
{
    for (QTodoGroup *group : groups) {
        if (group->id.compare(id, Qt::CaseInsensitive) == 0)
            return group;
    }
    return nullptr;
}

QString QTodoManager::nextGroupNumber() const
{
    if (groups.isEmpty())
        return QStringLiteral("1");
    // "ID_GROUP_3_abc" splits into four parts, the third being "3", and the result is "4". An id
    // with fewer parts, or with no number there, gives "1".
    const QStringList parts = groups.last()->id.split(QLatin1Char('_'));
    if (parts.size() < 4)
        return QStringLiteral("1");
    bool ok = false;
    const int number = parts.at(2).toInt(&ok, 10);
    return QString::number((ok ? number : 0) + 1);
}

void QTodoManager::updateOverdue()
{
    for (QTodoData *todo : qAsConst(todos))
        todo->updateOverdue();
}
