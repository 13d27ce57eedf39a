#pragma once

// One record under test. The engine makes one per candidate with a resolver
// and nothing supplied; the result model supplies the name and paths itself
// and passes no resolver. The full path is built at most once.

#include <cstdint>
#include <string>
#include <string_view>

#include "search/engine/SearchCatalogue.h"

namespace seek {

class PathResolver;

class MatchCandidate
{
public:
    MatchCandidate(const RecordView &record, uint32_t id, PathResolver *resolver = nullptr);

    void setSuppliedName(std::string name) { m_suppliedName = std::move(name); }
    void setSuppliedFullPath(std::string path) { m_suppliedFullPath = std::move(path); m_hasFullPath = true; }
    void setSuppliedParentPath(std::string path) { m_suppliedParentPath = std::move(path); m_hasParentPath = true; }

    const RecordView &record() const { return m_record; }
    uint32_t id() const { return m_id; }
    PathResolver *resolver() const { return m_resolver; }

    std::string_view name() const;
    const std::string &fullPath();
    std::string parentPath() const;

private:
    const RecordView &m_record;
    uint32_t m_id;
    PathResolver *m_resolver;
    std::string m_suppliedName;
    std::string m_suppliedFullPath;
    std::string m_suppliedParentPath;
    std::string m_builtFullPath;
    bool m_hasFullPath = false;
    bool m_hasParentPath = false;
    bool m_fullPathBuilt = false;
};

} // namespace seek
