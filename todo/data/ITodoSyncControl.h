#pragma once

// What the to-do card's save-and-sync flow (QTodoCardSyncFlow) needs of the
// to-do manager: whether a task runs, the unsynchronised-change mark, the
// requests, the outcome of the last task and the login state. The manager
// implements it; tests give a fake that records the requests.

#include <QStringList>

class ITodoSyncControl
{
public:
    virtual ~ITodoSyncControl() = default;

    virtual bool isSyncing() const = 0;
    // Local changes were saved but not synchronised yet.
    virtual bool isDirty() const = 0;
    virtual void clearDirty() = 0;
    // Starts one task of `mode` (0 save, 1 load, 2 the user's sync, 3 the
    // card's sync); the caller checks isSyncing first.
    virtual int startSyncTask(int mode) = 0;
    // A mode-3 sync when no task runs and there are unsynchronised changes;
    // true when it started one.
    virtual bool syncIfDirty() = 0;
    // Whether the lists still hold the local data after the last task: false
    // only when a merge replaced them with the server's copy.
    virtual bool lastTaskKeptLocal() const = 0;
    virtual bool isLoggedIn() const = 0;
    // The ".broken" copies of damaged document files that tasks kept since
    // the last call; each is handed out once.
    virtual QStringList takeDamagedFiles() { return {}; }
};
