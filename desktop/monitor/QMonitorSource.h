#pragma once

// The folder watchers of the desktop folder monitor: one running watcher per
// desktop folder. Every report of any watcher (the first one when a watch is
// armed, changes, a failed watch) emits sigUpdateData() on that watcher's
// thread; the monitor connects it directly.
//
// A watcher whose thread has ended, or whose folder left the list, is handed
// to the reaper and deleted once it has ended; a folder whose watcher failed
// gets a new one no earlier than 5 s later. Used on the monitor thread only
// (updateWatchers, stopAll); the signal comes from watcher threads.

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include "desktop/monitor/WatcherReaper.h"

namespace platform {
class DirectoryWatcher;
}

class QMonitorSource : public QObject
{
    Q_OBJECT

public:
    explicit QMonitorSource(QObject *parent = nullptr);
    ~QMonitorSource() override;

    // Brings the watcher set in line with `folders`; true when every folder
    // has a running watcher.
    bool updateWatchers(const QStringList &folders);

    // Stops and deletes every watcher, waiting at most `boundMs` in all.
    void stopAll(int boundMs = StopWaitMs);

    // How long the quit path waits for the watcher threads in all.
    static constexpr int StopWaitMs = 2000;
    // How long a folder whose watcher failed waits for a new one.
    static constexpr int RetryDelayMs = 5000;

signals:
    void sigUpdateData();

private:
    static void onFolderChange(int action, const QString &path, void *context);

    QHash<QString, platform::DirectoryWatcher *> m_watchers;
    QHash<QString, QDeadlineTimer> m_retryAfter;
    WatcherReaper m_reaping;
};
