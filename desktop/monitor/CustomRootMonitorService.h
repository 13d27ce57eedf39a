#pragma once

// Keeps the listing of every custom partition's folder (its organise folder)
// current for the cards. Each folder, a root, is watched by a folder watcher,
// rescanned in full on a pool thread when the watcher reports a change, and
// checked for existence every 2.5 s. Cards receive every root's signals and
// compare rootNorm with normalizeDirPath of their own folder:
//   sigListingChanged  after every full scan (also an unchanged one);
//   sigRootInvalid     once when the folder has gone; the watcher stops, and
//                      the first check that finds it again sends a listing.
// Several cards on one folder share one root (and one watcher) by counting
// addRoot/removeRoot calls; roots are keyed by exact normalised path, so the
// same folder written in two letter cases is two roots.
//
// Lives on the GUI thread, where every member is used; watcher callbacks and
// scan jobs reach it by queued calls only. The GUI thread never waits for a
// watcher thread, except in stopAll(), and there for a bounded time. After
// stopAll() every operation does nothing.

#include "core/QFileData.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

#include "desktop/monitor/WatcherReaper.h"

class QThreadPool;
namespace platform {
class DirectoryWatcher;
}

class CustomRootMonitorService : public QObject
{
    Q_OBJECT

public:
    explicit CustomRootMonitorService(QObject *parent = nullptr);
    // stopAll(), then waits for running scans for a bounded time.
    ~CustomRootMonitorService() override;

    // Starts watching a folder or adds a reference to a watched one; a full
    // scan and a listing follow.
    void addRoot(const QString &root);
    // Drops one reference; with the last one the watcher stops and the
    // listing is forgotten. Nothing for a folder never added.
    void removeRoot(const QString &root);
    // Asks for a full rescan (after a card changed files in its folder).
    void markRootDirty(const QString &root);
    // A card that received sigRootInvalid for its folder: stops the watcher;
    // the next periodic check scans in full. No signal.
    void markRootInvalid(const QString &root);
    // The quit path: nothing new starts, every watcher stops (waiting for
    // their threads at most StopWaitMs in all).
    void stopAll();
    // Waits up to ms for running scans; true when none runs any more.
    bool waitForScans(int ms);

    // The roots with a running watcher, and the references of one root.
    int watcherCount() const;
    int refCount(const QString &root) const;

    static constexpr int PollIntervalMs = 2500;
    static constexpr int ReaperIntervalMs = 250;
    static constexpr int RetryDelayMs = 5000;
    static constexpr int StopWaitMs = 2000;

signals:
    void sigListingChanged(QString rootNorm, QList<QFileData> list);
    void sigRootInvalid(QString rootNorm);

private slots:
    void onFolderDirty(QString rootNorm);
    void flushDirty();
    void onScanFinished(QString rootNorm, QList<QFileData> list, bool rootExists, bool fullScan, bool complete);
    void pollRootExistence();

public:
    // What scan jobs and watcher threads share with the service (opaque).
    struct Relay;

private:
    struct RootEntry
    {
        int refCount = 0;
        bool invalid = false;
        bool incomplete = false;
        platform::DirectoryWatcher *watcher = nullptr;
        QDeadlineTimer retryAfter{0};
        QList<QFileData> listing;
    };

    bool isStopping() const;
    void scheduleFlush();
    void ensureWatcher(const QString &norm);
    void stopRootWatcher(RootEntry &entry);
    void updatePollTimer();
    void startScan(const QString &root, const QList<QFileData> &previous, bool fullScan);
    static void onWatcherReport(int action, const QString &path, void *context);

    WatcherReaper m_reaping;
    QTimer m_reaperTimer;
    QHash<QString, RootEntry> m_roots;
    QSet<QString> m_dirty;
    QSet<QString> m_checkDue;
    bool m_flushQueued = false;
    QSet<QString> m_scanning;
    std::shared_ptr<Relay> m_relay;
    QTimer *m_pollTimer = nullptr;
    QThreadPool *m_pool = nullptr;
};
