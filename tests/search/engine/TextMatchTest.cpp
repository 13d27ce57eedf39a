/*
 * Checks the text comparisons beneath the search terms: substring search, wildcard patterns,
 * folder roots and lists of roots. Tables fix the rules for case, UTF-8 and path boundaries. Two
 * larger tests compare results over many generated names, one placing needles at each offset, the
 * other holding the padded search against the plain one. The last table runs the same letter rule
 * through three of the functions, so that they cannot drift apart.
 */
#include <string>

#include <gtest/gtest.h>

#include <random>

#include "search/engine/TextMatch.h"

using namespace seek;

TEST(TextMatch, ContainsCaseInsensitive)
{
    // An empty needle is found in any text, and a needle longer than the text never is. Case
    // folding maps one character to one character, so ß does not become "ss".
    const struct
    {
        const char *haystack, *needle;
        bool found;
    } cases[] = {
        {"Report.PDF", "report", true},
        {"Report.PDF", "t.p", true},
        {"abc", "", true},
        {"", "a", false},
        {"ab", "abc", false},
        {"x\xE6\x96\x87\xE4\xBB\xB6y", "\xE6\x96\x87\xE4\xBB\xB6", true}, // 文件 by bytes
        {"\xC3\xA4rger", "\xC3\x84", true},                               // Ä finds ä
        {"\xC3\xA4rger", "\xC3\xA4R", true},                              // äR finds är
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", false}, // no expansion of ß
        {"\xE6\x96\x87"
         "ABC",
         "abc", true}, // ASCII needle in UTF-8 name
    };
    for (const auto &c : cases)
        EXPECT_EQ(containsCaseInsensitive(c.haystack, c.needle), c.found) << c.haystack << " / " << c.needle;
}

TEST(TextMatch, ContainsAtEveryPositionOfLongNames)
{
    // Needles placed at every offset of names around the 16-byte blocks,
    // against a plain folded search.
    const std::string needles[] = {"re", "Q", "x_9", ".PDF", "abcdefghijklmnopqrstu", "@", "`"};
    // The 21-letter needle is longer than one 16-byte block. "@" and "`" are 0x20 apart, just as
    // the two cases of a letter are, without being letters.
    for (const std::string &needle : needles) {
        for (size_t length = needle.size(); length < 40; ++length) {
            // The last offset puts the needle flush with the end of the name; for "re" in a name
            // of length 2 that is offset 0 alone.
            for (size_t at = 0; at + needle.size() <= length; ++at) {
                // No needle contains the filler "-", so the needle occurs exactly once and
                // spoiling it leaves no other match.
                std::string name(length, '-');
                name.replace(at, needle.size(), needle);
                std::string upper = name;
                // toupper needs a value in the range of unsigned char, and plain char may be
                // negative.
                for (char &c : upper)
                    c = char(toupper((unsigned char)c));
                EXPECT_TRUE(containsCaseInsensitive(name, needle)) << name << " / " << needle;
                EXPECT_TRUE(containsCaseInsensitive(upper, needle)) << upper << " / " << needle;
                std::string broken = name;
                // Spoiling the last byte catches a search that accepts a needle after comparing
                // only its beginning.
                broken[at + needle.size() - 1] = '\x01';
                EXPECT_FALSE(containsCaseInsensitive(broken, needle)) << broken << " / " << needle;
            }
        }
    }
}

