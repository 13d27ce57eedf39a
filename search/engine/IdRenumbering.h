#pragma once

// The new record ids after a compaction that kept the order of the live
// records: an id moves down by the number of removed ids below it. Held as
// the sorted list of removed ids, which is small under steady change (a few
// thousand), so that renumbering the maps and orders of millions of ids
// reads a table that stays in the cache instead of a table as long as the
// record table.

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
    {}

    // The new id of an old one; Removed for an id that went or lies past the old table.
    std::uint32_t operator()(std::uint32_t id) const
    {
        if (id >= m_oldSize)
            return Removed;
        const auto below = std::lower_bound(m_removed.begin(), m_removed.end(), id);
        if (below != m_removed.end() && *below == id)
            return Removed;
        return id - std::uint32_t(below - m_removed.begin());
    }
    std::uint32_t oldSize() const { return m_oldSize; }

private:
    std::vector<std::uint32_t> m_removed;
    std::uint32_t m_oldSize = 0;
};

} // namespace seek
