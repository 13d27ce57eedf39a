#pragma once

// A query tree with everything a term test needs worked out once: folded
// needles, the compiled expression and folder list of each term. The scan
// threads evaluate candidates against it; the result is exactly that of
// QueryNode::matches with the same context.

#include <string>
#include <string_view>
#include <vector>

#include "search/engine/MatchContext.h"
#include "search/engine/QueryNode.h"

namespace seek {

class MatchCandidate;

struct PreparedTerm
{
    const QueryNode *node = nullptr;
    bool starWrapped = false; // NameWildcard "*X*": a substring test of X
    bool asciiNeedle = false; // the needle is ASCII: compare folded bytes
    std::string needle;       // text, or X of "*X*"
    std::string folded;       // needle with A-Z folded, for ASCII needles
    const MatchContext::CompiledRegex *regex = nullptr;
    const std::vector<std::string> *folders = nullptr;

    PreparedTerm() = default;
    PreparedTerm(const QueryNode &term, const MatchContext &context);
};

// The test of one term, shared by both evaluators.
bool testTerm(const PreparedTerm &term, MatchCandidate &candidate);

class PreparedQuery
{
public:
    // `context` must outlive this object.
    PreparedQuery(const QueryNode &root, const MatchContext &context);

    bool matches(MatchCandidate &candidate) const { return evaluate(m_root, candidate); }
    // Some term reads the record's name (path terms build paths instead).
    bool needsName() const { return m_needsName; }

private:
    struct Node
    {
        int32_t kind = Term;
        PreparedTerm term;
        std::vector<Node> children;
    };

    static Node build(const QueryNode &node, const MatchContext &context, bool &needsName);
    static bool evaluate(const Node &node, MatchCandidate &candidate);

    Node m_root;
    bool m_needsName = false;
};

} // namespace seek
