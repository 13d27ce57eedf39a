#pragma once

// Builds full paths of records for one thread during one search, caching
// every folder path it was asked for (each resolved once from its parent's,
// seek::FolderPathCache). Not shared between threads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/engine/FolderPathCache.h"

namespace seek {

class Database;

class PathResolver
{
public:
    explicit PathResolver(const Database *catalogue = nullptr);

    const Database *catalogue() const { return m_cache.catalogue(); }

    // The folder's path, cached (valid for the resolver's life); empty
    // without a catalogue or outside the table.
    std::string_view parentPath(uint32_t folderIndex) { return m_cache.folderPath(folderIndex); }
    // Parent path, "/" unless that is empty or ends with "/", then the name.
    std::string fullPath(uint32_t recordId);

private:
    FolderPathCache m_cache;
};

// True when the record lies under one of the roots (an empty list holds for
// every record); the root folder's own record counts as under it.
bool isUnderAnyRoot(PathResolver &resolver, uint32_t recordId, const std::vector<std::string> &roots);

} // namespace seek
