#pragma once

// seek::IndexMonitor keeps one journal-read volume of the catalogue current
// while the search program runs: a thread that applies the volume's change
// journal every poll interval (Indexer::applyUsnChanges), counts its polls,
// reports each poll through a callback, and autosaves the index file when
// changes are pending and the autosave interval has passed (a failed
// autosave is retried sooner).
//
// What callers rely on:
// - start() is idempotent; the destructor (or stop()) ends the thread within
//   about 50 ms when it is waiting, or after the current journal entry.
// - While paused no poll runs; a catch-up in progress stops at the next
//   entry and resumes from there after the pause.
// - The monitor keeps a pointer to the volume's VolumeState: whoever clears
//   the catalogue or replaces volumes stops the monitors first.
// - onPoll runs on the monitor's thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace seek {

class Database;
struct VolumeState;

class IndexMonitor
{
public:
    struct Stats
    {
        std::uint64_t polls = 0;
        std::uint64_t okPolls = 0;
        std::uint64_t failedPolls = 0;
        std::uint64_t autosaves = 0;
        std::uint64_t failedSaves = 0;
        bool rebuildRequired = false; // the last poll asked for a fresh read of the volume
    };
    using PollCallback = std::function<void(const Stats &stats, std::uint32_t liveRecords, bool changed)>;

    // volumeRoot: a drive root ("C:\") or the folder a tree was read from.
    IndexMonitor(Database *database, const std::string &volumeRoot, const std::string &indexPath,
                 std::uint32_t pollIntervalMs, std::uint32_t autosaveSeconds, bool saveWithTransform);
    ~IndexMonitor();
    IndexMonitor(const IndexMonitor &) = delete;
    IndexMonitor &operator=(const IndexMonitor &) = delete;

    bool start(PollCallback onPoll);
    void stop();

    // How soon a failed autosave is tried again (30 s by default; never
    // later than the autosave interval).
    void setSaveRetryMs(std::uint32_t ms) { m_saveRetryMs.store(ms); }

    void setPaused(bool paused);
    bool isPaused() const { return m_paused.load(); }
    bool isRunning() const { return m_running.load(); }
    Stats stats() const;

private:
    void run();
    bool sleepFor(std::uint32_t ms); // false when a stop was requested

    Database *m_database;
    const std::string m_volumeRoot;
    const std::string m_indexPath;
    const std::uint32_t m_pollIntervalMs;
    const std::uint32_t m_autosaveSeconds;
    const bool m_saveWithTransform;
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::atomic<std::uint32_t> m_saveRetryMs{30000};
    mutable std::mutex m_statsMutex;
    Stats m_stats;
    PollCallback m_onPoll;
    std::uint64_t m_lastSavedNextUsn = 0;
    std::uint32_t m_liveRecords = 0;
    bool m_pendingSave = false;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
};

} // namespace seek
