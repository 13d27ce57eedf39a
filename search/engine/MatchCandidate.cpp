/*
 * Answers for a record's name and paths from strings the caller gave, or else through the
 * resolver; with neither, the answers are empty. Nothing is looked up until it is asked for; the
 * name and full path are then kept, while parentPath asks the resolver on each call. The record is
 * held by reference and the resolver by plain pointer, so both must outlive the candidate.
 */
#include "search/engine/MatchCandidate.h"

#include "search/engine/Database.h"
#include "search/engine/PathResolver.h"

namespace seek {

MatchCandidate::MatchCandidate(const FileRecord &record, uint32_t id, PathResolver *resolver)
    : m_record(record)
    , m_id(id)
    , m_resolver(resolver)
{}

MatchCandidate::Supplied &MatchCandidate::supplied()
{
    if (!m_supplied)
        m_supplied.reset(new Supplied);
    return *m_supplied;
}

void MatchCandidate::setSuppliedFullPath(std::string path)
{
    supplied().fullPath = std::move(path);
    m_supplied->hasFullPath = true;
}

void MatchCandidate::setSuppliedParentPath(std::string path)
{
    supplied().parentPath = std::move(path);
    m_supplied->hasParentPath = true;
}

std::string_view MatchCandidate::name()
{
    // An empty supplied name counts as none, whereas a supplied empty path is used, because the
    // paths have flags.
    if (m_supplied && !m_supplied->name.empty())
        return m_supplied->name;
    if (!m_hasCatalogueName) {
        // Set before the lookup, so that a failed one is not repeated.
        m_hasCatalogueName = true;
        if (m_resolver && m_resolver->catalogue()) {
            const auto n = m_resolver->catalogue()->recordName(m_record);
            if (n.first)
                m_catalogueName = std::string_view(n.first, n.second);
        }
    }
    return m_catalogueName;
}

const std::string &MatchCandidate::fullPath()
{
    if (m_supplied && m_supplied->hasFullPath)
        return m_supplied->fullPath;
    if (!m_fullPathBuilt) {
        m_fullPathBuilt = true;
        if (m_resolver)
            m_builtFullPath = m_resolver->fullPath(m_id);
    }
    return m_builtFullPath;
}

std::string MatchCandidate::parentPath() const
{
    if (m_supplied && m_supplied->hasParentPath)
        return m_supplied->parentPath;
    if (m_resolver)
        return std::string(m_resolver->parentPath(m_record.parent));
    return std::string();
}

} // namespace seek