TEST(TextMatch, WildcardMatch)
{
    // The pattern must cover the whole text. "abcbcd" against "a*bcd" needs a step back: the first
    // "bc" is followed by b instead of d, so the star has to take "bc" before the rest fits. "acb"
    // fails "*a*b*c*" because no c follows the b.
    const struct
    {
        const char *text, *pattern;
        bool match;
    } cases[] = {
        {"a.TXT", "*.txt", true},
        {".txt", "*.txt", true},
        {"a.txt.bak", "*.txt", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a", "a*", true},
        {"", "", true},
        {"", "***", true},
        {"", "?", false},
        {"abcbcd", "a*bcd", true},
        {"axbyc", "*a*b*c*", true},
        {"acb", "*a*b*c*", false},
        {"\xE6\x96\x87\xE4\xBB\xB6", "\xE6\x96\x87?", true},              // 文? on 文件
        {"\xE6\x96\x87\xE4\xBB\xB6\xE5\xA4\xB9", "\xE6\x96\x87?", false}, // ? is one code point
        {"\xC3\xA9"
         "cole",
         "\xC3\x89*", true}, // É* on école
        {"ABC", "abc", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wildcardMatch(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
}

TEST(TextMatch, RootsAndRootLists)
{
    // A root contains itself and whatever follows it after a slash, so /home/annaX is not under
    // /home/anna. Both "/" and an empty root contain every path.
    const struct
    {
        const char *path, *root;
        bool under;
    } cases[] = {
        {"/home/anna/a", "/HOME/anna", true},
        {"/home/anna", "/home/anna", true},
        {"/home/annaX", "/home/anna", false},
        {"/home", "/home/anna", false},
        {"/anything/at/all", "/", true},
        {"/x", "", true},
        {"/mnt/\xE6\x96\x87/b", "/mnt/\xE6\x96\x87", true},
        {"/mnt/\xE6\x96\x87x", "/mnt/\xE6\x96\x87", false},
        {"/M\xC3\x84/b", "/m\xC3\xA4", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isUnderRoot(c.path, c.root), c.under) << c.path << " under " << c.root;

    // Trailing slashes go, but a path made of slashes alone keeps one, as it would otherwise
    // become the empty root.
    EXPECT_EQ(normalizeRootPath("/home/anna//"), "/home/anna");
    EXPECT_EQ(normalizeRootPath("/"), "/");
    EXPECT_EQ(normalizeRootPath("//"), "/");
    // Splitting gives " /a/ ", "", " /b\t" and "". Blanks and tabs are trimmed, empty pieces
    // dropped and the trailing slash of "/a/" removed.
    EXPECT_EQ(splitRootList(" /a/ ;; /b\t;"), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_TRUE(splitRootList("  ; ").empty());
    EXPECT_TRUE(isAscii(""));
    EXPECT_FALSE(isAscii("a\x80"));
}

// The pool scan reads past the name; what lies there (here: the needle
// itself, again and again) must never make a match.
TEST(TextMatch, PaddedSearchAgreesWithThePlainOneAndIgnoresWhatFollows)
{
    // The fixed seed gives the same names and needles on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Few distinct characters make short needles turn up in the names often enough; the
    // punctuation and digits have no case.
    const std::string alphabet = "abcXYZ_.-09re";
    int hits = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string needle;
        const size_t m = 1 + rng() % 6;
        for (size_t k = 0; k < m; ++k)
            needle += alphabet[rng() % alphabet.size()];
        std::string name;
        const size_t n = rng() % 40;
        for (size_t k = 0; k < n; ++k) {
            char c = alphabet[rng() % alphabet.size()];
            // About a third of the lowercase letters are raised, so many matches depend on
            // ignoring case.
            if (rng() % 3 == 0 && c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            name += c;
        }
        std::string buffer = name;
        // At least 48 bytes follow the name. With name "xa" and needle "aa" the buffer starts
        // "xaaa": the match at offset 1 begins inside the name but ends beyond it and must be
        // refused.
        while (buffer.size() < name.size() + 48)
            buffer += needle;
        const seek::AsciiNeedle folded(needle);
        // The plain search sees the name alone and serves as the reference.
        const bool plain = folded.foundIn(name.data(), name.size());
        ASSERT_EQ(folded.foundInPadded(buffer.data(), name.size()), plain)
            << "needle " << needle << " name " << name;
        hits += plain;
    }
    // Guards against a run in which both searches agree merely because almost nothing matched.
    EXPECT_GT(hits, 1000);
}

// One case rule for every test: outside ASCII, Unicode's simple folding, but
// never onto an ASCII letter; bytes that are not UTF-8 equal only themselves.
TEST(TextMatch, CharactersOutsideAsciiNeverEqualAnAsciiLetter)
{
    // Unicode's simple folding maps these two to k and s, the cases in which a character outside
    // ASCII would land on an ASCII letter.
    const std::string kelvin = "\xE2\x84\xAA", longS = "\xC5\xBF";
    enum Test { Contains, Wildcard, UnderRoot };
    const struct
    {
        Test test;
        std::string text, pattern;
        bool holds;
    } cases[] = {
        {Contains, "key.txt", kelvin + "ey", false},
        {Contains, kelvin + "ey.txt", "key", false},
        {Contains, kelvin + "EY.txt", kelvin + "ey", true},
        {Contains, "run.sh", longS + "h", false},
        {Contains, "run." + longS + "H", longS + "h", true},
        {Contains, "\xC3\x84PFEL", "\xC3\xA4pfel", true},
        {Contains,
         "a\xFF"
         "b",
         "\xFF"
         "B",
         true}, // a stray byte equals itself
        {Contains,
         "a\xFE"
         "b",
         "\xFF"
         "B",
         false},
        {Wildcard, kelvin + "ey.txt", "key*", false},
        {Wildcard, kelvin + "ey.txt", "?ey.txt", true},
        {Wildcard, "run." + longS + "h", "*.sh", false},
        {Wildcard, "run." + longS + "h", "*.SH", false},
        {Wildcard, "run." + longS + "h", "*." + longS + "H", true},
        {Wildcard, "\xC3\xA4pfel.doc", "\xC3\x84*", true},
        {Wildcard, "\xFF\xFE.x", "??.x", true},
        {UnderRoot, "/home/" + kelvin + "im/a", "/home/kim", false},
        {UnderRoot, "/home/kim/a", "/home/" + kelvin + "im", false},
        {UnderRoot, "/home/\xC3\x84rger/a", "/HOME/\xC3\xA4rger", true},
        {UnderRoot, "/home/\xC3\x84rgerlich", "/home/\xC3\xA4rger", false},
    };
    for (const auto &c : cases) {
        // Whatever is neither Contains nor Wildcard goes to isUnderRoot, so a new Test value needs
        // a branch of its own here.
        const bool holds = c.test == Contains   ? containsCaseInsensitive(c.text, c.pattern)
                           : c.test == Wildcard ? wildcardMatch(c.text, c.pattern)
                                                : isUnderRoot(c.text, c.pattern);
        EXPECT_EQ(holds, c.holds) << c.text << " / " << c.pattern;
    }
}
