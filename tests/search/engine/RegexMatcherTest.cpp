// The matcher of regex terms against QRegularExpression: on UTF-8 names it
// gives exactly the hits of the expression applied to the decoded name under
// the engine's case rule, whichever matcher it uses.

#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RegexTestText.h"
#include "search/engine/RegexMatcher.h"

using namespace seek;
using namespace regextest;

namespace {

// Names that differ between UTF-8 and UTF-16, between ASCII and Unicode case
// folding, and bytes that are not UTF-8 at all.
const std::vector<std::string> kHardNames = {
    "",
    "abc",
    "ABC",
    "report_2023.pdf",
    "IMG_20230101_v12.txt",
    "Key",
    "\xE2\x84\xAA"
    "ey",            // KELVIN SIGN + "ey"
    "run.\xC5\xBFh", // LONG S
    "\xEF\xA3\xB0",  // the private-use character KELVIN SIGN stands in for
    "stra\xC3\x9F"
    "e", // straße
    "STRASSE",
    "\xC3\xA9",                                         // é
    "\xC3\x89",                                         // É
    "e\xCC\x81",                                        // e + combining acute
    "\xE5\xB9\xB4\xE5\xBA\xA6\xE6\x80\xBB\xE7\xBB\x93", // 年度总结
    "\xF0\x9F\x98\x80",                                 // an emoji: 4 bytes, a surrogate pair in UTF-16
    "a\xF0\x9F\x98\x80"
    "b",
    "\xCE\xA3\xCF\x83\xCF\x82", // Σσς
    "\xC7\x85",                 // ǅ (title case)
    "\xC7\x86",                 // ǆ
    "\xEF\xBB\xBF"
    "bom",                     // a byte order mark first
    "\xEF\xBB\xBF",            // ... alone
    "\xEF\xBB\xBF\xEF\xBB\xBF" // ... twice
    "x",
    "a\xEF\xBB\xBF",    // ... not first
    "\xEF\xBF\xBD",     // U+FFFD itself
    "\xFF\xFE",         // not UTF-8
    "a\xC3",            // cut off in a sequence
    "\xED\xA0\x80",     // a surrogate, encoded
    "\xC0\xAF",         // an overlong form
    "\xF4\x90\x80\x80", // beyond U+10FFFF
    "\xE2\x84\xAA\xFF", // KELVIN SIGN, then a byte that is not UTF-8
    "a\nb",
    "a\rb",
    "tab\tx",
    ".hidden",
    std::string(200, '7') + "x",
};

// One row of the pattern table, checked against the Qt expression and against both ways of
// building a RegexMatcher.
struct HardPattern
{
    const char *pattern;
    // Also compared with what QRegularExpression itself reports, so a wrong entry in the table
    // shows up as well.
    bool valid;
    // False for the invalid patterns, and for valid ones whose meaning depends on the code unit.
    // "^\C\C$" shows why: é is two bytes in UTF-8 but one unit in UTF-16, so a byte matcher would
    // hit where the expression does not.
    bool utf8Jit; // expected to run on the 8-bit JIT matcher
};

// After C++ unescaping these are raw UTF-8 bytes: the row "\\" is a lone backslash, which is an
// incomplete escape. Each pattern is run against the whole of kHardNames, so a new row needs no
// names of its own.
const HardPattern kHardPatterns[] = {
    {"[0-9]{4}", true, true},
    {"^a", true, true},
    {"c$", true, true},
    {"^$", true, true},
    {"k", true, true},
    {"key", true, true},
    {"s", true, true},
    {"\\.sh$", true, true},
    {"\xE2\x84\xAA", true, true}, // KELVIN SIGN typed
    {"\\x{212A}", true, true},    // ... and by its escape
    {"\xC5\xBF", true, true},     // LONG S
    {"\xEF\xA3\xB0", true, true}, // a private-use character
    {"\\x{F8F0}", true, true},
    {"\\x{17F}", true, true},
    {"^[^\\x{212A}]", true, true},
    {"[k-s]", true, true},
    {"[^a-z]", true, true},
    {"^\\p{Lu}", true, true},
    {"^\\p{Ll}", true, true},
    {"(?<=a)b", true, true},
    {"(?<!\xC3\xA9)x", true, true},
    {"(?<=\xE5\xB9\xB4)\xE5\xBA\xA6", true, true},
    {"(?<=\xF0\x9F\x98\x80)b", true, true},
    {"^.$", true, true},
    {"^..$", true, true},
    {"^.{3}$", true, true},
    {"\\w+", true, true},
    {"^\\W", true, true},
    {"\\d", true, true},
    {"[[:alpha:]]{3}", true, true},
    {"\\p{Han}", true, true},
    {"^\\p{L}+$", true, true},
    {"^\\X$", true, true},
    {"[^a]", true, true},
    {"[\xC3\xA0-\xC3\xBF]", true, true},
    {"\xC3\x89", true, true},     // É, caseless
    {"STRA\xC3\x9F", true, true}, // ß
    {"\xCF\x83", true, true},     // σ against Σ and ς
    {"\xC7\x84", true, true},     // Ǆ against ǅ and ǆ
    {"\\bkey\\b", true, true},
    {"(a|b)c", true, true},
    {"a|", true, true},
    {"(?-i)A", true, true},
    {"(*UCP)^\\w+$", true, true},
    {"(*UTF)\xC3\xA9", true, true},
    {"\\N{U+00E9}", true, true},
    {"\\x{FFFD}", true, true},
    {"\\x{FEFF}", true, true},
    {"\xFF", true, true}, // not UTF-8: read as U+FFFD
    {"\\R", true, true},
    {"\\h", true, true},
    {"a\\z", true, true},
    {"\\Aa", true, true},
    {"(?s)a.b", true, true},
    {"a.b", true, true},
    {"(?m)^b", true, true},
    {"(?x) a b c # a comment", true, true},
    {"(a)\\1", true, true},
    {"(?=.*\\d)(?=.*[a-z])", true, true},
    {"^(?:(?!pdf).)*$", true, true},
    {"(\\d+)+x", true, true},
    {"\\C", true, false}, // one code unit: a byte in UTF-8
    {"^\\C\\C$", true, false},
    {"(", false, false},
    {"[", false, false},
    {"a{2,1}", false, false},
    {"(?<=a+)b", false, false},
    {"\\", false, false},
    {"*a", false, false},
    {"\\x{110000}", false, false},
    {"\\x{D800}", false, false},
    {"(?P<n>a)(?P<n>b)", false, false},
};

} // namespace

// Takes QRegularExpression as the reference and requires the same answer from the default matcher
// and from the one restricted to Qt. Comparing both separates a fault in the 8-bit path from one
// common to the two.
TEST(RegexMatcher, GivesTheHitsOfTheExpressionOnHardPatternsAndNames)
{
    for (const HardPattern &c : kHardPatterns) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\"");
        const QRegularExpression reference = engineExpression(c.pattern);
        const RegexMatcher utf8(c.pattern);
        const RegexMatcher qtOnly(c.pattern, RegexMatcher::QtOnly);
        // Fatal, unlike the checks after it: when the table and Qt disagree about validity, the
        // expectations below have no meaning, and the test ends at this pattern.
        ASSERT_EQ(reference.isValid(), c.valid);
        EXPECT_EQ(utf8.isValid(), c.valid);
        EXPECT_EQ(qtOnly.isValid(), c.valid);
        // Compared for valid patterns too, so the text must agree with Qt's when there is no
        // error.
        EXPECT_EQ(utf8.errorString(), reference.errorString());
        // Hits are the same on either path, so they can't reveal that a pattern has silently moved
        // to the fallback. This check does, in both directions.
        EXPECT_EQ(utf8.usesUtf8Jit(), c.utf8Jit);
        EXPECT_FALSE(qtOnly.usesUtf8Jit());
        for (const std::string &name : kHardNames) {
            SCOPED_TRACE("name \"" + name + "\"");
            // For an invalid pattern the reference is not run and no hit is expected. matches() is
            // still called on the invalid matchers below and has to return false.
            const bool expected = c.valid && expressionMatches(reference, name);
            EXPECT_EQ(utf8.matches(name), expected);
            EXPECT_EQ(qtOnly.matches(name), expected);
        }
    }
}

