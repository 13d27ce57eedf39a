#pragma once

// seek::VolumeRevalidator reads volumes afresh in the background and swaps
// each fresh read into the catalogue with Database::replaceVolume, so that a
// program that loaded its index file answers from it at once instead of
// waiting for the volumes to be read again (a saved journal position is never
// valid in a new process: the in-process journal starts with a new id).
//
// What callers rely on:
// - the read runs on the revalidator's own thread into a scratch catalogue
//   and takes no catalogue lock; only the swap takes catalogueMutex;
// - `beforeSwap` runs on that thread, without the catalogue lock, right
//   before a swap: the caller stops the monitors that point into the old
//   volume states there (and creates new ones when `finished` reports);
// - a volume whose fresh read fails stays as loaded; `finished` reports it
//   with replaced false;
// - cancel() (and the destructor) stop the read at the next folder and join.

#include "Indexer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace seek {

class Database;

class VolumeRevalidator
{
public:
    using Finished = std::function<void(std::uint8_t letter, bool replaced)>;

    explicit VolumeRevalidator(Database *database) : m_database(database) {}
    ~VolumeRevalidator();
    VolumeRevalidator(const VolumeRevalidator &) = delete;
    VolumeRevalidator &operator=(const VolumeRevalidator &) = delete;

    // Reads the slots one after the other; false while a run is in progress.
    // `roots` are what Indexer::indexRoot takes ("C:\" or a folder), one per
    // letter.
    bool start(std::vector<std::uint8_t> letters, std::vector<std::string> roots, IndexOptions options,
               std::function<void()> beforeSwap, Finished finished);
    void cancel();
    bool isRunning() const { return m_running.load(); }

    // One slot, on the calling thread.
    static bool revalidate(Database *database, std::uint8_t letter, const std::string &root,
                           const IndexOptions &options, const std::function<void()> &beforeSwap);

private:
    Database *m_database;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
};

} // namespace seek
