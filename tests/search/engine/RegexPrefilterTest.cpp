// The literal prefilter of regular expressions against the expressions
// themselves: a name the expression matches is never dropped by it.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RegexTestText.h"
#include "SearchTestCatalogue.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"
#include "search/engine/RegexLiteral.h"
#include "search/engine/TextMatch.h"

using namespace seek;
using namespace regextest;

namespace {

using Literals = std::vector<std::string>;

} // namespace

TEST(RegexPrefilter, CountedAndOptionalItemsRequireNoText)
{
    const struct
    {
        const char *pattern;
        Literals literals;
    } cases[] = {
        {"^IMG_[0-9]{8}_", {"img_", "_"}},
        {"^.{3}$", {}},
        {"_\\d{2}\\.", {"_", "."}},
        {"(ab){2}", {}},
        {"(ab){2,}c", {"c"}},
        {"[ab]{1,3}x", {"x"}},
        {"\\w{2}?ab", {"ab"}},
        {"a{2}bc", {"bc"}},
        {"ab{2}c", {"a", "c"}},
        {"x{,2}y", {}}, // not a count every engine knows: nothing after it is trusted
        {"x{a}y", {}},
        {"[0-9]{8", {}},
        {"a}b", {"a", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(requiredRegexLiterals(c.pattern), c.literals) << c.pattern;
}

TEST(RegexPrefilter, NeverDropsANameTheExpressionMatches)
{
    std::mt19937 rng(20240611);
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i)
        names.push_back(randomName(rng));

    // With the name order (names tested one by one) and without it (the
    // prefilter's text looked for in the name arenas).
    Database indexed, unindexed;
    for (Database *cat : {&indexed, &unindexed}) {
        const uint32_t root = querytest::addMountedRoot(*cat);
        for (const std::string &name : names)
            querytest::addRec(*cat, root, name);
    }
    ASSERT_TRUE(indexed.tryEnsureSearchIndex(true));

    int checkedPatterns = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string pattern = randomPattern(rng);
        const QRegularExpression re = engineExpression(pattern);
        if (!re.isValid())
            continue;
        ++checkedPatterns;
        const Literals literals = requiredRegexLiterals(pattern);
        // As the engine uses them: on every name.
        std::set<uint32_t> expected;
        for (uint32_t id = 0; id < names.size(); ++id) {
            if (!expressionMatches(re, names[id]))
                continue;
            expected.insert(id);
            for (const std::string &literal : literals)
                EXPECT_TRUE(containsFolded(names[id].data(), names[id].size(), literal))
                    << "\"" << pattern << "\" matches \"" << names[id] << "\" without \"" << literal << "\"";
        }
        // The same through the engine, whose plans use the prefilter.
        for (Database *cat : {&indexed, &unindexed}) {
            const SearchResult result = QueryEngine::execute(*cat, parseQuery("regex:" + pattern), {});
            EXPECT_EQ(std::set<uint32_t>(result.ids.begin(), result.ids.end()), expected)
                << pattern << (cat == &indexed ? " by name order" : " in the arenas");
        }
    }
    EXPECT_GT(checkedPatterns, 300);
}
