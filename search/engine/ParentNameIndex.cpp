/*
 * Finds a record by letter, parent and exact name bytes through an open-addressed hash table with
 * linear probing. Slots hold record ids only, so a lookup confirms each candidate against the
 * catalogue's records. A lookup first brings the table up to date: it inserts records appended
 * since the last call, or rebuilds when the layout generation differs or the table gets too full.
 * The table can also be prepared mostly outside the catalogue mutex, or have its ids rewritten in
 * place after a renumbering.
 */
#include "ParentNameIndex.h"

#include "Database.h"
#include "IdRenumbering.h"

#include <cstring>

namespace seek {

std::uint64_t ParentNameIndex::hashOf(std::uint8_t letter, std::uint32_t parent, const char *name,
                                      std::size_t length)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= std::uint8_t(name[i]);
        h *= 1099511628211ull;
    }
    // Letter and parent occupy separate bits: letter 67 and parent 5 give 0x4300000005. The final
    // mix spreads them before the caller takes the remainder.
    h ^= (std::uint64_t(letter) << 32) | parent;
    return FrnMap::fmix64(h);
}

void ParentNameIndex::clear()
{
    std::vector<std::uint32_t>().swap(m_slots);
    m_used = 0;
    m_covered = 0;
    m_generation = 0;
}

// Takes the catalogue mutex itself, so the caller must not hold it. Keys and a pool snapshot are
// copied under the lock, hashing runs without it, and the result is installed under a second lock.
void ParentNameIndex::buildUnlocked(Database &db)
{
    struct Key
    {
        std::uint32_t nameOffset;
        std::uint16_t nameLength;
        std::uint8_t letter;
        bool live;
        std::uint32_t parent;
    };
    std::vector<Key> keys;
    NamePool::Snapshot pool;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        generation = db.layoutGeneration.load();
        keys.reserve(db.records.size());
        for (const FileRecord &r : db.records)
            keys.push_back({r.nameOffset, r.nameLength, r.letter, !r.isTombstone(), r.parent});
        pool = db.names.snapshot();
    }
    std::uint32_t live = 0;
    for (const Key &k : keys)
        live += k.live;
    // At least 1,024 slots stay Empty, which is what ends the probe loops.
    std::vector<std::uint32_t> slots(std::size_t(live) * 3 / 2 + 1024, Empty);
    for (std::uint32_t id = 0; id < keys.size(); ++id) {
        const Key &k = keys[id];
        if (!k.live)
            continue;
        const auto name = pool.view(k.nameOffset, k.nameLength);
        std::size_t slot = std::size_t(hashOf(k.letter, k.parent, name.first, name.second) % slots.size());
        while (slots[slot] != Empty)
            slot = (slot + 1) % slots.size();
        slots[slot] = id;
    }
    std::lock_guard<std::mutex> lock(db.catalogueMutex);
    // After a layout change the collected ids may mean other records, so the new table is dropped
    // and the old one stays.
    if (db.layoutGeneration.load() != generation || db.records.size() < keys.size())
        return;
    m_slots.swap(slots);
    m_used = live;
    // Records appended during the build lie past this mark; the next sync inserts them.
    m_covered = std::uint32_t(keys.size());
    m_generation = generation;
}

void ParentNameIndex::renumber(const IdRenumbering &newIdOf, std::uint64_t generation)
{
    if (m_slots.empty())
        return;
    for (std::uint32_t &slot : m_slots) {
        if (slot == Empty || slot == Removed)
            continue;
        const std::uint32_t id = newIdOf(slot);
        // Empty here would cut the probe chain of records placed further on. Slots keep their
        // positions, so letter, parent and name must hash as before.
        slot = id == IdRenumbering::Removed ? Removed : id;
    }
    // The records the table held are those before the first one it did not.
    std::uint32_t covered = 0;
    if (m_covered > 0) {
        const std::uint32_t last = std::min(m_covered, newIdOf.oldSize()) - 1;
        // The live ids below m_covered are renumbered to 0 .. covered - 1.
        for (std::uint32_t old = last + 1; old-- > 0;) {
            // With 5 records covered and ids 1 and 4 removed, id 4 is skipped and id 3 maps to 2,
            // so covered becomes 3.
            const std::uint32_t id = newIdOf(old);
            if (id != IdRenumbering::Removed) {
                covered = id + 1;
                break;
            }
        }
    }
    m_covered = covered;
    m_generation = generation;
}

void ParentNameIndex::insert(const Database &db, std::uint32_t id)
{
    const FileRecord &r = db.records[id];
    if (r.isTombstone())
        return;
    const auto name = db.recordName(r);
    std::size_t slot = std::size_t(hashOf(r.letter, r.parent, name.first, name.second) % m_slots.size());
    // Removed slots are passed over, not reused, and still count in m_used until a rebuild.
    while (m_slots[slot] != Empty)
        slot = (slot + 1) % m_slots.size();
    m_slots[slot] = id;
    ++m_used;
}

void ParentNameIndex::rebuild(const Database &db)
{
    std::uint32_t live = 0;
    for (const FileRecord &r : db.records)
        live += !r.isTombstone();
    // Load two thirds after a rebuild: the table then takes an eighth more
    // records before the next one, so a stream of creates and renames
    // rebuilds it rarely (amortised constant time per record).
    const std::size_t capacity = std::size_t(live) * 3 / 2 + 1024;
    m_slots.assign(capacity, Empty);
    m_used = 0;
    for (std::uint32_t id = 0; id < db.records.size(); ++id)
        insert(db, id);
    m_covered = std::uint32_t(db.records.size());
    m_generation = db.layoutGeneration.load();
}

void ParentNameIndex::sync(const Database &db)
{
    if (m_slots.empty() || m_generation != db.layoutGeneration.load() || m_covered > db.records.size()) {
        rebuild(db);
        return;
    }
    const std::size_t added = db.records.size() - m_covered;
    // Rebuilds above three quarters full: 30,000 live records give 46,024 slots, so up to 34,518
    // may be used. Tombstones among the added records count too.
    if ((m_used + added) * 4 > m_slots.size() * 3) {
        rebuild(db);
        return;
    }
    for (std::uint32_t id = m_covered; id < db.records.size(); ++id)
        insert(db, id);
    m_covered = std::uint32_t(db.records.size());
}

bool ParentNameIndex::find(const Database &db, std::uint8_t letter, std::uint32_t parent, const char *name,
                           std::size_t length, std::uint32_t *id)
{
    sync(db);
    if (length > MaxNameLength)
        length = MaxNameLength;
    std::size_t slot = std::size_t(hashOf(letter, parent, name, length) % m_slots.size());
    for (; m_slots[slot] != Empty; slot = (slot + 1) % m_slots.size()) {
        const std::uint32_t candidate = m_slots[slot];
        // A Removed slot is skipped rather than ending the search, since a match may lie behind
        // it.
        if (candidate == Removed || candidate >= db.records.size())
            continue;
        const FileRecord &r = db.records[candidate];
        if (r.isTombstone() || r.letter != letter || r.parent != parent)
            continue;
        const auto stored = db.recordName(r);
        // The length test keeps memcmp away from the null pointer an empty name may have.
        if (stored.second == length && (length == 0 || std::memcmp(stored.first, name, length) == 0)) {
            *id = candidate;
            return true;
        }
    }
    return false;
}

} // namespace seek
