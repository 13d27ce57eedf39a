#include "ParentNameIndex.h"

#include "Database.h"

#include <cstring>

namespace seek {

std::uint64_t ParentNameIndex::hashOf(std::uint8_t letter, std::uint32_t parent, const char *name, std::size_t length)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= std::uint8_t(name[i]);
        h *= 1099511628211ull;
    }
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

void ParentNameIndex::insert(const Database &db, std::uint32_t id)
{
    const FileRecord &r = db.records[id];
    if (r.isTombstone())
        return;
    const auto name = db.recordName(r);
    std::size_t slot = std::size_t(hashOf(r.letter, r.parent, name.first, name.second) % m_slots.size());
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
        const FileRecord &r = db.records[candidate];
        if (r.isTombstone() || r.letter != letter || r.parent != parent)
            continue;
        const auto stored = db.recordName(r);
        if (stored.second == length && (length == 0 || std::memcmp(stored.first, name, length) == 0)) {
            *id = candidate;
            return true;
        }
    }
    return false;
}

} // namespace seek
