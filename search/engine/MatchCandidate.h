#pragma once

// One record under test. The engine makes one per candidate with a resolver
// and nothing supplied; the result model supplies the name and paths itself
// and passes no resolver. The full path is built at most once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "search/engine/CatalogueTypes.h"

namespace seek {

class PathResolver;

class MatchCandidate
{
public:
    MatchCandidate(const FileRecord &record, uint32_t id, PathResolver *resolver = nullptr);

    void setSuppliedName(std::string name) { supplied().name = std::move(name); }
    void setSuppliedFullPath(std::string path);
    void setSuppliedParentPath(std::string path);
    // The catalogue's name bytes when the caller already has them (no copy).
    void setCatalogueName(std::string_view name)
    {
        m_catalogueName = name;
        m_hasCatalogueName = true;
    }

    const FileRecord &record() const { return m_record; }
    uint32_t id() const { return m_id; }
    PathResolver *resolver() const { return m_resolver; }

    std::string_view name();
    const std::string &fullPath();
    std::string parentPath() const;

private:
    // Strings given by the caller; absent for the engine's millions of
    // candidates, so that making one costs next to nothing.
    struct Supplied
    {
        std::string name;
        std::string fullPath;
        std::string parentPath;
        bool hasFullPath = false;
        bool hasParentPath = false;
    };
    Supplied &supplied();

    const FileRecord &m_record;
    uint32_t m_id;
    PathResolver *m_resolver;
    std::unique_ptr<Supplied> m_supplied;
    std::string m_builtFullPath;
    std::string_view m_catalogueName;
    bool m_hasCatalogueName = false;
    bool m_fullPathBuilt = false;
};

} // namespace seek
