#include "search/engine/PathResolver.h"

#include "search/engine/SearchCatalogue.h"
#include "search/engine/TextMatch.h"

namespace seek {

PathResolver::PathResolver(const SearchCatalogue *catalogue)
    : m_catalogue(catalogue)
{
}

const std::string &PathResolver::parentPath(uint32_t folderIndex)
{
    if (!m_catalogue || folderIndex >= m_catalogue->folderCount())
        return m_empty;
    if (m_known.size() <= folderIndex) {
        const size_t n = m_catalogue->folderCount();
        m_known.resize(n, 0);
        m_paths.resize(n);
    }
    if (!m_known[folderIndex]) {
        m_paths[folderIndex] = m_catalogue->folderPath(folderIndex);
        m_known[folderIndex] = 1;
    }
    return m_paths[folderIndex];
}

std::string PathResolver::fullPath(uint32_t recordId)
{
    RecordView rec;
    if (!m_catalogue || !m_catalogue->record(recordId, rec))
        return std::string();
    std::string path = parentPath(rec.parent);
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    path.append(rec.name ? rec.name : "", rec.nameLength);
    return path;
}

bool isUnderAnyRoot(PathResolver &resolver, uint32_t recordId, const std::vector<std::string> &roots)
{
    if (roots.empty())
        return true;
    RecordView rec;
    if (!resolver.catalogue() || !resolver.catalogue()->record(recordId, rec))
        return false;
    const std::string &parent = resolver.parentPath(rec.parent);
    std::string own;
    for (const std::string &root : roots) {
        if (isUnderRoot(parent, root))
            return true;
        if (own.empty()) {
            own = parent;
            if (own.empty() || own.back() != '/')
                own.push_back('/');
            own.append(rec.name ? rec.name : "", rec.nameLength);
        }
        if (isUnderRoot(own, root))
            return true;
    }
    return false;
}

} // namespace seek
