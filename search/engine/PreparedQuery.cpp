#include "search/engine/PreparedQuery.h"

#include "search/engine/MatchCandidate.h"

namespace seek {

PreparedQuery::PreparedQuery(const QueryNode &root, const MatchContext &context)
    : m_root(build(root, context))
{
}

PreparedQuery::Node PreparedQuery::build(const QueryNode &node, const MatchContext &context)
{
    Node out;
    out.kind = node.kind;
    if (node.kind == Term)
        out.term = PreparedTerm(node, context);
    out.children.reserve(node.children.size());
    for (const QueryNode &child : node.children)
        out.children.push_back(build(child, context));
    return out;
}

bool PreparedQuery::evaluate(const Node &node, MatchCandidate &candidate)
{
    switch (node.kind) {
    case Term:
        return testTerm(node.term, candidate);
    case And:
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
    case Not:
        return node.children.empty() || !evaluate(node.children.front(), candidate);
    default:
        return true;
    }
}

} // namespace seek
