/*
 * Turns record ids into full paths and tests them against folder roots, both on top of the
 * resolver's cached folder paths. The parent folder's path comes from the cache and the record's
 * own name is appended to it. An id outside the record table gives an empty path, and false for a
 * list of roots that is not empty.
 */
#include "search/engine/PathResolver.h"

#include "search/engine/Database.h"
#include "search/engine/TextMatch.h"

namespace seek {

namespace {

void appendName(std::string &path, const Database &db, const FileRecord &rec)
{
    // "/" plus "etc" gives "/etc", and "/usr" plus "lib" gives "/usr/lib".
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    const auto name = db.recordName(rec);
    if (name.first)
        path.append(name.first, name.second);
}

} // namespace

PathResolver::PathResolver(const Database *catalogue)
    : m_cache(catalogue)
{}

std::string PathResolver::fullPath(uint32_t recordId)
{
    const Database *catalogue = m_cache.catalogue();
    if (!catalogue || recordId >= catalogue->records.size())
        return std::string();
    const FileRecord &rec = catalogue->records[recordId];
    std::string path(parentPath(rec.parent));
    // Without a parent path the name stands alone, since appendName would put a "/" before it.
    if (path.empty()) {
        const auto name = catalogue->recordName(rec);
        if (name.first)
            path.assign(name.first, name.second);
        return path;
    }
    appendName(path, *catalogue, rec);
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
    const std::string_view parent = resolver.parentPath(rec.parent);
    std::string own;
    bool ownBuilt = false;
    for (const std::string &root : roots) {
        if (isUnderRoot(parent, root))
            return true;
        // Needed for the root folder's own record: with root "/a/b", the parent "/a" lies outside
        // but the own path "/a/b" does not. It is built at most once per call.
        if (!ownBuilt) {
            own.assign(parent.data(), parent.size());
            appendName(own, *db, rec);
            ownBuilt = true;
        }
        if (isUnderRoot(own, root))
            return true;
    }
    return false;
}

} // namespace seek
