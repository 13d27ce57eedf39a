#pragma once

// Flat hash table from an FRN key (seek::frnKey) to a 32-bit index, used for
// the catalogue's folder and record maps.
//
// The table does not store the keys: each slot holds the index and 16 bits
// of the key's hash, and the key itself is read back from the owner's table
// (the folder or record the index names) through `KeyOf`, only when the
// hash bits agree. So a slot costs 6 bytes instead of 12, and an entry at
// most 10. The owner guarantees that the key of a stored index does not
// change while it is stored (an entry is erased before its folder or record
// loses its number).
//
// Open addressing with linear probing; load stays at most 0.8; erase shifts
// later entries back, so there are no deleted markers. Key 0 is never stored
// and never found.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace seek {

class FrnMap
{
public:
    // The key of the entry an index names, read from the owner's tables.
    using KeyOf = std::uint64_t (*)(const void *owner, std::uint32_t value);

    FrnMap(KeyOf keyOf, const void *owner);
    FrnMap(const FrnMap &) = delete;
    FrnMap &operator=(const FrnMap &) = delete;

    static std::uint64_t fmix64(std::uint64_t x);

    // Inserts or overwrites; `value` must name an entry whose key is `key`.
    // Key 0 is ignored. May throw std::bad_alloc.
    void insert(std::uint64_t key, std::uint32_t value);
    bool find(std::uint64_t key, std::uint32_t *value) const;
    bool erase(std::uint64_t key);
    // Replaces every value v by newValueOf(v), in place (the entries keep
    // their slots), after the owner's table was renumbered in the same way.
    // False when some value had no new one: the map is then cleared, since
    // the keys of the values that went can no longer be read.
    template<typename Renumber>
    bool renumberValues(const Renumber &newValueOf, std::uint32_t removed)
    {
        for (std::uint32_t &value : m_values) {
            if (value == Empty)
                continue;
            const std::uint32_t renumbered = newValueOf(value);
            if (renumbered == removed) {
                clear();
                return false;
            }
            value = renumbered;
        }
        return true;
    }

    // Sizes the table for `count` entries without growing during their inserts.
    void reserveFor(std::uint32_t count);
    // Replaces the content by the entries of `values` (each under its key as
    // KeyOf reads it), as inserting them in their order would: for equal
    // keys the last value wins. Large tables are filled on every processor:
    // each thread takes the values whose home slots lie in its share of the
    // table and probes within it; a probe that would leave the share is
    // inserted afterwards on the caller. May throw std::bad_alloc.
    void assign(const std::vector<std::uint32_t> &values);
    // Takes the table of `other`, whose owner holds the same keys under the
    // same values as this map's owner; `other` is left empty.
    void takeTable(FrnMap &other);
    void clear(); // releases the table

    std::uint32_t count() const { return m_count; }
    std::size_t capacity() const { return m_values.size(); }
    bool empty() const { return m_count == 0; }
    std::size_t allocatedBytes() const;

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;
    static std::size_t capacityFor(std::uint32_t count);
    static std::uint16_t tagOf(std::uint64_t hash) { return std::uint16_t(hash >> 48); }
    void rehash(std::size_t capacity);
    std::size_t slotOf(std::uint64_t hash, std::size_t capacity) const { return std::size_t(hash % capacity); }
    std::uint64_t keyAt(std::size_t slot) const { return m_keyOf(m_owner, m_values[slot]); }
    bool holds(std::size_t slot, std::uint64_t key, std::uint16_t tag) const
    {
        return m_values[slot] != Empty && m_tags[slot] == tag && keyAt(slot) == key;
    }

    KeyOf m_keyOf;
    const void *m_owner;
    std::vector<std::uint32_t> m_values; // Empty or an index
    std::vector<std::uint16_t> m_tags;   // the top 16 bits of the key's hash
    std::uint32_t m_count = 0;
};

} // namespace seek
