#pragma once

// String tests used by the term matchers. Every string is UTF-8 bytes; every
// test has a byte-only path for ASCII and decodes the text only when a byte
// of 0x80 or above is involved. Paths are "/"-separated; a root is a folder
// or mount point such as "/home/anna".
//
// One case rule holds for every test here and for every plan of the query
// engine (name order, extension buckets, scans of the name arenas), which
// compare ASCII text byte by byte: A-Z equal a-z, a character outside ASCII
// equals the characters of its simple Unicode case folding, and never an
// ASCII one. KELVIN SIGN (U+212A) is therefore not "k", nor LONG S (U+017F)
// "s", although Unicode folds them so. Bytes that are not UTF-8 equal only
// themselves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace seek {

// A-Z -> a-z, every other byte unchanged.
struct AsciiFoldTable
{
    unsigned char t[256];
    constexpr AsciiFoldTable()
        : t()
    {
        for (int i = 0; i < 256; ++i)
            t[i] = (unsigned char)((i >= 'A' && i <= 'Z') ? i - 'A' + 'a' : i);
    }
    unsigned char operator[](unsigned char c) const { return t[c]; }
};
inline constexpr AsciiFoldTable kAsciiFold{};

bool isAscii(std::string_view bytes);

// The case fold of one code point under the rule above.
std::uint32_t foldCodePoint(std::uint32_t c);

// The code points of UTF-8 text, each folded; a byte that starts no valid
// sequence becomes 0x110000 + the byte.
void foldedCodePoints(std::string_view text, std::vector<std::uint32_t> &out);

// Case-insensitive substring test: ASCII needles fold A-Z only (works on
// UTF-8 haystacks without decoding); other needles match their bytes
// unchanged or their folded code points.
bool containsCaseInsensitive(std::string_view haystack, std::string_view needle);

// A needle folded once for many case-insensitive substring tests.
class FoldedNeedle
{
public:
    explicit FoldedNeedle(std::string_view needle);
    bool foundIn(std::string_view haystack) const;

private:
    std::vector<std::uint32_t> m_units;
};

// Whole-string match, "*" any run (also empty), "?" exactly one character
// (one byte for ASCII, one code point otherwise); case-insensitive.
bool wildcardMatch(std::string_view text, std::string_view pattern);

// True when `path` is `root` or lies below it; an empty root holds for all.
bool isUnderRoot(std::string_view path, std::string_view root);

// Trailing "/" removed (the root "/" itself stays).
std::string normalizeRootPath(std::string path);

// "a; b;;c" -> the normalised roots a, b, c (blanks trimmed, empty items dropped).
std::vector<std::string> splitRootList(std::string_view text);

// Substring test of an already folded ASCII needle, A-Z folded in the haystack.
bool containsFolded(const char *data, size_t length, std::string_view foldedNeedle);

// A needle prepared once for many ASCII case-insensitive substring tests.
class AsciiNeedle
{
public:
    explicit AsciiNeedle(std::string_view needle);
    bool foundIn(const char *data, size_t length) const;
    // The same for text followed by at least 32 readable bytes (a name of
    // the catalogue's name pool): tests 16 places at a time, with no
    // byte-wise tail.
    bool foundInPadded(const char *data, size_t length) const;
    size_t size() const { return m_folded.size(); }
    const std::string &folded() const { return m_folded; }

private:
    std::string m_folded;
};

} // namespace seek
