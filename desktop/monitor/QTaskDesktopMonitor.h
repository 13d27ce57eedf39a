#pragma once

// The desktop folder monitor's worker thread: keeps one listing of
// everything on the desktop (the entries of the user's desktop folder and
// the desktop's special items) and sends each new version with
// sigDesktopChanged.
//
// It rescans when a folder watcher reports a change (after a 150 ms settle,
// so that a burst of changes makes one pass), otherwise every 30 s, and
// every 5 s while the last pass was incomplete (a folder could not be
// resolved or watched, items had to be carried over). A pass whose result
// equals the last one sends nothing. While the organiser is off it idles.
//
// The user's desktop folder is the XDG desktop folder (user-dirs.dirs);
// this system has no common desktop folder, and a missing one leaves a pass
// complete. Hidden entries are never listed.
//
// Threads: made and started on the GUI thread; run() and the scan state
// belong to the monitor thread; slotUpdateData(), slotExitThread() and
// setOrganiserEnabled() may be called from any thread.

#include "core/QFileData.h"
#include "core/Tasks/QTaskAppBase.h"

#include <QList>
#include <QSemaphore>
#include <QString>

#include <atomic>

class QMonitorSource;

class QTaskDesktopMonitor : public QTaskAppBase
{
    Q_OBJECT

public:
    explicit QTaskDesktopMonitor(QObject *parent = nullptr);
    ~QTaskDesktopMonitor() override;

    // Whether the desktop organiser is on (Desktop/Enable); off by default.
    void setOrganiserEnabled(bool enabled);
    bool isOrganiserEnabled() const { return m_enabled.load(std::memory_order_acquire); }

    // Settle time after a wake-up, pause before a listing is sent (every
    // one but the first), and the longest waits between passes.
    static constexpr int SettleMs = 150;
    static constexpr int SendPauseMs = 200;
    static constexpr int CompletePeriodMs = 30000;
    static constexpr int IncompletePeriodMs = 5000;

signals:
    void sigDesktopChanged(QList<QFileData> lsDesktop);

public slots:
    // Wakes the monitor for a pass; only the first call after a pass counts.
    void slotUpdateData();
    // Asks the thread to end and wakes it.
    void slotExitThread();

protected:
    void run() override;

private:
    // One scan pass; true when its result was complete.
    bool scanPass();
    // Lists one desktop folder (unsorted, no hidden entries) into `out`.
    void findFiles(const QString &folder, QList<QFileData> &out);
    // Sleeps up to ms, in short steps, until the stop flag is set.
    void sleepUnlessStopping(int ms);

    QList<QFileData> m_lastListing;
    QMonitorSource *m_source = nullptr;
    QSemaphore m_wakeup{0};
    std::atomic<bool> m_pending{false};
    QString m_folderPaths[2];
    QList<QFileData> m_folderListings[2];
    bool m_hasSent = false;
    std::atomic<bool> m_enabled{false};
};
