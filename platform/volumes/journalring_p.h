#pragma once

// JournalRing: the sequence of change entries of one tree, numbered by a
// growing USN, as the volume calls read them (volumehandle.h). It keeps at
// most `capacity` entries (the oldest go first) and merges a burst of data
// changes to one name into one entry. Its journal id is new when it starts
// and whenever continuity is lost; a reader of an old id or of a position
// it no longer holds is told so (JournalEntryDeleted).
//
// Pure code, thread-safe: the notifier appends while readers read.

#include "volumehandle.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace platform {
namespace detail {

class JournalRing
{
public:
    explicit JournalRing(std::size_t capacity = JournalCapacity)
        : m_capacity(capacity)
    {}

    // Starts the journal with a new id at the next position (once; later
    // calls do nothing).
    void start();
    bool started() const;
    // Stops following for good (the tree cannot be watched any more):
    // queries and reads answer JournalNotActive from now on.
    void disable();
    bool disabled() const;

    bool describe(JournalData *data, int *error) const;
    // Entries from startUsn on, at most maxEntries; *nextUsn is where the
    // next read starts.
    bool read(std::uint64_t startUsn, std::uint64_t journalId, std::size_t maxEntries,
              std::vector<JournalEntry> *entries, std::uint64_t *nextUsn, int *error) const;

    // Numbers and keeps one entry; nothing before the journal started.
    void append(JournalEntry entry);
    // Continuity is lost: every entry goes, and a new id starts at the next position.
    void restart();

private:
    bool active() const { return m_started && !m_disabled; } // caller holds m_mutex

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::deque<JournalEntry> m_entries;
    std::uint64_t m_journalId = 0;
    std::uint64_t m_firstUsn = 1;
    std::uint64_t m_nextUsn = 1;
    std::uint64_t m_lowestValidUsn = 1;
    bool m_started = false;
    bool m_disabled = false;
};

} // namespace detail
} // namespace platform
