#include "search/engine/PathResolver.h"

#include "search/engine/Database.h"
#include "search/engine/TextMatch.h"

namespace seek {

namespace {

void appendName(std::string &path, const Database &db, const FileRecord &rec)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    const auto name = db.recordName(rec);
    if (name.first)
        path.append(name.first, name.second);
}

} // namespace

PathResolver::PathResolver(const Database *catalogue)
    : m_catalogue(catalogue)
{
}

const std::string &PathResolver::parentPath(uint32_t folderIndex)
{
    if (!m_catalogue || folderIndex >= m_catalogue->folders.size())
        return m_empty;
    if (m_known.size() <= folderIndex) {
        const size_t n = m_catalogue->folders.size();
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
    if (!m_catalogue || recordId >= m_catalogue->records.size())
        return std::string();
    const FileRecord &rec = m_catalogue->records[recordId];
    std::string path = parentPath(rec.parent);
    if (path.empty()) {
        const auto name = m_catalogue->recordName(rec);
        if (name.first)
            path.assign(name.first, name.second);
        return path;
    }
    appendName(path, *m_catalogue, rec);
    return path;
}

bool isUnderAnyRoot(PathResolver &resolver, uint32_t recordId, const std::vector<std::string> &roots)
{
    if (roots.empty())
        return true;
    const Database *db = resolver.catalogue();
    if (!db || recordId >= db->records.size())
        return false;
    const FileRecord &rec = db->records[recordId];
    const std::string &parent = resolver.parentPath(rec.parent);
    std::string own;
    bool ownBuilt = false;
    for (const std::string &root : roots) {
        if (isUnderRoot(parent, root))
            return true;
        if (!ownBuilt) {
            own = parent;
            appendName(own, *db, rec);
            ownBuilt = true;
        }
        if (isUnderRoot(own, root))
            return true;
    }
    return false;
}

} // namespace seek
