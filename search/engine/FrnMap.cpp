#include "FrnMap.h"

namespace seek {

std::uint64_t FrnMap::fmix64(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

std::size_t FrnMap::capacityFor(std::uint32_t count)
{
    const std::size_t n = std::size_t(count) + count / 4 + 1;
    return n + n / 3 + 16;
}

void FrnMap::rehash(std::size_t capacity)
{
    std::vector<std::uint64_t> keys(capacity, 0);
    std::vector<std::uint32_t> values(capacity, 0);
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const std::uint64_t k = m_keys[i];
        if (k == 0)
            continue;
        std::size_t slot = std::size_t(fmix64(k) % capacity);
        while (keys[slot] != 0)
            slot = slot + 1 == capacity ? 0 : slot + 1;
        keys[slot] = k;
        values[slot] = m_values[i];
    }
    m_keys.swap(keys);
    m_values.swap(values);
}

void FrnMap::insert(std::uint64_t key, std::uint32_t value)
{
    if (key == 0)
        return;
    if (!m_keys.empty()) {
        std::size_t slot = home(key);
        while (m_keys[slot] != 0) {
            if (m_keys[slot] == key) {
                m_values[slot] = value;
                return;
            }
            slot = slot + 1 == m_keys.size() ? 0 : slot + 1;
        }
    }
    if (double(m_count) + 1 > 0.8 * double(m_keys.size()))
        rehash(capacityFor(m_count));
    std::size_t slot = home(key);
    while (m_keys[slot] != 0)
        slot = slot + 1 == m_keys.size() ? 0 : slot + 1;
    m_keys[slot] = key;
    m_values[slot] = value;
    ++m_count;
}

bool FrnMap::find(std::uint64_t key, std::uint32_t *value) const
{
    if (key == 0 || m_count == 0)
        return false;
    std::size_t slot = home(key);
    while (m_keys[slot] != 0) {
        if (m_keys[slot] == key) {
            if (value)
                *value = m_values[slot];
            return true;
        }
        slot = slot + 1 == m_keys.size() ? 0 : slot + 1;
    }
    return false;
}

bool FrnMap::erase(std::uint64_t key)
{
    if (key == 0 || m_count == 0)
        return false;
    const std::size_t cap = m_keys.size();
    std::size_t slot = home(key);
    while (m_keys[slot] != key) {
        if (m_keys[slot] == 0)
            return false;
        slot = slot + 1 == cap ? 0 : slot + 1;
    }
    // Backward-shift deletion: pull later entries of the run into the hole
    // when their home slot does not lie cyclically between hole and entry.
    std::size_t hole = slot;
    std::size_t next = hole + 1 == cap ? 0 : hole + 1;
    while (m_keys[next] != 0) {
        const std::size_t h = home(m_keys[next]);
        const bool stays = hole <= next ? (hole < h && h <= next) : (hole < h || h <= next);
        if (!stays) {
            m_keys[hole] = m_keys[next];
            m_values[hole] = m_values[next];
            hole = next;
        }
        next = next + 1 == cap ? 0 : next + 1;
    }
    m_keys[hole] = 0;
    m_values[hole] = 0;
    --m_count;
    return true;
}

void FrnMap::reserveFor(std::uint32_t count)
{
    const std::size_t cap = capacityFor(count);
    if (cap > m_keys.size())
        rehash(cap);
}

void FrnMap::clear()
{
    std::vector<std::uint64_t>().swap(m_keys);
    std::vector<std::uint32_t>().swap(m_values);
    m_count = 0;
}

std::size_t FrnMap::allocatedBytes() const
{
    return m_keys.capacity() * sizeof(std::uint64_t) + m_values.capacity() * sizeof(std::uint32_t);
}

} // namespace seek
