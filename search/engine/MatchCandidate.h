#pragma once

// One record under test. The engine makes one per candidate with a resolver
// and nothing supplied; the result model supplies the name and paths itself
// and passes no resolver. The full path is built at most once.

#include <cstdint>
#include <string>
#include <string_view>

#include "search/engine/CatalogueTypes.h"

namespace seek {

class PathResolver;

class MatchCandidate
{
public:
    MatchCandidate(const FileRecord &record, uint32_t id, PathResolver *resolver = nullptr);

    void setSuppliedName(std::string name) { m_suppliedName = std::move(name); }
    void setSuppliedFullPath(std::string path) { m_suppliedFullPath = std::move(path); m_hasFullPath = true; }
    void setSuppliedParentPath(std::string path) { m_suppliedParentPath = std::move(path); m_hasParentPath = true; }
    // The catalogue's name bytes when the caller already has them (no copy).
    void setCatalogueName(std::string_view name) { m_catalogueName = name; m_hasCatalogueName = true; }

    const FileRecord &record() const { return m_record; }
    uint32_t id() const { return m_id; }
    PathResolver *resolver() const { return m_resolver; }

    std::string_view name();
    const std::string &fullPath();
    std::string parentPath() const;

private:
    const FileRecord &m_record;
    uint32_t m_id;
    PathResolver *m_resolver;
    std::string m_suppliedName;
    std::string m_suppliedFullPath;
    std::string m_suppliedParentPath;
    std::string m_builtFullPath;
    std::string_view m_catalogueName;
    bool m_hasCatalogueName = false;
    bool m_hasFullPath = false;
    bool m_hasParentPath = false;
    bool m_fullPathBuilt = false;
};

} // namespace seek
