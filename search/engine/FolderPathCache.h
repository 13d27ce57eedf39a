#pragma once

// UTF-8 paths of catalogue folders, each resolved once from its parent's
// cached path (one copy of the parent's bytes and the folder's name) instead
// of walking the chain of parents to the volume root for every folder.
//
// Texts are exactly what seek::Database::folderPath and recordPath give
// (mount point or "C:/" prefix, drive-root names skipped); folders deeper than
// that walk goes (512 levels), folders in a broken parent cycle and folders
// whose parent lies on another slot take the catalogue's own answer.
//
// What callers rely on:
// - Paths live in arenas that never move: a view returned stays valid for the
//   life of the cache (or until reset()).
// - The cache reads the catalogue; the caller holds catalogueMutex while it
//   is used and drops the cache (or resets it) when the catalogue changed.
// - Lanes: several threads may resolve and look up at once, each through its
//   own lane (0 .. lanes - 1, made by reserveLanes()). A folder that two lanes
//   resolve at the same moment is published once; both get the same text.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace seek {

class Database;

class FolderPathCache
{
public:
    explicit FolderPathCache(const Database *catalogue = nullptr);
    ~FolderPathCache();
    FolderPathCache(const FolderPathCache &) = delete;
    FolderPathCache &operator=(const FolderPathCache &) = delete;

    const Database *catalogue() const { return m_catalogue; }
    // Forgets every path (and binds another catalogue).
    void reset(const Database *catalogue);

    // Makes lanes 0 .. lanes - 1 and sizes the table for every folder the
    // catalogue has now; call it from one thread before using several lanes.
    // With one lane the table grows by itself as folders are added.
    void reserveLanes(std::size_t lanes);

    // The folder's path; empty outside the table.
    std::string_view folderPath(std::uint32_t folderIndex, std::size_t lane = 0);
    // The record's full path appended to `out` (nothing for an id outside the table).
    void appendRecordPath(std::uint32_t id, std::string &out, std::size_t lane = 0);
    std::string recordPath(std::uint32_t id);

private:
    class Arena;

    // Cached paths are stored as [length u32][depth u32][bytes]; the slot
    // points at that header once the path is complete.
    struct Entry
    {
        std::string_view path;
        std::uint32_t depth = 0; // folders above it up to the volume root
    };
    bool lookUp(std::uint32_t folderIndex, Entry *entry) const;
    Entry publish(std::uint32_t folderIndex, std::string_view path, std::uint32_t depth, Arena &arena);
    Entry resolveOne(std::uint32_t folderIndex, Arena &arena);
    void ensureSlots(std::size_t count);

    const Database *m_catalogue;
    std::unique_ptr<std::atomic<const char *>[]> m_slots;
    std::size_t m_slotCount = 0;
    std::vector<std::unique_ptr<Arena>> m_arenas;
};

} // namespace seek