// The hits are written out by hand instead of being taken from engineExpression, so a mistake
// shared by the reference and the matcher is still caught. The rule is that case is ignored, as in
// é against É, but KELVIN SIGN does not match k, nor LONG S s, although Unicode case folding pairs
// them.
TEST(RegexMatcher, KeepsTheEngineCaseRule)
{
    const struct
    {
        // Several rows spell one character by number. Octal 20452 is 8192 + 256 + 40 + 2 = 8490,
        // which is U+212A; octal 577 is 320 + 56 + 7 = 383, which is U+017F; and octal 153 is 107,
        // the letter k.
        const char *pattern;
        // Names such as KELVIN SIGN plus "ey" are split into two literals because a \x escape
        // takes in all hex digits that follow. Written as one, "\xAAe" would be read as a single
        // escape too large for a char.
        const char *name;
        // Holds for both matchers; there is no row where they may differ.
        bool hit;
    } cases[] = {
        {"key", "Key", true},
        {"key",
         "\xE2\x84\xAA"
         "ey",
         false},
        {"\xE2\x84\xAA",
         "\xE2\x84\xAA"
         "ey",
         true},
        {"\xE2\x84\xAA", "Key", false},
        {"run\\.sh$", "run.\xC5\xBFh", false},
        {"run\\.sh$", "RUN.SH", true},
        {"\xC3\xA9", "\xC3\x89", true},
        // However KELVIN SIGN (U+212A) and LONG S (U+017F) are written.
        {"\\x{212A}ey", "key.txt", false},
        {"\\x{212a}ey", "KEY.txt", false},
        {"\\x{212A}ey",
         "\xE2\x84\xAA"
         "ey.txt",
         true},
        {"^\\N{U+212A}", "key.txt", false},
        {"^\\N{U+212A}",
         "\xE2\x84\xAA"
         "ey",
         true},
        {"\\o{20452}", "k", false},
        {"\\o{20452}", "\xE2\x84\xAA", true},
        {"(?i)\\x{212A}", "K", false},
        {"(?-i)\\x{212A}", "\xE2\x84\xAA", true},
        {"\\Q\xE2\x84\xAA\\E", "k", false},
        {"\\\xE2\x84\xAA", "k", false},
        {"(?x) \\x{212A} # k", "k", false},
        {"\\x{17F}h$", "run.sh", false},
        {"\\x{17F}h$", "run.\xC5\xBFh", true},
        {"\\577h$", "run.sh", false},
        {"\\577h$", "run.\xC5\xBFh", true},
        {"^\\p{Lu}",
         "\xE2\x84\xAA"
         "ey",
         true},
        {"^\\p{Lu}$", "k", false},
        {"^[\\p{Lu}]",
         "\xE2\x84\xAA"
         "ey",
         true},
        {"(*UCP)^\\w+$",
         "\xE2\x84\xAA"
         "ey",
         true},
        // ... and their ASCII partners.
        {"\\x6B", "K", true},
        {"\\x6B", "\xE2\x84\xAA", false},
        {"\\153", "\xE2\x84\xAA", false},
        {"\\c+", "K", true}, // \c+ is "k"
        {"\\c+", "\xE2\x84\xAA", false},
        {"\\Qk\\E", "\xE2\x84\xAA", false},
        {"\\N{U+73}h$", "run.\xC5\xBFh", false},
        {"(?-i)k", "\xE2\x84\xAA", false},
        {"(?-i)k", "K", false},
        // Classes and ranges hold each as written, without the other.
        {"[k]", "\xE2\x84\xAA", false},
        {"[k]", "K", true},
        {"[a-z]", "\xE2\x84\xAA", false},
        {"[^k]", "\xE2\x84\xAA", true},
        {"^[^k]$", "K", false},
        {"[\\x{2000}-\\x{3000}]", "k", false},
        {"[\\x{2000}-\\x{3000}]", "\xE2\x84\xAA", true},
        {"^[^\\x{2000}-\\x{3000}]$", "k", true},
        {"^[^\\x{2000}-\\x{3000}]$", "\xE2\x84\xAA", false},
        {"[\\x{212A}]", "k", false},
        {"[\\N{U+212A}x]", "K", false},
        {"^[\\x{17E}-\\x{180}]$", "s", false},
        {"^[\\x{17E}-\\x{180}]$", "\xC5\xBF", true},
        {"^[\\x{17E}-\\x{180}]$", "\xC5\xBE", true},
        {"^[^a]$", "\xE2\x84\xAA", true},
        {"^[\\Qk\\E]$", "\xE2\x84\xAA", false},
        {"^[\\W]$", "\xE2\x84\xAA", true},
        {"^[[:alpha:]]$", "\xE2\x84\xAA", false},
        // Within the other constructs of a pattern.
        {"(?<=k)ey", "Key", true},
        {"(?<=k)ey",
         "\xE2\x84\xAA"
         "ey",
         false},
        {"(?<=[^k])ey",
         "\xE2\x84\xAA"
         "ey",
         true},
        {"(?<sk>s)\\k<sk>", "sS", true},
        {"(?<sk>s)", "\xC5\xBF", false},
        {"(?P<s>k)(?P=s)", "kK", true},
        {"(?'k's)", "\xC5\xBF", false},
        {"(*MARK:sk)s", "\xC5\xBF", false},
        {"(*MARK:sk)s", "S", true},
        {"(?(DEFINE)(?<k>k))(?&k)", "\xE2\x84\xAA", false},
        {"(?(DEFINE)(?<k>k))(?&k)", "K", true},
        {"(?#k)s", "\xC5\xBF", false},
        {"(?s:k.)",
         "\xE2\x84\xAA"
         "e",
         false},
        {"(?x: k # s\n )", "\xE2\x84\xAA", false},
        {"(?x)[ ]k", " \xE2\x84\xAA", false},
        {"(?|(k)|(s))\\1", "kK", true},
        {"(?C1)k", "\xE2\x84\xAA", false},
        {"(?C\"k\")s", "\xC5\xBF", false},
        {"(*pla:k)", "\xE2\x84\xAA", false},
        {"(?>k+)", "\xE2\x84\xAA", false},
        {"^k{2}$", "kK", true},
        {"^k{2}$", "k\xE2\x84\xAA", false},
        {"\\p{Sk}|k", "\xE2\x84\xAA", false},
        // No character stands in for another.
        {"\\x{F8F0}",
         "\xE2\x84\xAA"
         "ey",
         false},
        {"\\x{F8F0}", "\xEF\xA3\xB0", true},
        {"\xEF\xA3\xB0", "\xE2\x84\xAA", false},
        {"\\x{F8F1}", "run.\xC5\xBFh", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.name);
        // Only the hit is checked here, not which matcher produced it, so a pattern that falls
        // back to Qt is still held to the same rule.
        EXPECT_EQ(RegexMatcher(c.pattern).matches(c.name), c.hit);
        EXPECT_EQ(RegexMatcher(c.pattern, RegexMatcher::QtOnly).matches(c.name), c.hit);
    }
}

