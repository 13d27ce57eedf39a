#pragma once

// Folder watchers that were asked to stop and whose thread has not ended yet.
// The owner hands a watcher over instead of waiting for it, so that its own
// thread never blocks on a watcher thread, and lets reapEnded() delete the
// watchers that have ended since. At quit, finish() waits for the rest, for
// a bounded time only: a thread stuck on a hung file system is abandoned
// (it frees what it holds when it ends), so it cannot keep the program from
// quitting. An abandoned watcher never reports again.

#include <QList>

namespace platform {
class DirectoryWatcher;
}

class WatcherReaper
{
public:
    WatcherReaper() = default;
    // finish(0): whatever is still running is abandoned.
    ~WatcherReaper();
    WatcherReaper(const WatcherReaper &) = delete;
    WatcherReaper &operator=(const WatcherReaper &) = delete;

    // Asks the watcher to stop and takes it over (null is ignored).
    void add(platform::DirectoryWatcher *watcher);

    // Asks every held watcher to stop again and deletes those whose thread
    // has ended. Never waits.
    void reapEnded();

    // Waits for all held watchers together at most `boundMs`, deletes them
    // and abandons those still running. Returns how many were abandoned.
    int finish(int boundMs);

    bool isEmpty() const { return m_watchers.isEmpty(); }
    int count() const { return m_watchers.size(); }

private:
    QList<platform::DirectoryWatcher *> m_watchers;
};
