/*
 * Copies a query tree into one whose terms are prepared once, then tests candidates by walking
 * that copy. Construction also notes whether a term reads the name; evaluation leaves the tree
 * unchanged and passes the candidate down to each term test.
 */
#include "search/engine/PreparedQuery.h"

#include "search/engine/MatchCandidate.h"

namespace seek {

PreparedQuery::PreparedQuery(const QueryNode &root, const MatchContext &context)
{
    // Built here, not in the initialiser list: m_needsName is declared after
    // m_root and would be reset by its own initialiser.
    bool needsName = false;
    m_root = build(root, context, needsName);
    m_needsName = needsName;
}

PreparedQuery::Node PreparedQuery::build(const QueryNode &node, const MatchContext &context, bool &needsName)
{
    Node out;
    out.kind = node.kind;
    if (node.kind == Term) {
        out.term = PreparedTerm(node, context);
        // The flag is set and never cleared, so one name term at any depth is enough.
        switch (node.termType) {
        case NameWildcard:
        case NameContains:
        case ExtensionEquals:
        case RegexName: needsName = true; break;
        default: break;
        }
    }
    out.children.reserve(node.children.size());
    for (const QueryNode &child : node.children)
        out.children.push_back(build(child, context, needsName));
    return out;
}

bool PreparedQuery::evaluate(const Node &node, MatchCandidate &candidate)
{
    switch (node.kind) {
    case Term: return testTerm(node.term, candidate);
    case And:
        // Stops at the first child that fails. Without children an And holds, while an Or does
        // not.
        for (const Node &child : node.children) {
            if (!evaluate(child, candidate))
                return false;
        }
        return true;
    case Or:
        for (const Node &child : node.children) {
            if (evaluate(child, candidate))
                return true;
        }
        return false;
    // Negates the first child alone; without children it holds.
    case Not: return node.children.empty() || !evaluate(node.children.front(), candidate);
    default: return true;
    }
}

} // namespace seek
