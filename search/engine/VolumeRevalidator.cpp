/*
 * Rebuilds volumes into a scratch database and swaps each result into the live one. `start`
 * launches one worker that calls `revalidate` for each slot in turn, and `cancel` raises a flag
 * that the worker sees through the wrapped `cancelRequested` option. The live catalogue is locked
 * only for short steps, not during the walk.
 */
#include "VolumeRevalidator.h"

#include "Database.h"

#include <chrono>
#include <cstdio>

namespace seek {

// The worker uses `this`, so it has to be joined before the members go away.
VolumeRevalidator::~VolumeRevalidator()
{
    cancel();
}

void VolumeRevalidator::cancel()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

bool VolumeRevalidator::revalidate(Database *database, std::uint8_t letter, const std::string &root,
                                   const IndexOptions &options, const std::function<void()> &beforeSwap)
{
    // A drive root is read where the loaded catalogue has it mounted.
    std::string walkRoot = root;
    if (Indexer::isDriveRoot(root)) {
        // The lock covers only the mount point lookup and is released before the long walk.
        std::lock_guard<std::mutex> lock(database->catalogueMutex);
        walkRoot = Indexer(database).mountPointOf(letter);
    }
    Database scratch;
    Indexer indexer(&scratch);
    if (!indexer.indexTree(letter, walkRoot, options, {})) {
        std::fprintf(stderr, "[index] could not rebuild %c:\n", letter);
        return false;
    }
    // Checked before `beforeSwap`, so that a cancelled run does not trigger the caller's
    // preparations for a swap that will not come.
    if (options.cancelRequested && options.cancelRequested())
        return false;
    if (beforeSwap)
        beforeSwap();
    // A name-order rebuild reading the pool outside the lock makes the swap
    // wait; it ends within its own run.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(database->catalogueMutex);
            if (database->replaceVolume(letter, scratch))
                return true;
        }
        // The lock is already released here, so others can use the catalogue between attempts.
        if (options.cancelRequested && options.cancelRequested())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool VolumeRevalidator::start(std::vector<std::uint8_t> letters, std::vector<std::string> roots,
                              IndexOptions options, std::function<void()> beforeSwap, Finished finished)
{
    if (m_running.load() || letters.size() != roots.size())
        return false;
    // A finished run leaves its thread joinable, and assigning a new thread over a joinable one
    // would terminate the program.
    if (m_thread.joinable())
        m_thread.join();
    m_cancel = false;
    m_running = true;
    const std::function<bool()> outer = options.cancelRequested;
    options.cancelRequested = [this, outer] { return m_cancel.load() || (outer && outer()); };
    // Everything is captured by value because `start` returns while the worker still runs.
    m_thread = std::thread([this, letters, roots, options, beforeSwap, finished] {
        for (std::size_t i = 0; i < letters.size() && !m_cancel.load(); ++i) {
            bool replaced = false;
            // An exception leaving the thread function would end the process; caught here, it
            // costs only this volume, which is reported as not replaced.
            try {
                replaced = revalidate(m_database, letters[i], roots[i], options, beforeSwap);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "[index] volume refresh failed: %s\n", e.what());
            }
            // After a cancel nothing more is reported, not even for the volume just handled.
            if (finished && !m_cancel.load())
                finished(letters[i], replaced);
        }
        m_running = false;
    });
    return true;
}

} // namespace seek
