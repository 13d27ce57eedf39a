#pragma once

// FrnTranslator: inode numbers to the file reference numbers (FRNs) of one
// tree, as volumehandle.h describes them. Pure code, thread-safe; its state
// lives as long as the tree's journal.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
namespace detail {

class FrnTranslator
{
public:
    static constexpr std::uint64_t SyntheticBase = (1ull << 48) - (1ull << 32);

    explicit FrnTranslator(std::uint64_t rootInode)
        : m_rootInode(rootInode)
    {}

    std::uint64_t frnOfInode(std::uint64_t inode);
    // A file's FRN for one of its names; `links` is its link count.
    std::uint64_t frnOfLink(std::uint64_t inode, std::uint32_t links, std::uint64_t parentFrn, const char *name,
                            std::size_t length);
    // The FRN of a name that a change reported. A name given a number of its
    // own keeps it, also once its file has a single name left; a name just
    // made (`created`) for a file that had a name already (a new hard link)
    // gets a number of its own, as the older name keeps the inode's.
    std::uint64_t frnOfChangedLink(std::uint64_t inode, std::uint32_t links, std::uint64_t parentFrn,
                                   const char *name, std::size_t length, bool created);
    // A name of a multi-link file moved: keep its FRN under the new name.
    void renameLink(std::uint64_t oldParent, const std::string &oldName, std::uint64_t newParent,
                    const std::string &newName);
    std::uint64_t rootInode() const { return m_rootInode; }

private:
    std::uint64_t allocate(); // caller holds m_mutex
    struct Link
    {
        std::uint64_t parentFrn;
        std::string name;
        std::uint64_t frn;
    };
    const std::uint64_t m_rootInode;
    std::mutex m_mutex;
    std::unordered_map<std::uint64_t, std::uint64_t> m_high;      // inode -> FRN
    std::unordered_map<std::uint64_t, std::vector<Link>> m_links; // inode -> names seen
    std::uint64_t m_next = SyntheticBase;
};

} // namespace detail
} // namespace platform
