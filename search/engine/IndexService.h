#pragma once

// IndexService: the keeper of the search catalogue. It lives on the index
// thread (created without a parent and moved there by the quick-search view),
// loads the catalogue from the index file or builds it from the volumes,
// reports progress as status texts, saves it, runs one change monitor per
// journal volume, re-examines the volumes every two minutes (new, vanished
// and changed volumes; folder-walk volumes whose change notification fired),
// and runs the idle maintenance of the name index shortly after changes
// settle.
//
// What callers may rely on:
// - The view drives it by queued calls of its slots and listens to its three
//   signals (connected queued). The search worker calls pauseMonitors and
//   resumeMonitors directly on the search thread, always paired; at shutdown
//   the view calls stopMonitors and then saveIndexIfDirty directly.
// - ensureIndex answers every run with one indexReady, except a second call
//   while one runs (dropped without a signal) and a run ended by stopMonitors
//   (no signal at all). indexReady(true, text): the catalogue is usable; a
//   non-empty text is a warning for the user (low memory, or an index left
//   incomplete by low memory). indexReady(false, text): text is the error.
// - catalogEpochChanged carries the catalogue's layoutGeneration after
//   record ids may have changed.
// - stopMonitors is final: afterwards no timer, monitor, refresh or rebuild
//   does anything.
// - The catalogue is not owned; it must outlive the service. The monitor-list
//   mutex is never held together with the catalogue mutex.
// - A save that fails is retried by a timer (every 30 s by default) while the
//   catalogue stays unsaved.

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "search/engine/IndexVolumes.h"
#include "search/engine/MonitorPauseHook.h"

class QTimer;

namespace seek {
class Database;
}

class IndexService : public QObject, public seek::MonitorPauseHook
{
    Q_OBJECT
public:
    // `catalogue` may be null (every operation then does nothing and
    // ensureIndex reports it); `volumes` may be null (no volume is found).
    IndexService(seek::Database *catalogue, std::unique_ptr<seek::IndexVolumes> volumes);
    ~IndexService() override;

    // Intervals of the periodic work; the defaults are 120000 ms between
    // volume refreshes and 30000 ms between retries of a failed save.
    void setRefreshIntervalMs(int ms) { m_refreshIntervalMs = ms; }
    void setSaveRetryIntervalMs(int ms) { m_saveRetryIntervalMs = ms; }

    // Full path of the shared index file: searchIndex.db in the suite's data
    // folder (platform/base/userfolders.h).
    static QString indexFilePath();
    // The index file this service loads and saves: the shared one, or, when
    // its volumes are read with extra privileges, a file of this user's own
    // beside it.
    QString processIndexFilePath() const;

    bool isReady() const { return m_ready; }
    int monitorCount() const;
    std::string pendingLetters() const { return m_pendingLetters; }

Q_SIGNALS:
    void statusChanged(QString text);
    void indexReady(bool success, QString error);
    void catalogEpochChanged(qulonglong epoch);

public Q_SLOTS:
    void ensureIndex();
    void stopMonitors();
    void startBackgroundMonitor();
    void pauseMonitors() override;
    void resumeMonitors() override;
    void saveIndexIfDirty();
    void rebuildSearchIndexIfDirty();
    void scheduleIdleSearchIndexRebuild();
    void setDeferCatalogRemap(bool defer);

private:
    enum class SaveOutcome { Saved, Failed, OutOfMemory };

    void runEnsureIndex();
    void reportEnsureFailure(std::exception_ptr failure);
    static QString partialIndexText();
    std::vector<seek::VolumeRoot> listVolumeRoots();
    bool refreshAfterLoad();
    bool rebuildVolume(std::uint8_t letter, bool present);
    void refreshVolumes();
    // `saveFailed` waits for a save that runs meanwhile and tells whether it failed.
    QString finishReady(bool degraded, const std::function<bool()> &saveFailed = {});
    void createMonitors();
    void prepareNameLookup();
    void prepareFrnMaps();
    void stopAllMonitors();
    void setMonitorsPaused(bool paused);
    void requestVolumeRefresh(std::uint8_t letter);
    void watchWalkVolumes(const std::vector<seek::VolumeRoot> &roots);

    SaveOutcome saveCatalogue();
    void scheduleSaveRetry();
    QString driveLabel(std::uint8_t letter) const;
    const seek::VolumeRoot *currentRoot(std::uint8_t letter) const;
    bool onIndexThread() const;

    seek::Database *m_database;
    std::unique_ptr<seek::IndexVolumes> m_volumes;
    std::string m_indexPath;
    mutable std::mutex m_monitorsMutex;
    std::vector<std::unique_ptr<seek::VolumeMonitorHandle>> m_monitors;
    std::atomic<std::uint64_t> m_monitorGeneration{0}; // grows whenever the monitors are stopped
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_pauseCount{0};
    std::atomic<bool> m_busy{false};
    bool m_ready = false;
    std::atomic<bool> m_deferCatalogRemap{false};
    QTimer *m_idleTimer = nullptr;
    QTimer *m_refreshTimer = nullptr;
    std::string m_pendingLetters;
    std::array<std::unique_ptr<seek::TreeChangeNotification>, 26> m_changeNotifications;
    bool m_watchLimitReported = false; // the status line said once that live updates are limited

    // The volumes as last listed (labels of texts, monitor roots).
    std::vector<seek::VolumeRoot> m_roots;
    // A build ran out of memory before every volume was read in full.
    bool m_partial = false;
    QTimer *m_saveRetryTimer = nullptr;
    std::atomic<bool> m_saveFailed{false}; // the last save failed: the next one holds the catalogue
    int m_refreshIntervalMs = 120000;
    int m_saveRetryIntervalMs = 30000;
};
