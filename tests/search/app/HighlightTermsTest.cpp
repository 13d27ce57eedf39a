/*
 * Checks which characters of a name or path are marked for a query. The query is parsed, its terms
 * are collected into a HighlightTerms, and the ranges returned for a text are compared with pairs
 * of start and exclusive end. Merging of ranges and splitting of wildcard patterns are also tested
 * directly.
 */
#include <gtest/gtest.h>

#include "search/app/HighlightTerms.h"
#include "search/engine/QueryParser.h"

namespace {

HighlightTerms termsOf(const char *query)
{
    HighlightTerms terms;
    terms.collect(seek::parseQuery(query));
    return terms;
}

HighlightRanges ranges(std::initializer_list<std::pair<int, int>> list)
{
    HighlightRanges out;
    for (const auto &r : list)
        out.append({r.first, r.second});
    return out;
}

} // namespace

TEST(HighlightTerms, RangesOfNamesAndPaths)
{
    const struct
    {
        const char *query;
        const char *text;
        bool isPath;
        // Offsets count QString characters, not UTF-8 bytes: the two-character Chinese query is
        // found at 2 to 4. A wildcard term marks each literal piece wherever it occurs, so rep*rt
        // marks "Rep" once and "rt" twice in Report.rtf.
        HighlightRanges expected;
    } cases[] = {
        {"rep*rt", "Report.rtf", false, ranges({{0, 3}, {4, 6}, {7, 9}})},
        {"ext:txt", "a.txt", false, ranges({{2, 5}})},
        {"ext:txt", "a.txt.bak", false, ranges({})},
        {"ext:txt", "txt", false, ranges({})},
        {"!report", "report.doc", false, ranges({})},
        {"report !report", "report.doc", false, ranges({{0, 6}})},
        {"regex:x*", "abc", false, ranges({})},
        {"regex:(", "abc", false, ranges({})},
        {"regex:b.", "abcbd", false, ranges({{1, 5}})},
        {"aa", "aaaa", false, ranges({{0, 4}})},
        {"abc | bcd", "abcd", false, ranges({{0, 4}})},
        {"\xE6\x8A\xA5\xE5\x91\x8A", "\xE5\xB9\xB4\xE5\xBA\xA6\xE6\x8A\xA5\xE5\x91\x8A.doc", false,
         ranges({{2, 4}})},
        {"report", "/home/report/x", true, ranges({})}, // a name term marks names only
        {"path:home", "/HOME/report", true, ranges({{1, 5}})},
    };
    for (const auto &k : cases) {
        const HighlightTerms terms = termsOf(k.query);
        EXPECT_EQ(terms.highlightRanges(QString::fromUtf8(k.text), k.isPath), k.expected)
            << k.query << " in " << k.text;
    }
    // Excluded terms leave nothing to mark, so a query made only of them counts as empty.
    EXPECT_TRUE(termsOf("!a !b").isEmpty());
    EXPECT_TRUE(termsOf("").isEmpty());
}

TEST(HighlightTerms, MergesTouchingAndOverlappingRanges)
{
    // The input need not be sorted, and ranges that merely share the border 3 become one.
    EXPECT_EQ(HighlightTerms::mergeRanges(ranges({{3, 5}, {0, 3}})), ranges({{0, 5}}));
    EXPECT_EQ(HighlightTerms::mergeRanges(ranges({{6, 9}, {0, 4}, {2, 5}})), ranges({{0, 5}, {6, 9}}));
    EXPECT_EQ(HighlightTerms::mergeRanges(ranges({})), ranges({}));
    EXPECT_EQ(HighlightTerms::literalPieces(QStringLiteral("*a?bc**d*")), (QStringList{"a", "bc", "d"}));
}
