#pragma once

// Watching one folder for changes of its direct entries (not of its
// sub-folders), reported through a plain callback from a native thread of
// the watcher's own. The watcher knows nothing of Qt's event loop; owners
// treat every report as a sign that the folder may have changed and rescan.
//
// Reports (the callback's `action`):
//   -1 FolderWatchFailed  the watch failed or the folder went away (deleted,
//                         renamed, its file system unmounted); the thread is
//                         ending. `path` is the watched folder.
//    0 FolderRescan       everything may have changed: sent once when the
//                         watch is armed, before any real change, and
//                         whenever the change list was lost (more changes
//                         than the 16 KiB buffer holds, a kernel queue
//                         overflow, an unreadable record). `path` is the
//                         watched folder.
//    1..5                 one entry was added, removed, modified (content or
//                         attributes), renamed (old name, then new name).
//                         `path` is the watched folder text followed directly
//                         by the entry's name, so callers pass the folder with
//                         a trailing "/". An entry moved in from elsewhere is
//                         "added", one moved out "removed".
// Entries of the trash ($RECYCLE.BIN, .Trash, .Trash-<uid>) are not reported.
//
// Threads: the callback runs on the watcher's thread and must only do
// short, thread-safe work (post a queued call, release a semaphore). Once
// requestStop() has returned no new report starts; once stop() has returned
// true, or abandon() has returned, none runs either, so the owner may go
// away after a stop that timed out as long as it abandons the watcher.
// start(), stop(), requestStop(), abandon() and the queries belong to the
// owner's thread.

#include <QString>

#include <functional>
#include <memory>

namespace platform {

enum FolderChange : int {
    FolderWatchFailed = -1,
    FolderRescan = 0,
    FolderEntryAdded = 1,
    FolderEntryRemoved = 2,
    FolderEntryModified = 3,
    FolderEntryRenamedOld = 4,
    FolderEntryRenamedNew = 5,
};

class DirectoryWatcher
{
public:
    using Callback = void (*)(int action, const QString &path, void *context);

    // Infinite wait for stop().
    static constexpr int WaitForever = -1;

    DirectoryWatcher();
    // Stops with an infinite wait unless the watcher was abandoned.
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher &) = delete;
    DirectoryWatcher &operator=(const DirectoryWatcher &) = delete;

    // Stops any earlier watch (waiting for it without limit), then starts a
    // new thread that watches `folder`. False when the earlier watch did not
    // end or the thread or its stop event could not be made. A folder that
    // cannot be watched is reported by the thread (-1), not here.
    bool start(const QString &folder, Callback callback, void *context);

    // Asks the thread to end and waits up to waitMs (WaitForever: no limit).
    // True once it has ended; false when it is still running, and then every
    // resource stays with the watcher for a later stop().
    bool stop(int waitMs);

    // Sets the stop flag and signals the stop event without waiting.
    void requestStop();

    // For a thread that does not end (a folder on a hung file system): asks
    // it to stop, waits for a report that is running to return, and lets the
    // thread finish on its own, freeing what it holds when it ends. The
    // watcher is then idle and can be deleted at once.
    void abandon();

    // A thread was started and has not been joined or abandoned.
    bool hasThread() const;
    // The thread has been started and has not ended yet (a zero-time wait).
    bool isRunning() const;
    bool isStopRequested() const;
    // The folder text of the current watch; empty when idle.
    QString path() const;

    // The size of the change buffer of every watcher thread.
    static constexpr int BufferSize = 16384;

    // Tests only: runs on every new watcher thread before it watches its
    // folder, standing in for a file system that does not answer. An empty
    // hook restores the default. May be set from any thread.
    using BeforeWatchHook = std::function<void(const QString &folder)>;
    static void setBeforeWatchHookForTests(BeforeWatchHook hook);

    struct State; // what the thread shares with the watcher (opaque)

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform
