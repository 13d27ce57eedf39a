#pragma once

// One node of a parsed query: a term, or an AND / OR / NOT over child nodes.
// Trees are plain values (they own their children) and are made by
// seek::parseQuery; evaluation against one record is QueryNode::matches.

#include <cstdint>
#include <string>
#include <vector>

namespace seek {

class MatchCandidate;
class MatchContext;

enum NodeKind : int32_t {
    Term = 0,
    And = 1,
    Or = 2,
    Not = 3,
};

// What a Term node tests. The parser makes MatchAll, MatchNone, the name and
// path terms, ExtensionEquals, FilesOnly, FoldersOnly and RegexName; the
// others are evaluated all the same for trees built by other code.
enum TermType : uint8_t {
    MatchAll = 0,
    MatchNone = 1,
    NameWildcard = 2,
    NameContains = 3,
    PathContains = 4,
    PathWildcard = 5,
    ParentWildcard = 6,
    ExtensionEquals = 7,
    SizeGreater = 8,
    SizeLess = 9,
    SizeEquals = 10,
    ModifiedAtLeast = 11,
    ModifiedAtMost = 12,
    CreatedAtLeast = 13,
    CreatedAtMost = 14,
    FilesOnly = 15,
    FoldersOnly = 16,
    RegexName = 17,
    RegexPath = 18,
    UnderFolders = 19,
};

class QueryNode
{
public:
    int32_t kind = Term;
    uint8_t termType = MatchAll;
    std::string text;      // UTF-8 operand: pattern, needle, extension or expression
    uint64_t value = 0;    // numeric operand of the size and time terms
    bool caseless = false; // contains-text without case distinction: compare bytes directly
    std::vector<QueryNode> children;

    static QueryNode makeTerm(uint8_t type, std::string text = std::string());
    // A list of one node gives that node; a longer (or empty) list a group of `kind`.
    static QueryNode makeGroup(int32_t kind, std::vector<QueryNode> nodes);

    // True when the record under test satisfies the tree rooted at `node`.
    static bool matches(const QueryNode &node, MatchCandidate &candidate, const MatchContext &context);

    // Structural equality, used to compare parsed trees.
    bool operator==(const QueryNode &other) const;
    bool operator!=(const QueryNode &other) const { return !(*this == other); }

    // Compact readable form such as And(Or(Contains"a",Contains"b"),Contains"c").
    std::string debugString() const;
};

// True when the text has a byte of 0x80 or above and Qt's upper-case form of
// the text equals its lower-case form.
bool hasNoCaseDistinction(const std::string &text);

} // namespace seek
