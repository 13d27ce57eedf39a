#pragma once

// Lookup from (slot, folder, name) to the live record of that name, for
// change notifications that name an item by its folder and name rather than
// by its file reference number (a delete, the old half of a rename, a rename
// that replaces an existing name).
//
// The table holds record ids only (4 bytes a slot, load between 0.67 and
// 0.75, so about 6 bytes a record) and is
// built on first use. It follows the catalogue by itself: records appended
// since the last use are added, ids of tombstones are skipped (and dropped
// when the table is rebuilt), and a new layoutGeneration rebuilds it. The
// caller holds catalogueMutex.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace seek {

class Database;
class IdRenumbering;

class ParentNameIndex
{
public:
    // The live record named `name` in folder `parent` of `letter`.
    bool find(const Database &db, std::uint8_t letter, std::uint32_t parent, const char *name, std::size_t length,
              std::uint32_t *id);
    void clear();
    // Builds the table for the catalogue as it is now, hashing the names
    // without holding catalogueMutex (the caller holds no lock; the mutex is
    // taken to copy the records and to install the table). Records added
    // meanwhile are taken in by the next find; after a new layout meanwhile
    // nothing is installed.
    void buildUnlocked(Database &db);
    // Follows a compaction that kept the order of the live records:
    // `newIdOf(old id)` is the record's new id, or Removed for a record that
    // went. Saves the full rebuild that a new layout would otherwise cause.
    void renumber(const IdRenumbering &newIdOf, std::uint64_t generation);
    static constexpr std::uint32_t Removed = 0xFFFFFFFEu;
    std::size_t allocatedBytes() const { return m_slots.capacity() * sizeof(std::uint32_t); }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;
    static std::uint64_t hashOf(std::uint8_t letter, std::uint32_t parent, const char *name, std::size_t length);
    void sync(const Database &db);
    void rebuild(const Database &db);
    void insert(const Database &db, std::uint32_t id);

    std::vector<std::uint32_t> m_slots;
    std::uint32_t m_used = 0;       // slots holding an id (tombstones included)
    std::uint32_t m_covered = 0;    // records 0 .. m_covered - 1 are in the table
    std::uint64_t m_generation = 0; // layoutGeneration the table belongs to
};

} // namespace seek