// Extends the hand-picked tables with generated input: 300 patterns on 600 names, 180,000 pairs in
// all. Names and patterns come from one generator in sequence, so changing the number of names
// also changes every pattern drawn after them.
TEST(RegexMatcher, GivesTheHitsOfTheExpressionOnRandomPatterns)
{
    std::mt19937 rng(20261219);
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i)
        names.push_back(randomName(rng));
    // Counts the patterns that ran on the 8-bit matcher, for the check after the loop.
    int onUtf8Jit = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string pattern = randomPattern(rng);
        SCOPED_TRACE("pattern \"" + pattern + "\"");
        const QRegularExpression reference = engineExpression(pattern);
        const RegexMatcher matcher(pattern);
        // Generated patterns may be invalid; the two sides only have to agree on it. A
        // disagreement ends the test.
        ASSERT_EQ(matcher.isValid(), reference.isValid());
        onUtf8Jit += matcher.usesUtf8Jit();
        for (const std::string &name : names) {
            // The isValid() test comes first so that an invalid expression is never applied; the
            // matcher must then report no hit. A failure is recorded only for a difference, and
            // the pattern is added by the trace above.
            if (matcher.matches(name) != (reference.isValid() && expressionMatches(reference, name)))
                ADD_FAILURE() << "differs on \"" << name << "\"";
        }
    }
    // Without a lower bound the test could pass with nearly all patterns on the fallback,
    // comparing Qt with itself. At least 201 of the 300 have to use the 8-bit matcher.
    EXPECT_GT(onUtf8Jit, 200);
}

