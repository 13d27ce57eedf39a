/*
 * Keeps values and hash tags in two parallel arrays probed linearly, and reads keys back through
 * the owner's callback. insert, find and erase walk from a key's home slot to the first free one,
 * so runs must stay unbroken and a free slot must exist, which capacityFor and the growth check in
 * insert ensure. rehash, erase and assign read stored keys again, so the owner's tables must be
 * readable during those calls. assign fills large tables from several threads and finishes through
 * insert.
 */
#include "FrnMap.h"

#include "ParallelSort_p.h"

#include <algorithm>

namespace seek {

FrnMap::FrnMap(KeyOf keyOf, const void *owner)
    : m_keyOf(keyOf)
    , m_owner(owner)
{}

// Each step can be undone (the factor is odd), so two different keys never share a full 64-bit
// hash, only a slot or a tag.
std::uint64_t FrnMap::fmix64(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

std::size_t FrnMap::capacityFor(std::uint32_t count)
{
    // For 100 entries n is 126 and the table gets 126 + 42 + 16 = 184 slots, which insert fills to
    // 147 before it grows. A count of 0 still gives 17 slots.
    const std::size_t n = std::size_t(count) + count / 4 + 1;
    return n + n / 3 + 16;
}

void FrnMap::rehash(std::size_t capacity)
{
    // Both arrays are allocated before the members change, so a std::bad_alloc here leaves the map
    // as it was. The capacity must exceed the entries held, or the probe below finds no free slot.
    std::vector<std::uint32_t> values(capacity, Empty);
    std::vector<std::uint16_t> tags(capacity, 0);
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        if (m_values[i] == Empty)
            continue;
        const std::uint64_t hash = fmix64(keyAt(i));
        std::size_t slot = slotOf(hash, capacity);
        while (values[slot] != Empty)
            slot = slot + 1 == capacity ? 0 : slot + 1;
        values[slot] = m_values[i];
        tags[slot] = m_tags[i];
    }
    m_values.swap(values);
    m_tags.swap(tags);
}

void FrnMap::insert(std::uint64_t key, std::uint32_t value)
{
    if (key == 0 || value == Empty)
        return;
    const std::uint64_t hash = fmix64(key);
    const std::uint16_t tag = tagOf(hash);
    // Looks for the key before any growth, so overwriting an entry never resizes the table.
    if (!m_values.empty()) {
        std::size_t slot = slotOf(hash, m_values.size());
        while (m_values[slot] != Empty) {
            if (holds(slot, key, tag)) {
                m_values[slot] = value;
                return;
            }
            slot = slot + 1 == m_values.size() ? 0 : slot + 1;
        }
    }
    // Counts the entry to come: 17 slots give a limit of 13.6, so the 14th entry rehashes to
    // capacityFor(13) = 38 slots. The home slot depends on the capacity and is therefore computed
    // again below.
    if (double(m_count) + 1 > 0.8 * double(m_values.size()))
        rehash(capacityFor(m_count));
    std::size_t slot = slotOf(hash, m_values.size());
    while (m_values[slot] != Empty)
        slot = slot + 1 == m_values.size() ? 0 : slot + 1;
    m_values[slot] = value;
    m_tags[slot] = tag;
    ++m_count;
}

bool FrnMap::find(std::uint64_t key, std::uint32_t *value) const
{
    // The count check also keeps slotOf from dividing by a capacity of 0.
    if (key == 0 || m_count == 0)
        return false;
    const std::uint64_t hash = fmix64(key);
    const std::uint16_t tag = tagOf(hash);
    std::size_t slot = slotOf(hash, m_values.size());
    while (m_values[slot] != Empty) {
        if (holds(slot, key, tag)) {
            if (value)
                *value = m_values[slot];
            return true;
        }
        slot = slot + 1 == m_values.size() ? 0 : slot + 1;
    }
    return false;
}

bool FrnMap::erase(std::uint64_t key)
{
    if (key == 0 || m_count == 0)
        return false;
    const std::size_t cap = m_values.size();
    const std::uint64_t hash = fmix64(key);
    const std::uint16_t tag = tagOf(hash);
    std::size_t slot = slotOf(hash, cap);
    while (!holds(slot, key, tag)) {
        if (m_values[slot] == Empty)
            return false;
        slot = slot + 1 == cap ? 0 : slot + 1;
    }

    // Backward-shift deletion: pull later entries of the run into the hole
    // when their home slot does not lie cyclically between hole and entry.
    std::size_t hole = slot;
    std::size_t next = hole + 1 == cap ? 0 : hole + 1;
    while (m_values[next] != Empty) {
        const std::size_t h = slotOf(fmix64(keyAt(next)), cap);
        // With 10 slots, hole 8 and next 1, an entry with home 9 stays, since its probe starts
        // after the hole; one with home 8 moves, or its probe would stop at the hole.
        const bool stays = hole <= next ? (hole < h && h <= next) : (hole < h || h <= next);
        if (!stays) {
            m_values[hole] = m_values[next];
            m_tags[hole] = m_tags[next];
            hole = next;
        }
        next = next + 1 == cap ? 0 : next + 1;
    }
    m_values[hole] = Empty;
    m_tags[hole] = 0;
    --m_count;
    return true;
}

void FrnMap::reserveFor(std::uint32_t count)
{
    const std::size_t cap = capacityFor(count);
    if (cap > m_values.size())
        rehash(cap);
}

void FrnMap::assign(const std::vector<std::uint32_t> &values)
{
    clear();
    const std::size_t n = values.size();
    reserveFor(std::uint32_t(n));
    const unsigned threads = n < 65536 ? 1u : std::min(64u, detail::sortThreadCount());
    if (threads <= 1) {
        for (const std::uint32_t value : values)
            insert(m_keyOf(m_owner, value), value);
        return;
    }
    const std::size_t capacity = m_values.size();
    // With 10 slots and 4 threads the shares start at slots 0, 3, 5 and 8: slot 2 gives 8 / 10 =
    // 0, slot 3 gives 12 / 10 = 1.
    auto shareOf = [capacity, threads](std::size_t slot) { return unsigned(slot * threads / capacity); };
    auto shareStart = [capacity, threads](unsigned share) {
        // The first slot whose share is `share`: ceil(share * capacity / threads).
        return (std::size_t(share) * capacity + threads - 1) / threads;
    };

    // The values grouped by the share of their home slot, each group in the
    // order of `values`, so that equal keys meet in one thread in order.
    std::vector<std::size_t> counts(std::size_t(threads) * threads, 0);
    std::vector<std::uint8_t> shares(n);
    detail::runParts(threads, [&](unsigned part) {
        std::size_t *mine = counts.data() + std::size_t(part) * threads;
        for (std::size_t i = n * part / threads; i < n * (part + 1) / threads; ++i) {
            const std::uint64_t key = m_keyOf(m_owner, values[i]);
            const unsigned share =
                key == 0 || values[i] == Empty ? threads : shareOf(slotOf(fmix64(key), capacity));
            // The value `threads` marks an entry to skip; with at most 64 threads it fits the
            // byte.
            shares[i] = std::uint8_t(std::min(share, threads));
            if (share < threads)
                ++mine[share];
        }
    });
    std::vector<std::size_t> groupStart(threads + 1, 0);
    std::vector<std::size_t> offsets(counts.size());
    std::size_t at = 0;
    for (unsigned share = 0; share < threads; ++share) {
        groupStart[share] = at;
        for (unsigned part = 0; part < threads; ++part) {
            // With two threads, if parts 0 and 1 hold 3 and 2 values of share 0, they write from 0
            // and 3, and share 1 starts at 5. No two parts write the same place.
            offsets[std::size_t(part) * threads + share] = at;
            at += counts[std::size_t(part) * threads + share];
        }
    }
    groupStart[threads] = at;
    std::vector<std::uint32_t> grouped(at);
    detail::runParts(threads, [&](unsigned part) {
        std::size_t *mine = offsets.data() + std::size_t(part) * threads;
        for (std::size_t i = n * part / threads; i < n * (part + 1) / threads; ++i) {
            if (shares[i] < threads)
                grouped[mine[shares[i]]++] = values[i];
        }
    });
    std::vector<std::uint8_t>().swap(shares);

    std::vector<std::vector<std::uint32_t>> leftOver(threads);
    std::vector<std::uint32_t> placed(threads, 0);
    detail::runParts(threads, [&](unsigned share) {
        const std::size_t end = share + 1 == threads ? capacity : shareStart(share + 1);
        std::uint32_t added = 0;
        for (std::size_t g = groupStart[share]; g < groupStart[share + 1]; ++g) {
            const std::uint32_t value = grouped[g];
            const std::uint64_t key = m_keyOf(m_owner, value);
            const std::uint64_t hash = fmix64(key);
            const std::uint16_t tag = tagOf(hash);
            std::size_t slot = slotOf(hash, capacity);
            // A run that is full up to the end stays full, so a later value with the same key is
            // left over too, and equal keys keep their order.
            while (slot < end && m_values[slot] != Empty && !holds(slot, key, tag))
                ++slot;
            if (slot == end) {
                leftOver[share].push_back(value);
            } else {
                // Must look at the slot before it is overwritten: a repeated key replaces its
                // value and adds nothing to the count.
                added += m_values[slot] == Empty;
                m_values[slot] = value;
                m_tags[slot] = tag;
            }
        }
        placed[share] = added;
    });
    for (const std::uint32_t added : placed)
        m_count += added;
    // Probes that ran past their share (at most the end of a run per share),
    // in the order of their share and, within it, of `values`.
    for (const std::vector<std::uint32_t> &rest : leftOver) {
        for (const std::uint32_t value : rest)
            insert(m_keyOf(m_owner, value), value);
    }
}

void FrnMap::takeTable(FrnMap &other)
{
    // The callback and owner stay, so keys are read from this map's owner from now on.
    clear();
    m_values.swap(other.m_values);
    m_tags.swap(other.m_tags);
    m_count = other.m_count;
    other.m_count = 0;
}

void FrnMap::clear()
{
    std::vector<std::uint32_t>().swap(m_values);
    std::vector<std::uint16_t>().swap(m_tags);
    m_count = 0;
}

std::size_t FrnMap::allocatedBytes() const
{
    return m_values.capacity() * sizeof(std::uint32_t) + m_tags.capacity() * sizeof(std::uint16_t);
}

} // namespace seek
