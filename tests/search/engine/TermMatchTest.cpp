/*
 * Checks how a parsed query, or a term built by hand, decides on one file record. Most cases build
 * a query tree, make a MatchContext from it, wrap a record in a MatchCandidate and ask
 * QueryNode::matches for the verdict. The candidate gets its name and path either as supplied
 * strings or through a PathResolver over a small catalogue. Two further tests look at what is
 * worked out from a query before matching: the literals a regex requires, and whether names have
 * to be read at all.
 */
#include <string>

#include <gtest/gtest.h>

#include "SearchTestCatalogue.h"
#include "search/engine/MatchCandidate.h"
#include "search/engine/MatchContext.h"
#include "search/engine/PathResolver.h"
#include "search/engine/PreparedQuery.h"
#include "search/engine/QueryParser.h"
#include "search/engine/RegexLiteral.h"

using namespace seek;

namespace {

// Runs a query through the real parser against a record that exists in no catalogue. Name and full
// path are both supplied, so no resolver is needed; the path is "/home/user/" plus the name, which
// is what the path cases in the table rely on.
bool nameMatches(const std::string &query, const std::string &name, bool folder = false)
{
    const QueryNode root = parseQuery(query);
    const MatchContext context(root);
    FileRecord rec;
    rec.flags = folder ? RecordDirectory : 0;
    MatchCandidate candidate(rec, 0);
    candidate.setSuppliedName(name);
    candidate.setSuppliedFullPath("/home/user/" + name);
    return QueryNode::matches(root, candidate, context);
}

// Builds a single term without the parser, so a test can choose type, text and value directly.
// Numeric types are compared by the value, path types by the text.
QueryNode term(uint8_t type, const std::string &text, uint64_t value = 0)
{
    QueryNode n = QueryNode::makeTerm(type, text);
    n.value = value;
    return n;
}

} // namespace

