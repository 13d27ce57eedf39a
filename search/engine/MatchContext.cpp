/*
 * Walks the query tree once in the constructor and stores compiled expressions and split folder
 * lists under the term's text, so that matching only has to look them up.
 */
#include "search/engine/MatchContext.h"

#include "search/engine/RegexLiteral.h"
#include "search/engine/TextMatch.h"

namespace seek {

MatchContext::MatchContext(const QueryNode &query)
    : m_query(query)
{
    collect(m_query);
}

void MatchContext::collect(const QueryNode &node)
{
    if (node.kind == Term) {
        // A pattern shared by several terms, for names or paths, is compiled once.
        if ((node.termType == RegexName || node.termType == RegexPath) && !m_regexes.count(node.text)) {
            CompiledRegex compiled{RegexMatcher(node.text), false, {}};
            // An invalid pattern is stored as well, so regex() returns an entry with valid false
            // for it, not null.
            compiled.valid = compiled.matcher.isValid();
            if (compiled.valid)
                compiled.literals = requiredRegexLiterals(node.text);
            m_regexes.emplace(node.text, std::move(compiled));
        } else if (node.termType == UnderFolders && !m_folderLists.count(node.text)) {
            m_folderLists.emplace(node.text, splitRootList(node.text));
        }
    }
    for (const QueryNode &child : node.children)
        collect(child);
}

const MatchContext::CompiledRegex *MatchContext::regex(const std::string &pattern) const
{
    const auto it = m_regexes.find(pattern);
    return it == m_regexes.end() ? nullptr : &it->second;
}

bool MatchContext::regexesShareable() const
{
    // Invalid patterns are passed over, and a query without patterns gives true.
    for (const auto &entry : m_regexes) {
        if (entry.second.valid && !entry.second.matcher.usesUtf8Jit())
            return false;
    }
    return true;
}

const std::vector<std::string> &MatchContext::folderList(const std::string &text) const
{
    const auto it = m_folderLists.find(text);
    return it == m_folderLists.end() ? m_noFolders : it->second;
}

} // namespace seek
