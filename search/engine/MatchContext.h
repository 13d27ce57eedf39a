#pragma once

// Per-query match state: a copy of the query with every regular expression
// compiled once and every folder list split once. Read-only after
// construction, so all scan threads of one search share it.

#include <map>
#include <string>
#include <vector>

#include <QRegularExpression>

#include "search/engine/QueryNode.h"

namespace seek {

class MatchContext
{
public:
    struct CompiledRegex
    {
        QRegularExpression expression;  // case-insensitive; may be invalid (matches nothing)
        bool valid = false;
        std::vector<std::string> literals;  // ASCII runs every match contains (folded)
        // The literals may also rule out non-ASCII subjects: they hold no
        // letter whose case partner lies outside ASCII (k: KELVIN SIGN, s: LONG S).
        bool literalsForAll = false;
    };

    explicit MatchContext(const QueryNode &query);

    const QueryNode &query() const { return m_query; }
    // Null for a pattern that is not part of the query.
    const CompiledRegex *regex(const std::string &pattern) const;
    const std::vector<std::string> &folderList(const std::string &text) const;
    bool hasRegex() const { return !m_regexes.empty(); }

private:
    void collect(const QueryNode &node);

    QueryNode m_query;
    std::map<std::string, CompiledRegex> m_regexes;
    std::map<std::string, std::vector<std::string>> m_folderLists;
    std::vector<std::string> m_noFolders;
};

} // namespace seek
