/*
 * Feeds query strings to parseQuery and compares the resulting tree, mostly through its
 * debugString text, with hand-written expectations. A table covers operators, prefixes, quoting
 * and blanks; further tests cover the full-width asterisk, the caseless flag on the root node and
 * the nesting limit. A rejected query shows as a tree reading "None", an unrestricted one as
 * "All". The last test sends seeded random bytes and very deep input, where finishing with a valid
 * node kind is the main requirement.
 */
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "search/engine/QueryParser.h"

using seek::parseQuery;

namespace {

struct ParseCase
{
    const char *query;
    const char *tree;
};

// UTF-8 bytes of U+FF0A. As a std::string it can be joined to literals with +.
const std::string kFullWidthStar = "\xEF\xBC\x8A";

// Repeats only the opening text and adds no closers: nested("<", 2, "a") gives "<<a". With n at 0
// the result is inner alone.
std::string nested(const std::string &open, int n, const std::string &inner)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += open;
    return s + inner;
}

} // namespace

TEST(QueryParser, ParsesToExpectedTrees)
{
    // The rows fix precedence too: "a|b c" puts the Or inside the And, so "|" binds tighter than a
    // blank. An unclosed "<" is accepted, while a stray ">" or a missing operand turns the whole
    // query into None.
    const ParseCase cases[] = {
        {"abc", "Contains\"abc\""},
        {"abc def", "And(Contains\"abc\",Contains\"def\")"},
        {"a|b c", "And(Or(Contains\"a\",Contains\"b\"),Contains\"c\")"},
        {"a | b", "Or(Contains\"a\",Contains\"b\")"},
        {"!abc", "Not(Contains\"abc\")"},
        {"! abc", "Not(Contains\"abc\")"},
        {"!!a", "Not(Not(Contains\"a\"))"},
        {"<a|b> c", "And(Or(Contains\"a\",Contains\"b\"),Contains\"c\")"},
        {"<a b", "And(Contains\"a\",Contains\"b\")"},
        {"<>", "All"},
        {"a >", "None"},
        {"> a", "None"},
        {"|a", "None"},
        {"a|", "None"},
        {"a | | b", "None"},
        {"!", "None"},
        {"ext:jpg;png", "Or(Ext\"jpg\",Ext\"png\")"},
        {"ext:.jpg", "Ext\"jpg\""},
        {"EXTENSION:jpg", "Ext\"jpg\""},
        {"ext:", "Ext\"\""},
        {"ext:jpg;", "Or(Ext\"jpg\",Ext\"\")"},
        {"file:", "Files"},
        {"file:*.txt", "And(Files,Wild\"*.txt\")"},
        {"folder:ext:jpg", "And(Folders,Contains\"ext:jpg\")"},
        {"regex:^a.*z$", "Regex\"^a.*z$\""},
        {"regex:", "Regex\"\""},
        {"regex:a:b", "Regex\"a:b\""},
        {"ReGeX:x", "Regex\"x\""},
        {"regex:(a|b)c", "Regex\"(a|b)c\""}, // "|" is the expression's own
        {"regex:a|b", "Regex\"a|b\""},
        {"regex:a | b", "Or(Regex\"a\",Contains\"b\")"}, // blanks still end the term
        {"x|regex:a|b", "Or(Contains\"x\",Regex\"a|b\")"},
        {"<regex:a|b> c", "And(Regex\"a|b\",Contains\"c\")"},
        {"\"regex:a\"|b", "Or(Contains\"regex:a\",Contains\"b\")"},
        {"\"regex:abc\"", "Contains\"regex:abc\""},
        {"\"a b\"", "Contains\"a b\""},
        {"ab\"c d\"e", "Contains\"abc de\""},
        {"ext\":jpg\"", "Ext\"jpg\""},
        {"\"a|b<c>\"", "Contains\"a|b<c>\""},
        {"a!b", "Contains\"a!b\""},
        {"\"abc", "Contains\"abc\""},
        {"path:docs", "PathContains\"docs\""},
        {"path:", "All"},
        {"/home/x", "PathContains\"/home/x\""},
        {"docs/a*", "PathWild\"docs/a*\""},
        {"file:/tmp", "And(Files,PathContains\"/tmp\")"},
        {"a\\b", "Contains\"a\\b\""},
        {"a\\b*", "Wild\"a\\b*\""}, // a backslash is an ordinary name character here
        {"C:x", "Contains\"C:x\""},
        {"*", "All"},
        {"***", "All"},
        {"\"\"", "All"},
        {"\"*\"", "All"},
        {"?", "Wild\"?\""},
        {"a?c", "Wild\"a?c\""},
        {"   \t ", "All"},
        {"", "All"},
        {"\xE3\x80\x80", "Contains\"\xE3\x80\x80\""}, // U+3000 is no blank
        {"a\xE3\x80\x80"
         "b",
         "Contains\"a\xE3\x80\x80"
         "b\""},
    };
    for (const ParseCase &c : cases)
        EXPECT_EQ(parseQuery(c.query).debugString(), c.tree) << "query: " << c.query;
}

