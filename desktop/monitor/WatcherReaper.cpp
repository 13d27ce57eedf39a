/*
 * Owns watchers that were asked to stop and deletes each when its thread has ended. add() collects
 * them, reapEnded() sweeps without waiting, and finish() settles the rest against one deadline.
 */
#include "desktop/monitor/WatcherReaper.h"
#include "DesktopLog.h"

#include "platform/base/folderwatch.h"

#include <QDeadlineTimer>
#include <QtGlobal>

WatcherReaper::~WatcherReaper()
{
    finish(0);
}

void WatcherReaper::add(platform::DirectoryWatcher *watcher)
{
    if (!watcher)
        return;
    watcher->requestStop();
    m_watchers.append(watcher);
}

void WatcherReaper::reapEnded()
{
    // Runs backwards, so that removeAt() does not shift entries still to be visited.
    for (int i = m_watchers.size() - 1; i >= 0; --i) {
        platform::DirectoryWatcher *watcher = m_watchers.at(i);
        watcher->requestStop();
        if (!watcher->isRunning() && watcher->stop(0)) {
            delete watcher;
            m_watchers.removeAt(i);
        }
    }
}

int WatcherReaper::finish(int boundMs)
{
    for (platform::DirectoryWatcher *watcher : qAsConst(m_watchers))
        watcher->requestStop();
    // Shared by all: if the first watcher takes 1500 of 2000 ms, the others have 500 ms left
    // together. Having been asked beforehand, they wind down side by side.
    const QDeadlineTimer deadline(qMax(0, boundMs));
    int abandoned = 0;
    for (platform::DirectoryWatcher *watcher : qAsConst(m_watchers)) {
        if (!watcher->stop(int(deadline.remainingTime()))) {
            qCWarning(lcDesktop, "a folder watcher for %s did not end in time; it is left behind",
                      qUtf8Printable(watcher->path()));
            watcher->abandon();
            ++abandoned;
        }
        delete watcher;
    }
    m_watchers.clear();
    return abandoned;
}
