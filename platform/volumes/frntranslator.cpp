#include "frntranslator_p.h"

#include "volumehandle.h"

#include <cstring>

namespace platform {
namespace detail {

namespace {

bool sameName(const std::string &a, const char *b, std::size_t length)
{
    return a.size() == length && std::memcmp(a.data(), b, length) == 0;
}

template<typename Links>
bool holdsNumber(const Links &links, std::uint64_t frn)
{
    for (const auto &l : links) {
        if (l.frn == frn)
            return true;
    }
    return false;
}

} // namespace

std::uint64_t FrnTranslator::allocate()
{
    return m_next++;
}

std::uint64_t FrnTranslator::frnOfInode(std::uint64_t inode)
{
    // The root is FRN 5; the inode that is 5 (not a root on most file
    // systems) takes the root's number, so the two swap places.
    if (inode == m_rootInode)
        return RootFrn;
    if (inode == RootFrn)
        inode = m_rootInode;
    if (inode < SyntheticBase)
        return inode;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_high.find(inode);
    if (it != m_high.end())
        return it->second;
    const std::uint64_t frn = allocate();
    m_high.emplace(inode, frn);
    return frn;
}

std::uint64_t FrnTranslator::frnOfLink(std::uint64_t inode, std::uint32_t links, std::uint64_t parentFrn,
                                       const char *name, std::size_t length)
{
    const std::uint64_t base = frnOfInode(inode);
    if (links <= 1)
        return base;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Link> &seen = m_links[inode];
    for (const Link &l : seen) {
        if (l.parentFrn == parentFrn && sameName(l.name, name, length))
            return l.frn;
    }
    const std::uint64_t frn = holdsNumber(seen, base) ? allocate() : base;
    seen.push_back({parentFrn, std::string(name, length), frn});
    return frn;
}

std::uint64_t FrnTranslator::frnOfChangedLink(std::uint64_t inode, std::uint32_t links, std::uint64_t parentFrn,
                                              const char *name, std::size_t length, bool created)
{
    const std::uint64_t base = frnOfInode(inode);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto known = m_links.find(inode);
    if (known != m_links.end()) {
        for (const Link &l : known->second) {
            if (l.parentFrn == parentFrn && sameName(l.name, name, length))
                return l.frn;
        }
    }
    if (links <= 1)
        return base;
    // The inode's own number belongs to the name it had before (which was
    // not noted while it was the only one): a name that was not just made
    // takes it while no noted name holds it.
    std::vector<Link> &seen = m_links[inode];
    const std::uint64_t frn = created || holdsNumber(seen, base) ? allocate() : base;
    seen.push_back({parentFrn, std::string(name, length), frn});
    return frn;
}

void FrnTranslator::renameLink(std::uint64_t oldParent, const std::string &oldName, std::uint64_t newParent,
                               const std::string &newName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto &entry : m_links) {
        for (Link &l : entry.second) {
            if (l.parentFrn == oldParent && l.name == oldName) {
                l.parentFrn = newParent;
                l.name = newName;
                return;
            }
        }
    }
}

} // namespace detail
} // namespace platform
