#pragma once

// Flat hash table from an FRN key (seek::frnKey) to a 32-bit index, used for
// the catalogue's folder and record maps.
//
// Open addressing with linear probing; an empty slot holds key 0, so key 0 is
// never stored and never found. Load stays at most 0.8; erase shifts later
// entries back, so there are no deleted markers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace seek {

class FrnMap
{
public:
    static std::uint64_t fmix64(std::uint64_t x);

    // Inserts or overwrites. Key 0 is ignored. May throw std::bad_alloc.
    void insert(std::uint64_t key, std::uint32_t value);
    bool find(std::uint64_t key, std::uint32_t *value) const;
    bool erase(std::uint64_t key);
    // Replaces every value v by newValueOf(v), in place (the keys keep their
    // slots); entries whose new value is `removed` are erased.
    template<typename Renumber>
    void renumberValues(const Renumber &newValueOf, std::uint32_t removed)
    {
        std::vector<std::uint64_t> gone;
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] == 0)
                continue;
            const std::uint32_t value = newValueOf(m_values[i]);
            if (value == removed)
                gone.push_back(m_keys[i]);
            else
                m_values[i] = value;
        }
        for (std::uint64_t key : gone)
            erase(key);
    }

    // Sizes the table for `count` entries without growing during their inserts.
    void reserveFor(std::uint32_t count);
    void clear(); // releases both vectors

    std::uint32_t count() const { return m_count; }
    std::size_t capacity() const { return m_keys.size(); }
    bool empty() const { return m_count == 0; }
    std::size_t allocatedBytes() const;

private:
    static std::size_t capacityFor(std::uint32_t count);
    void rehash(std::size_t capacity);
    std::size_t home(std::uint64_t key) const { return std::size_t(fmix64(key) % m_keys.size()); }

    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint32_t> m_values;
    std::uint32_t m_count = 0;
};

} // namespace seek
