// The literal prefilter of regular expressions against the expressions
// themselves: a name the expression matches is never dropped by it.

#include <random>
#include <set>
#include <string>
#include <vector>

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "SearchTestCatalogue.h"
#include "search/engine/MatchContext.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"
#include "search/engine/RegexLiteral.h"
#include "search/engine/TextMatch.h"

using namespace seek;

namespace {

using Literals = std::vector<std::string>;

// The pieces names and patterns are made of: letters of both cases, digits,
// separators, a Chinese character and KELVIN SIGN, whose case partner is "k".
const char *const kNamePieces[] = {"a", "b", "A", "B", "k", "K", "s", "x", "_", ".", "-", "0", "1", "2",
                                   "7", "8", "9", "IMG", "img", "\xE6\x96\x87", "\xE2\x84\xAA", "ab", "ba"};

std::string randomName(std::mt19937 &rng)
{
    std::string name;
    const int pieces = 1 + int(rng() % 7);
    for (int k = 0; k < pieces; ++k)
        name += kNamePieces[rng() % (sizeof(kNamePieces) / sizeof(kNamePieces[0]))];
    return name;
}

// One item of an expression, possibly quantified.
std::string randomItem(std::mt19937 &rng, int depth)
{
    const char *const atoms[] = {"a", "b", "A", "k", "s", "_", "1", "2", "\\.", "\\_", ".", "[0-9]", "[ab]",
                                 "[^a]", "\\d", "\\w", "\\D", "x", "IMG", "\xE6\x96\x87"};
    const char *const quantifiers[] = {"", "", "", "?", "*", "+", "{2}", "{1,3}", "{2,}", "{0}", "{1}",
                                       "??", "*?", "+?", "{2}?", "{1,2}+"};
    std::string item;
    if (depth < 2 && rng() % 6 == 0) {
        item = "(";
        const int n = 1 + int(rng() % 3);
        for (int k = 0; k < n; ++k)
            item += randomItem(rng, depth + 1);
        item += ")";
    } else {
        item = atoms[rng() % (sizeof(atoms) / sizeof(atoms[0]))];
    }
    return item + quantifiers[rng() % (sizeof(quantifiers) / sizeof(quantifiers[0]))];
}

std::string randomPattern(std::mt19937 &rng)
{
    std::string p = rng() % 3 == 0 ? "^" : "";
    const int n = 1 + int(rng() % 5);
    for (int k = 0; k < n; ++k)
        p += randomItem(rng, 0);
    if (rng() % 3 == 0)
        p += "$";
    return p;
}

// The expression as the engine applies it: under its case rule, where no
// character outside ASCII equals an ASCII letter.
QRegularExpression engineExpression(const std::string &pattern)
{
    QString text = QString::fromUtf8(pattern.data(), int(pattern.size()));
    MatchContext::keepAsciiCasesApart(text);
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
}

bool expressionMatches(const QRegularExpression &re, const std::string &name)
{
    QString subject = QString::fromUtf8(name.data(), int(name.size()));
    MatchContext::keepAsciiCasesApart(subject);
    return re.match(subject).hasMatch();
}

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
        {"x{,2}y", {}},      // not a count every engine knows: nothing after it is trusted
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
