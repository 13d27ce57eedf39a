#pragma once

// The new record ids after a compaction that kept the order of the live
// records: an id moves down by the number of removed ids below it. Held as
// the sorted list of removed ids, which is small under steady change (a few
// thousand), and where in that list each block of 4096 ids starts, so that
// renumbering the maps and orders of millions of ids costs a look at two
// small tables that stay in the cache (and a short search among the removed
// ids of one block) instead of a read of a table as long as the record
// table.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace seek {

class IdRenumbering
{
public:
    static constexpr std::uint32_t Removed = 0xFFFFFFFEu;

    // `removed`: the ids that went, ascending; `oldSize`: the table's slots before.
    IdRenumbering(std::vector<std::uint32_t> removed, std::uint32_t oldSize)
        : m_removed(std::move(removed))
        , m_oldSize(oldSize)
    {
        m_blockStart.resize((std::size_t(oldSize) >> BlockBits) + 2, std::uint32_t(m_removed.size()));
        std::size_t block = 0;
        for (std::size_t i = 0; i < m_removed.size(); ++i) {
            while (block <= (m_removed[i] >> BlockBits))
                m_blockStart[block++] = std::uint32_t(i);
        }
    }

    // The new id of an old one; Removed for an id that went or lies past the old table.
    std::uint32_t operator()(std::uint32_t id) const
    {
        if (id >= m_oldSize)
            return Removed;
        const std::size_t block = id >> BlockBits;
        const auto first = m_removed.begin() + m_blockStart[block];
        const auto last = m_removed.begin() + m_blockStart[block + 1];
        const auto below = std::lower_bound(first, last, id);
        if (below != last && *below == id)
            return Removed;
        return id - std::uint32_t(below - m_removed.begin());
    }
    std::uint32_t oldSize() const { return m_oldSize; }

private:
    static constexpr unsigned BlockBits = 12;
    std::vector<std::uint32_t> m_removed;
    std::vector<std::uint32_t> m_blockStart; // per block: index of its first removed id
    std::uint32_t m_oldSize = 0;
};

} // namespace seek