TEST(TermMatch, NameTermsOnSuppliedNames)
{
    // Edge cases worth keeping: an invalid regex matches nothing, while an empty one matches
    // everything. An empty "ext:" accepts names without an extension, including one that ends in a
    // dot, and "ext:jpg" rejects a file called just "jpg" because it has no dot. A space means
    // that both sides must hold. "yz" satisfies "x|y z" whichever operator binds more tightly.
    const struct
    {
        const char *query, *name;
        bool match;
    } cases[] = {
        {"*.txt", "a.TXT", true},
        {"*.txt", ".txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*abc*", "xABCx", true},
        {"*a*b*", "xaxbx", true},
        {"\xC3\x84", "\xC3\xA4", true},                                     // Ä finds ä
        {"\xE6\x96\x87\xE4\xBB\xB6", "\xE6\x96\x87\xE4\xBB\xB6.doc", true}, // 文件, by bytes
        {"ext:jpg", "A.JPG", true},
        {"ext:jpg", "a.jpeg", false},
        {"ext:jpg", "jpg", false},
        {"ext:", "Makefile", true},
        {"ext:", "name.", true},
        {"ext:", "a.b", false},
        {"regex:(", "abc", false},
        {"regex:^ab", "ABc", true},
        {"regex:", "anything", true},
        {"regex:^re.*\\.pdf$", "my report.pdf", false},
        {"regex:^re.*\\.pdf$", "Report.PDF", true},
        {"regex:^re.*\\.pdf$", "review.pdf", true},
        {"regex:a+b", "xAAB", true},
        {"regex:k", "\xE2\x84\xAA", false},           // KELVIN SIGN is not k, as for every term
        {"regex:\xE2\x84\xAA", "\xE2\x84\xAA", true}, // but itself
        {"regex:run\\.sh$", "run.\xC5\xBFh", false},  // nor LONG S s
        {"regex:\\x{212A}ey", "key.txt", false},      // nor when written as an escape
        {"regex:^\\N{U+212A}", "key.txt", false},
        {"regex:\\x{17F}h$", "run.sh", false},
        {"regex:\\x{F8F0}",
         "\xE2\x84\xAA"
         "ey.txt",
         false},
        {"regex:\\x{F8F0}", "\xEF\xA3\xB0.txt", true},
        {"regex:^\\p{Lu}",
         "\xE2\x84\xAA"
         "ey.txt",
         true},
        {"regex:[\\x{2000}-\\x{3000}]", "key.txt", false},
        {"regex:\xC3\xA4", "\xC3\x84", true},     // other letters outside ASCII keep their case partners
        {"regex:pdf$", "\xE6\x96\x87.PDF", true}, // literal found in a UTF-8 name
        {"regex:pdf$", "\xE6\x96\x87.doc", false},
        {"a !b", "ac", true},
        {"a !b", "ab", false},
        {"x|y z", "yz", true},
        {"path:user", "f", true},
        {"/home/*/f", "f", true},
        {"file:", "f", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nameMatches(c.query, c.name), c.match) << c.query << " on " << c.name;
    // The same name "d" is used for both checks, so nothing but the directory flag decides.
    EXPECT_FALSE(nameMatches("file:", "d", true));
    EXPECT_TRUE(nameMatches("folder:", "d", true));
}

// Uses a real catalogue, because the path terms need a resolver to turn a record id into a path.
// The file is /home/Users/a.txt with size 100 and time 0; the other file has size 5 and both times
// 1000.
TEST(TermMatch, NumericAndFolderTerms)
{
    Database cat;
    const uint32_t root = querytest::addMountedRoot(cat);
    const uint32_t home = querytest::addDir(cat, root, "home");
    const uint32_t users = querytest::addDir(cat, home, "Users");
    // The name starts with "Users", so a plain prefix comparison would wrongly count its files as
    // lying under /home/Users.
    const uint32_t other = querytest::addDir(cat, home, "UsersX");
    const uint32_t file = querytest::addRec(cat, users, "a.txt", false, 100, 0);
    const uint32_t dir = querytest::addRec(cat, home, "Users", true);
    const uint32_t elsewhere = querytest::addRec(cat, other, "b.txt", false, 5, 1000, 1000);

    PathResolver resolver(&cat);
    EXPECT_EQ(resolver.fullPath(file), "/home/Users/a.txt");
    EXPECT_EQ(resolver.parentPath(root), "/");
    // An id past the end of the records gives an empty path.
    EXPECT_EQ(resolver.fullPath(99), "");

    // Each call builds its own context and candidate, so nothing carries over from one check to
    // the next. With withResolver false the candidate has no way to obtain a path.
    auto holds = [&](const QueryNode &q, uint32_t id, bool withResolver = true) {
        const FileRecord &rec = cat.records[id];
        const MatchContext context(q);
        MatchCandidate c(rec, id, withResolver ? &resolver : nullptr);
        return QueryNode::matches(q, c, context);
    };
    EXPECT_TRUE(holds(term(SizeGreater, "", 99), file));
    EXPECT_FALSE(holds(term(SizeGreater, "", 0), dir)); // folders never
    EXPECT_TRUE(holds(term(SizeLess, "", 6), elsewhere));
    EXPECT_TRUE(holds(term(SizeEquals, "", 100), file));
    // A time of 0 stands for unknown and fails "at most", although 0 is below 5000. "At least 0"
    // below still accepts the same record.
    EXPECT_FALSE(holds(term(ModifiedAtMost, "", 5000), file)); // unknown time
    EXPECT_TRUE(holds(term(ModifiedAtMost, "", 5000), elsewhere));
    EXPECT_TRUE(holds(term(ModifiedAtLeast, "", 0), file));
    EXPECT_TRUE(holds(term(CreatedAtLeast, "", 1000), elsewhere));
    // The pattern is held against the path of the parent folder, /home/Users, and ignores case.
    EXPECT_TRUE(holds(term(ParentWildcard, "/home/use*"), file));
    EXPECT_TRUE(holds(term(RegexPath, "users/A\\."), file));
    // One fitting root in the list is enough; the space after the semicolon does not count.
    EXPECT_TRUE(holds(term(UnderFolders, "/home/users; /nowhere"), file));
    EXPECT_TRUE(holds(term(UnderFolders, "/home/Users"), dir)); // the root folder itself
    EXPECT_FALSE(holds(term(UnderFolders, "/home/Users"), elsewhere));
    // An empty list of folders accepts a file whose path can be found. Without a resolver the same
    // term fails, so the missing path decides before the empty list does.
    EXPECT_TRUE(holds(term(UnderFolders, ""), file));
    EXPECT_FALSE(holds(term(UnderFolders, ""), file, false));
    EXPECT_TRUE(holds(term(UnderFolders, "/home/Users"), file, false) == false); // no path supplied

    // Odd nodes have fixed answers: an unknown kind accepts the record, an Or without children has
    // no alternative that could hold, and a Not without children has nothing to deny.
    QueryNode unknown;
    unknown.kind = 42;
    EXPECT_TRUE(holds(unknown, file));
    QueryNode emptyOr;
    emptyOr.kind = Or;
    EXPECT_FALSE(holds(emptyOr, file));
    QueryNode emptyNot;
    emptyNot.kind = Not;
    EXPECT_TRUE(holds(emptyNot, file));
}

TEST(TermMatch, RequiredRegexLiteral)
{
    // The literal is a lowercased piece of text that every match must contain, or empty if none
    // can be named. Optional parts are cut out: "ab*cd" leaves "a" and "cd", and the longer one
    // wins. In "xy+z" the y occurs at least once, so "xy" stays together, but the run ends there.
    // Alternation, inline options and escapes such as \x, \c or \1 give up on the whole pattern.
    const struct
    {
        const char *pattern, *literal;
    } cases[] = {
        {"^report_\\d+\\.pdf$", "report_"},
        {"abc", "abc"},
        {"ab?c", "a"},
        {"ab*cd", "cd"},
        {"xy+z", "xy"},
        {"a{2}bc", "bc"},
        {"(abc)?de", "de"},
        {"[abc]de", "de"},
        {"a|bcd", ""},
        {"(?x) a b", ""},
        {"\\x{41}BC", ""},
        {"\\cAbc", ""},
        {"\\1abc", ""},
        {"Re\\.PDF", "re.pdf"},
        {"a+?bc", "bc"},
        {"\xE6\x96\x87"
         "ab",
         "ab"},
        {"[[:alpha:]]x", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(requiredRegexLiteral(c.pattern), c.literal) << c.pattern;
    // The plural form returns all pieces; the longer ".pdf" comes before "re" although the pattern
    // has them the other way round.
    EXPECT_EQ(requiredRegexLiterals("^re.*\\d+\\.pdf$"), (std::vector<std::string>{".pdf", "re"}));
}

TEST(TermMatch, PreparedQueryKnowsWhetherItReadsNames)
{
    // Type, path and match-all queries can be decided without the name. A negated name term still
    // needs it, as "file: !x" shows.
    const struct
    {
        const char *query;
        bool needsName;
    } cases[] = {
        {"abc", true}, {"*.txt", true},  {"ext:jpg", true},    {"regex:a", true}, {"file: !x", true},
        {"*", false},  {"file:", false}, {"path:docs", false}, {"/a/b*", false},
    };
    for (const auto &c : cases) {
        const QueryNode root = parseQuery(c.query);
        const MatchContext context(root);
        EXPECT_EQ(PreparedQuery(root, context).needsName(), c.needsName) << c.query;
    }
}

// Every comparison at its edges: one below, at and one above the value.
TEST(TermMatch, SizeAndTimeComparisonsAtTheirEdges)
{
    const struct
    {
        uint8_t type;
        bool below, at, above; // value - 1, value, value + 1
    } cases[] = {
        {SizeGreater, false, false, true}, // "size greater than 100": not 100 itself
        {SizeLess, true, false, false},       {SizeEquals, false, true, false},
        {ModifiedAtLeast, false, true, true}, {ModifiedAtMost, true, true, false},
        {CreatedAtLeast, false, true, true},  {CreatedAtMost, true, true, false},
    };
    // The loop below gives the record 99, 100 and 101 in turn, matching the below, at and above
    // columns.
    const uint64_t value = 100;
    for (const auto &c : cases) {
        const QueryNode query = term(c.type, "", value);
        const MatchContext context(query);
        const bool expected[] = {c.below, c.at, c.above};
        for (int k = 0; k < 3; ++k) {
            FileRecord rec;
            rec.size = value - 1 + uint64_t(k);
            // Both times get the same number, so one record serves the modified and the created
            // terms.
            rec.mtime = rec.ctime = uint32_t(value - 1 + uint64_t(k));
            // Neither name nor resolver is given: these terms read just the numbers in the record.
            MatchCandidate candidate(rec, 0);
            EXPECT_EQ(QueryNode::matches(query, candidate, context), expected[k])
                << "term " << int(c.type) << " on " << value - 1 + uint64_t(k);
        }
    }
}