// Shares one const matcher among four threads and requires each of them to see the answers a
// single thread got beforehand. State kept inside matches() and shared between calls would show up
// as differing results.
TEST(RegexMatcher, SeveralThreadsMatchOneExpressionAtOnce)
{
    // Hits on two or more digits right after an underscore, or on a final 度. So "n_14" is a hit by
    // its digits, while "n_7" has only one digit and is none.
    const RegexMatcher matcher("(?<=_)[0-9]{2,}|\xE5\xBA\xA6$");
    // Makes sure the threads exercise the 8-bit matcher and not just the fallback. Being fatal, it
    // has to stand before any thread is started, since returning with a joinable thread would
    // terminate the program.
    ASSERT_TRUE(matcher.usesUtf8Jit());
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        std::string name = "n_" + std::to_string(i * 7);
        // The two suffixes overlap: at i = 15 the name gets both, and 度 is then no longer last.
        // With one name in five not being UTF-8, the threads keep switching between the two
        // matchers.
        if (i % 3 == 0)
            name += "\xE5\xB9\xB4\xE5\xBA\xA6";
        if (i % 5 == 0)
            name += "\xFF"; // not UTF-8: these take the fallback
        names.push_back(name);
    }
    // Filled before any thread exists, so it is the undisturbed answer.
    std::vector<char> expected;
    for (const std::string &name : names)
        expected.push_back(matcher.matches(name));
    // Sized in full before the threads start. Each thread writes only its own element and the
    // outer vector never grows, so no lock is needed.
    std::vector<std::vector<char>> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        // t is copied because the loop changes it while threads run. The rest is captured by
        // reference, which is valid only because all threads are joined before these locals go
        // away.
        threads.emplace_back([&, t] {
            for (int pass = 0; pass < 5; ++pass) {
                std::vector<char> own;
                for (const std::string &name : names)
                    own.push_back(matcher.matches(name));
                // The first pass is kept and the later four are compared with it. On a difference
                // the element is emptied, and it stays empty because no later pass can equal it;
                // an empty result then fails against the 2000 expected entries.
                if (pass == 0)
                    seen[t] = own;
                else if (own != seen[t])
                    seen[t].clear();
            }
        });
    }
    // Must come before seen is read: joining ends the writes and makes them visible to this
    // thread.
    for (std::thread &thread : threads)
        thread.join();
    // The comparison is made here, not in the workers, so the trace can name the thread whose
    // results differ.
    for (size_t t = 0; t < seen.size(); ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(seen[t], expected);
    }
}