TEST(QueryParser, FullWidthAsteriskIsAWildcardOnlyInNameAndPathTerms)
{
    // The tree holds an ASCII "*", so the three-byte character has been replaced, not just
    // recognised.
    EXPECT_EQ(parseQuery("abc" + kFullWidthStar).debugString(), "Wild\"abc*\"");
    EXPECT_EQ(parseQuery(kFullWidthStar + kFullWidthStar).debugString(), "All");
    // Regex and extension terms must keep the original three bytes.
    EXPECT_EQ(parseQuery("regex:a" + kFullWidthStar).debugString(), "Regex\"a" + kFullWidthStar + "\"");
    EXPECT_EQ(parseQuery("ext:a" + kFullWidthStar).debugString(), "Ext\"a" + kFullWidthStar + "\"");
}

TEST(QueryParser, CaselessFlagForTextWithoutCase)
{
    // Here the flag is read from the root, so each query has to parse to a single term.
    const struct
    {
        std::string query;
        bool caseless;
    } cases[] = {
        {"abc", false},
        {"\xE6\x96\x87\xE4\xBB\xB6", true},   // 文件
        {"\xC3\x84", false},                  // Ä has a lower-case form
        {"/\xE6\x96\x87/\xE4\xBB\xB6", true}, // path term 文/件
        {"/tmp/\xE6\x96\x87", false},         // Latin letters have case
        {"\xE6\x96\x87*", false},             // wildcard terms never carry it
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseQuery(c.query).caseless, c.caseless) << c.query;
}

TEST(QueryParser, NestingDepthLimit)
{
    // The tree must stay alive in a local, because n below points into it.
    seek::QueryNode ok = parseQuery(nested("!", 31, "a"));
    int depth = 0;
    const seek::QueryNode *n = &ok;
    // Counts the Not nodes from the root down; "!!a" would give 2 and stop at the Contains node.
    // front() needs each Not to have a child.
    while (n->kind == seek::Not) {
        ++depth;
        n = &n->children.front();
    }
    EXPECT_EQ(depth, 31);
    EXPECT_EQ(n->debugString(), "Contains\"a\"");
    // One level more rejects the whole query; it isn't cut back to 31.
    EXPECT_EQ(parseQuery(nested("!", 32, "a")).debugString(), "None");

    // Groups leave no node of their own, so their depth can't be counted in the tree. The limit
    // shows only as Contains on one side and None on the other.
    EXPECT_EQ(parseQuery(nested("<", 31, "a")).debugString(), "Contains\"a\"");
    EXPECT_EQ(parseQuery(nested("<", 32, "a")).debugString(), "None");
    EXPECT_EQ(parseQuery(nested("<", 31, "a") + std::string(31, '>')).debugString(), "Contains\"a\"");
}

TEST(QueryParser, RandomInputNeverCrashes)
{
    // Bytes drawn mostly from the characters with a meaning of their own.
    const std::string alphabet = "ab*?|!<>\" :;./\\\xEF\xBC\x8A\xE6\x96\x87\x80\xFF\t";
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string q;
        const int len = int(rng() % 40);
        // About one byte in eight is arbitrary, NUL included. The others are picked from the
        // alphabet byte by byte, so multi-byte characters often arrive broken.
        for (int i = 0; i < len; ++i)
            q.push_back(rng() % 8 == 0 ? char(rng() % 256) : alphabet[rng() % alphabet.size()]);
        const seek::QueryNode root = parseQuery(q);
        // A numeric comparison: a kind whose value is above Not would fail here.
        EXPECT_LE(root.kind, seek::Not);
    }
    // Very deep input stays bounded.
    EXPECT_EQ(parseQuery(std::string(100000, '<')).debugString(), "None");
    EXPECT_EQ(parseQuery(std::string(100000, '!')).debugString(), "None");
}
