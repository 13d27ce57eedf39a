#pragma once

// Per-query match state: a copy of the query with every regular expression
// compiled once and every folder list split once. Read-only after
// construction, so all scan threads of one search share it.

#include <map>
#include <string>
#include <vector>

#include <QString>

#include "search/engine/QueryNode.h"
#include "search/engine/RegexMatcher.h"

namespace seek {

class MatchContext
{
public:
    struct CompiledRegex
    {
        // Case-insensitive, under the engine's case rule; may be invalid
        // (matches nothing).
        RegexMatcher matcher;
        bool valid = false;
        std::vector<std::string> literals; // ASCII runs every match contains (folded)
    };

    explicit MatchContext(const QueryNode &query);

    const QueryNode &query() const { return m_query; }
    // Null for a pattern that is not part of the query.
    const CompiledRegex *regex(const std::string &pattern) const;
    const std::vector<std::string> &folderList(const std::string &text) const;
    bool hasRegex() const { return !m_regexes.empty(); }
    // Every expression matches through PCRE2's JIT, which scan threads can
    // share; QRegularExpression serialises matching on an internal lock.
    bool regexesShareable() const;

private:
    void collect(const QueryNode &node);

    QueryNode m_query;
    std::map<std::string, CompiledRegex> m_regexes;
    std::map<std::string, std::vector<std::string>> m_folderLists;
    std::vector<std::string> m_noFolders;
};

} // namespace seek
