#pragma once

// The process-wide owner of the live to-do lists (GUI thread only). The
// to-do card and its views read and edit the records in `todos` and `groups`
// directly and then call saveChanges(); the manager saves, runs the sync task
// (QTaskSyncTodo, one at a time) that loads and cloud-synchronises the
// document, applies the document the task returns, and reports by signals.
//
// Ownership: the manager owns every record in `todos` and `groups` and
// deletes them when it is destroyed at exit. Records that an applied document
// no longer holds are announced in sigTodoChanged and deleted as soon as that
// emission returns: receivers drop every reference to them during the call
// (the connection must be direct). Keep ids, not addresses, across anything
// that runs the event loop.
//
// Requests (startSyncTask): mode 0 saves the lists to the file of the
// document they hold (the account in `user`, or the guest); any other mode
// loads the document of the logged-in account (or the guest's) and, for an
// account, synchronises it with the server. The mode comes back as nCmd.
// Local edits made while a task runs (pendingSaves) win over the document the
// task brings: it is not applied, and a save follows instead of the report.

#include "todo/data/ITodoSource.h"
#include "todo/data/ITodoSyncControl.h"
#include "todo/data/QTodoCloud.h"

#include <QList>
#include <QObject>
#include <QString>

struct QTodoGroup;

class QTodoManager : public QObject, public ITodoSource, public ITodoSyncControl
{
    Q_OBJECT

public:
    static QTodoManager *instance();
    ~QTodoManager() override;

    // Starts one sync task for the request `mode` and returns 0; the caller
    // checks `syncing` first.
    int startSyncTask(int mode) override;
    // Once a document was applied: writes the lists to its file now (the
    // result is not reported).
    void saveNow();
    // After every local edit: recomputes the overdue flags, sets `dirty`, and
    // saves (mode 0) unless a task runs, in which case the save is counted
    // in `pendingSaves` and follows that task. Returns true.
    bool saveChanges() override;
    // When no task runs and the lists are dirty: a mode-3 sync, `dirty`
    // cleared, true. Otherwise false.
    bool syncIfDirty() override;

    // The to-dos due on `date` (the same "yyyy/MM/dd" day, whatever the
    // language of the day name), in list order, without deleted ones when
    // excludeDeleted; an empty date gives every to-do, deleted ones included.
    QList<QTodoData *> todosOfDate(const QString &date, bool excludeDeleted) override;
    // The first record whose id equals `id` ignoring case.
    QTodoData *findTodo(const QString &id) override;
    // Today's open to-dos in list order; `today` counts today's to-dos that
    // are not deleted, `todayDone` those of them done, `overdue` every open
    // to-do (not deleted) due before today.
    QList<QTodoData *> todayTodos(int &today, int &todayDone, int &overdue);
    // Whether a group has this name, ignoring case.
    bool hasGroupName(const QString &name) const;
    // The first group whose id equals `id` ignoring case, or null.
    QTodoGroup *findGroup(const QString &id) const;
    // The number for a new group id: one more than the number in the id of
    // the last group in list order ("1" when there are none).
    QString nextGroupNumber() const;

    bool isSyncing() const override { return syncing; }
    bool isDirty() const override { return dirty; }
    void clearDirty() override { dirty = false; }
    bool lastTaskKeptLocal() const override { return keptLocal; }
    QStringList takeDamagedFiles() override;
    bool isLoggedIn() const override;

    // Recomputes `overdue` of every record.
    void updateOverdue();
    // Whether the document last saved leaves no room for another to-do
    // within the size a document file may have (kTodoDocumentMaxBytes).
    bool isDocumentFull() const;

    QString user;               // account of the document in the lists; empty for the guest's
    QString uniqueId;           // id of that document
    QList<QTodoData *> todos;   // owned; every to-do, deleted ones included, in the order added
    QList<QTodoGroup *> groups; // owned; in the order added
    bool loaded = false;        // a document has been applied; never goes back
    bool dirty = false;         // saved locally, not synchronised yet; the card reads and clears it
    bool syncing = false;       // a sync task runs
    int pendingSaves = 0;       // local edits made while a task ran
    bool keptLocal = true;      // the last task left the local data in the lists (lastTaskKeptLocal)
    QStringList damagedFiles;   // ".broken" copies a task kept, not told yet (takeDamagedFiles)
    qint64 savedBytes = 0;      // size of the text of the last document saved or applied

public slots:
    // Applies a document delivered by the task.
    void slotTodoChanged(int nCmd, QTodoCloud todoCloud);
    // Ends a task.
    void slotSyncFinished(int ret, int nCmd);

signals:
    void sigTodoChanged(QList<QTodoData *> lsTodosDelete, QList<QTodoGroup *> lsGroupsDelete);
    void sigSyncFinished(int ret, int nCmd);

private:
    QTodoManager() = default;
    QByteArray documentText() const;
};
