/*
 * Builds, compares and prints the nodes of a query tree. makeTerm settles once, while the tree is
 * built, whether a contains-text has case at all, and makeGroup avoids groups with a single child.
 * Comparison and printing both descend through the children.
 */
#include "search/engine/QueryNode.h"

#include <QString>

namespace seek {

bool hasNoCaseDistinction(const std::string &text)
{
    bool high = false;
    for (unsigned char c : text) {
        if (c >= 0x80) {
            high = true;
            break;
        }
    }
    // Plain ASCII is answered here without a Qt conversion, and the answer is false even for text
    // without letters such as 123.
    if (!high)
        return false;
    const QString s = QString::fromUtf8(text.data(), int(text.size()));
    return s.toUpper() == s.toLower();
}

QueryNode QueryNode::makeTerm(uint8_t type, std::string text)
{
    QueryNode node;
    node.kind = Term;
    node.termType = type;
    node.text = std::move(text);
    if (type == NameContains || type == PathContains)
        node.caseless = hasNoCaseDistinction(node.text);
    return node;
}

QueryNode QueryNode::makeGroup(int32_t kind, std::vector<QueryNode> nodes)
{
    // The single node is returned whatever kind was asked for, so a Not cannot be made here; the
    // parser fills that node in itself.
    if (nodes.size() == 1)
        return std::move(nodes.front());
    QueryNode node;
    node.kind = kind;
    node.children = std::move(nodes);
    return node;
}

bool QueryNode::operator==(const QueryNode &other) const
{
    return kind == other.kind && termType == other.termType && text == other.text && value == other.value
           && caseless == other.caseless && children == other.children;
}

std::string QueryNode::debugString() const
{
    // Indexed by the TermType value, so the order must follow that enum; a value past the end
    // prints as Term?.
    static const char *const termNames[] = {"All",      "None",       "Wild",    "Contains",  "PathContains",
                                            "PathWild", "ParentWild", "Ext",     "SizeGt",    "SizeLt",
                                            "SizeEq",   "MtimeGe",    "MtimeLe", "CtimeGe",   "CtimeLe",
                                            "Files",    "Folders",    "Regex",   "RegexPath", "Under"};
    switch (kind) {
    case Term: {
        std::string s = termType < sizeof(termNames) / sizeof(termNames[0]) ? termNames[termType] : "Term?";
        // The size and time terms print text too, not value, so two that differ just in their
        // number look alike.
        if (termType != MatchAll && termType != MatchNone && termType != FilesOnly && termType != FoldersOnly)
            s += "\"" + text + "\"";
        return s;
    }
    case And:
    case Or:
    case Not: {
        std::string s = kind == And ? "And(" : kind == Or ? "Or(" : "Not(";
        for (size_t i = 0; i < children.size(); ++i) {
            if (i)
                s += ",";
            s += children[i].debugString();
        }
        return s + ")";
    }
    default: return "?";
    }
}

} // namespace seek
