#pragma once

// Builds full paths of records for one thread during one search, caching
// every folder path it was asked for. Not shared between threads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace seek {

class Database;

class PathResolver
{
public:
    explicit PathResolver(const Database *catalogue = nullptr);

    const Database *catalogue() const { return m_catalogue; }

    // The folder's path, cached; empty without a catalogue or outside the table.
    const std::string &parentPath(uint32_t folderIndex);
    // Parent path, "/" unless that is empty or ends with "/", then the name.
    std::string fullPath(uint32_t recordId);

private:
    const Database *m_catalogue;
    std::vector<std::string> m_paths;
    std::vector<uint8_t> m_known;
    std::string m_empty;
};

// True when the record lies under one of the roots (an empty list holds for
// every record); the root folder's own record counts as under it.
bool isUnderAnyRoot(PathResolver &resolver, uint32_t recordId, const std::vector<std::string> &roots);

} // namespace seek
