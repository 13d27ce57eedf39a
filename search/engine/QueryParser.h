#pragma once

// Reader of the search query language. Blanks mean AND, "|" binds tighter
// than blanks, "!" negates the next primary, "<" and ">" group a sequence,
// double quotes keep blanks and switch modifiers off; the modifiers are
// "regex:", "ext:"/"extension:", "file:", "folder:" and "path:". The parser
// never fails: text that does not parse gives a single MatchNone term.

#include <string>

#include "search/engine/QueryNode.h"

namespace seek {

class QueryParser
{
public:
    // Nesting of "!" and "<" below this depth is refused.
    static constexpr int MaxDepth = 32;

    explicit QueryParser(const std::string &text);

    QueryNode parse();

    // Builds the node(s) for one term, as typed (modifiers, path detection,
    // wildcards). Public so that callers can classify a single term.
    static QueryNode classifyTerm(std::string text, bool quoted);

private:
    QueryNode parseSequence(int depth);
    QueryNode parseOrGroup(int depth);
    QueryNode parsePrimary(int depth);
    QueryNode parseTerm();
    void skipBlanks();
    bool atEnd() const { return m_pos >= m_text.size(); }

    const std::string &m_text;
    size_t m_pos = 0;
    bool m_valid = true;
};

QueryNode parseQuery(const std::string &text);

} // namespace seek
