/*
 * Follows one volume's changes on a thread of its own and saves the catalogue from time to time.
 * Each pass of run applies new changes, counts the live records under catalogueMutex, updates the
 * statistics, calls the poll callback, saves if changes are pending and the time has come, then
 * sleeps. stop and setPaused reach the thread through flags set under m_wakeMutex. The thread can
 * also end by itself, after which start may launch another.
 */
#include "IndexMonitor.h"
#include "search/engine/SearchLog.h"

#include "Database.h"
#include "Indexer.h"

#include <QString>

#include <chrono>

namespace seek {

IndexMonitor::IndexMonitor(Database *database, const std::string &volumeRoot, const std::string &indexPath,
                           std::uint32_t pollIntervalMs, std::uint32_t autosaveSeconds, bool saveWithTransform)
    : m_database(database)
    , m_volumeRoot(volumeRoot)
    , m_indexPath(indexPath)
    , m_pollIntervalMs(pollIntervalMs)
    , m_autosaveSeconds(autosaveSeconds)
    , m_saveWithTransform(saveWithTransform)
{}

IndexMonitor::~IndexMonitor()
{
    stop();
    m_onPoll = nullptr;
}

bool IndexMonitor::start(PollCallback onPoll)
{
    if (m_running.load())
        return true;
    if (m_thread.joinable())
        m_thread.join(); // a thread that ended by itself
    m_stopRequested = false;
    m_onPoll = std::move(onPoll);
    // Set before the thread exists: run clears it when it ends early, and setting it afterwards
    // could overwrite that.
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void IndexMonitor::stop()
{
    {
        // With the flag set under the lock, it cannot change between the sleeper's test and its
        // wait, so the wake-up is not lost. The poll callback must not call stop, because it runs
        // on the thread that is joined here.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

void IndexMonitor::setPaused(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_paused = paused;
    }
    m_wake.notify_all();
}

IndexMonitor::Stats IndexMonitor::stats() const
{
    std::lock_guard<std::mutex> lock(m_statsMutex);
    return m_stats;
}

bool IndexMonitor::sleepFor(std::uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    // Only a stop ends the wait early; a pause or a spurious wake-up leaves it running to its end.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopRequested.load(); });
    return !m_stopRequested.load();
}

void IndexMonitor::run()
{
    Database &db = *m_database;
    const bool driveRoot = Indexer::isDriveRoot(m_volumeRoot);
    // A root of "d:/" gives 'D' (100 - 32 = 68), an empty one 'C'.
    std::uint8_t letter = 'C';
    if (!m_volumeRoot.empty())
        letter = std::uint8_t(m_volumeRoot[0] >= 'a' && m_volumeRoot[0] <= 'z' ? m_volumeRoot[0] - 32
                                                                               : m_volumeRoot[0]);

    VolumeState *state = nullptr;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        for (VolumeState &v : db.volumes) {
            const bool match =
                driveRoot || m_volumeRoot.empty() ? v.letter == letter : v.mountPoint == m_volumeRoot;
            if (match) {
                // The pointer is used after this lock is released and until the thread ends, so
                // the entries of db.volumes must not move while it runs.
                state = &v;
                break;
            }
        }
        if (state) {
            m_lastSavedNextUsn = state->nextUsn;
            // Signed, so that more tombstones than records gives 0: 5 - 7 is -2 here, but would be
            // a huge count in unsigned arithmetic.
            const std::int64_t live = std::int64_t(db.records.size()) - std::int64_t(db.tombstones);
            m_liveRecords = live > 0 ? std::uint32_t(live) : 0;
        }
    }
    if (!state) {
        qCWarning(lcSearch, "the index holds no volume state; changes cannot be followed");
        m_running = false;
        return;
    }
    m_pendingSave = false;
    qCDebug(lcSearch, "monitor polling volume=%s interval=%ums autosave=%us db=%s", m_volumeRoot.c_str(),
            m_pollIntervalMs, m_autosaveSeconds, m_indexPath.c_str());
    auto nextSave = std::chrono::steady_clock::now() + std::chrono::seconds(m_autosaveSeconds);
    bool saveFailedBefore = false;
    Indexer indexer(m_database);

    while (!m_stopRequested.load()) {
        // Autosaves rest during a pause too; pending changes wait for a pass after it.
        if (m_paused.load()) {
            sleepFor(50);
            continue;
        }
        bool changed = false;
        bool rebuild = false;
        const bool ok = indexer.applyUsnChanges(m_volumeRoot, state, &changed, &rebuild,
                                                [this] { return m_stopRequested.load() || m_paused.load(); });
        std::uint32_t live = 0;
        std::uint64_t nextUsn = 0;
        {
            std::lock_guard<std::mutex> lock(db.catalogueMutex);
            const std::int64_t count = std::int64_t(db.records.size()) - std::int64_t(db.tombstones);
            live = count > 0 ? std::uint32_t(count) : 0;
            nextUsn = state->nextUsn;
        }
        // Stays set across polls until a save succeeds, so a quiet poll does not drop earlier
        // changes.
        if (changed)
            m_pendingSave = true;
        Stats snapshot;
        {
            std::lock_guard<std::mutex> lock(m_statsMutex);
            m_stats.rebuildRequired = rebuild;
            ++m_stats.polls;
            if (ok)
                ++m_stats.okPolls;
            else
                ++m_stats.failedPolls;
            // A copy, so the callback gets the figures of one moment and runs with neither mutex
            // held; it may call stats().
            snapshot = m_stats;
        }
        if (m_onPoll)
            m_onPoll(snapshot, live, changed);

        const auto now = std::chrono::steady_clock::now();
        if (m_pendingSave && m_autosaveSeconds != 0 && now >= nextSave) {
            // After a failure the save holds the catalogue to the end: on a
            // busy volume a save that gives way to every change never ends.
            const bool saved = db.save(QString::fromStdString(m_indexPath), m_saveWithTransform, saveFailedBefore);
            saveFailedBefore = !saved;
            // A failed save (a busy or full disk, or a catalogue that changed
            // under a streaming save) is tried again soon, not a whole
            // autosave interval later.
            const auto wait = saved ? std::chrono::milliseconds(std::uint64_t(m_autosaveSeconds) * 1000)
                                    : std::chrono::milliseconds(std::min<std::uint64_t>(
                                        m_saveRetryMs.load(), std::uint64_t(m_autosaveSeconds) * 1000));
            // Counted from the end of the save, however long that took. With an interval of 3 s
            // and a retry time of 5000 ms, a failed save waits 3 s, the smaller of the two.
            nextSave = std::chrono::steady_clock::now() + wait;
            if (!saved) {
                std::lock_guard<std::mutex> lock(m_statsMutex);
                ++m_stats.failedSaves;
            }
            if (saved) {
                {
                    std::lock_guard<std::mutex> lock(m_statsMutex);
                    ++m_stats.autosaves;
                }
                m_lastSavedNextUsn = nextUsn;
                m_liveRecords = live;
                m_pendingSave = false;
                qCDebug(lcSearch, "monitor autosaved %s (files=%zu next_usn=%llu)", m_indexPath.c_str(),
                        std::size_t(live), static_cast<unsigned long long>(nextUsn));
            }
        }
        // The interval in steps of at most 50 ms (a stop ends it at once).
        for (std::uint32_t slept = 0; slept < m_pollIntervalMs && !m_stopRequested.load(); slept += 50) {
            // An interval of 120 ms sleeps 50, 50 and 20 ms; an interval of 0 polls again at once.
            if (!sleepFor(std::min<std::uint32_t>(50, m_pollIntervalMs - slept)))
                break;
        }
    }
    const Stats last = stats();
    qCDebug(lcSearch, "monitor thread exit polls=%llu ok=%llu fail=%llu",
            static_cast<unsigned long long>(last.polls), static_cast<unsigned long long>(last.okPolls),
            static_cast<unsigned long long>(last.failedPolls));
    // Lets start launch a new thread; this one is still joined there or in stop.
    m_running = false;
}

} // namespace seek
