/*
 * Compares UTF-8 text without regard to case, as substring, wildcard pattern or folder prefix, and
 * splits lists of root folders. The tests work on one of two forms: bytes folded through
 * `kAsciiFold`, or vectors of folded code points from `foldedCodePoints`.
 * `containsCaseInsensitive` and `wildcardMatch` choose the form by looking for bytes of 0x80 and
 * above, then hand over to the matcher for it. Both sides of a comparison must be in the same
 * form, and `containsFolded` relies on its caller to have folded the needle.
 */
#include "search/engine/TextMatch.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QChar>

namespace seek {

namespace {

inline bool isBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The greedy star-backtracking matcher over any sequence of folded units.
template<typename Unit>
bool wildcardUnits(const Unit *text, size_t tn, const Unit *pat, size_t pn)
{
    // `star` is the pattern index of the latest star taken, `mark` the text index up to which that
    // star has swallowed text. `size_t(-1)` means that there is no star to fall back on yet.
    size_t i = 0, j = 0, mark = 0;
    size_t star = size_t(-1);
    while (i < tn) {
        if (j < pn && pat[j] == Unit('?')) {
            ++i;
            ++j;
        } else if (j < pn && pat[j] == text[i]) {
            ++i;
            ++j;
        } else if (j < pn && pat[j] == Unit('*')) {
            star = j;
            mark = i;
            ++j;
        } else if (star == size_t(-1)) {
            return false;
        } else {
            // On a mismatch the latest star swallows one more unit and matching resumes behind it.
            // For "*ab" on "xaab" the "b" fails against the second "a"; `mark` moves from 1 to 2
            // and "ab" then matches at 2.
            j = star + 1;
            ++mark;
            i = mark;
        }
    }
    // Stars left over once the text is used up stand for empty runs, so "ab**" matches "ab"; any
    // other rest of the pattern means failure.
    while (j < pn && pat[j] == Unit('*'))
        ++j;
    return j == pn;
}

// The code point of the UTF-8 sequence at p (before end) and its length;
// length 0 when no valid sequence starts there.
uint32_t decodeAt(const unsigned char *p, const unsigned char *end, size_t *length)
{
    const unsigned char lead = p[0];
    size_t n = 0;
    uint32_t c = 0, least = 0;
    // Continuation bytes, 0xC0, 0xC1 and bytes above 0xF4 fit none of the ranges, leave `n` at 0
    // and are reported as invalid.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        c = lead & 0x07;
        least = 0x10000;
    }
    *length = 0;
    // This has to come before the loop, which would otherwise read past `end` on a sequence cut
    // short.
    if (n == 0 || size_t(end - p) < n)
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[k] & 0x3F);
    }
    // `least` rejects overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that three bytes
    // must reach. Surrogates and values above 0x10FFFF are refused as well.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *length = n;
    return c;
}

bool containsUnits(const std::vector<uint32_t> &haystack, const std::vector<uint32_t> &needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

} // namespace

uint32_t foldCodePoint(uint32_t c)
{
    if (c < 0x80)
        return kAsciiFold[(unsigned char)c];
    const uint32_t folded = QChar::toCaseFolded(c);
    // A fold that lands in ASCII is dropped and the character kept. The byte-only tests never
    // decode, so they could not see such an equality, and the two paths would disagree.
    return folded < 0x80 ? c : folded;
}

void foldedCodePoints(std::string_view text, std::vector<uint32_t> &out)
{
    out.clear();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *const end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(kAsciiFold[*p++]);
            continue;
        }
        size_t length = 0;
        const uint32_t c = decodeAt(p, end, &length);
        if (length == 0) {
            // The offset lies above the last code point, so a stray byte cannot equal a real
            // character: 0xFF becomes 0x1100FF. Only this byte is consumed, and decoding tries
            // again at the next one.
            out.push_back(0x110000u + *p++);
            continue;
        }
        out.push_back(foldCodePoint(c));
        p += length;
    }
}

FoldedNeedle::FoldedNeedle(std::string_view needle)
{
    foldedCodePoints(needle, m_units);
}

bool FoldedNeedle::foundIn(std::string_view haystack) const
{
    // The buffer keeps its capacity between calls, which saves an allocation per haystack. Being
    // per thread, it lets several threads search with the same needle.
    thread_local std::vector<uint32_t> units;
    foldedCodePoints(haystack, units);
    return containsUnits(units, m_units);
}

bool isAscii(std::string_view bytes)
{
    for (unsigned char c : bytes) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

namespace {

// Starts at index 1 because the callers have already matched byte 0. `n` must be folded; only `h`
// is folded here.
inline bool foldedEqualAt(const unsigned char *h, const unsigned char *n, size_t m)
{
    for (size_t k = 1; k < m; ++k) {
        if (kAsciiFold[h[k]] != n[k])
            return false;
    }
    return true;
}

} // namespace

AsciiNeedle::AsciiNeedle(std::string_view needle)
    : m_folded(needle)
{
    for (char &c : m_folded)
        c = char(kAsciiFold[(unsigned char)c]);
}

bool AsciiNeedle::foundIn(const char *data, size_t length) const
{
    return containsFolded(data, length, m_folded);
}

bool AsciiNeedle::foundInPadded(const char *data, size_t length) const
{
#if defined(__SSE2__)
    const size_t m = m_folded.size();
    if (m == 0)
        return true;
    // Without this check `length - m` below would wrap around to a huge value.
    if (length < m)
        return false;
    const unsigned char *h = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *n = reinterpret_cast<const unsigned char *>(m_folded.data());
    // The first and the last byte of the needle filter the places: OR-ing
    // 0x20 folds exactly the upper-case letters onto the lower-case ones,
    // other bytes are compared as they are. The loads reach at most 15
    // bytes past the text (the caller guarantees 32).
    auto caseBitOf = [](unsigned char c) { return _mm_set1_epi8(c >= 'a' && c <= 'z' ? 0x20 : 0); };
    const __m128i first = _mm_set1_epi8(char(n[0]));
    const __m128i lastByte = _mm_set1_epi8(char(n[m - 1]));
    const __m128i firstCase = caseBitOf(n[0]);
    const __m128i lastCase = caseBitOf(n[m - 1]);
    const size_t last = length - m; // the last place a match can start
    for (size_t i = 0; i <= last; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i)), firstCase);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + m - 1)), lastCase);
        unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, lastByte))));
        // Near the end, some of the 16 places lie beyond `last` and may have matched padding. With
        // `last - i` at 4 the mask is 0x1F, which keeps places 0 to 4. From 15 upwards all 16
        // places are valid, and the shift would reach nothing to cut.
        if (last - i < 15)
            mask &= (1u << (last - i + 1)) - 1;
        while (mask) {
            const size_t pos = i + size_t(__builtin_ctz(mask));
            // The first and last bytes are known to match, so a needle of up to two bytes is
            // already found; a longer one needs only the bytes between them compared.
            if (m <= 2 || foldedEqualAt(h + pos, n, m - 1))
                return true;
            // Clears the lowest set bit, so the candidates are tried from left to right.
            mask &= mask - 1;
        }
    }
    return false;
#else
    return foundIn(data, length);
#endif
}

// The needle must be ASCII and already folded; an upper-case letter in it would never match. An
// empty needle is found in any text. Unlike `foundInPadded`, this reads nothing beyond `length`.
bool containsFolded(const char *data, size_t length, std::string_view foldedNeedle)
{
    const size_t m = foldedNeedle.size();
    if (m == 0)
        return true;
    if (length < m)
        return false;
    const unsigned char *h = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *n = reinterpret_cast<const unsigned char *>(foldedNeedle.data());
    const unsigned char first = n[0];
    const size_t last = length - m;
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen start positions at a time: OR-ing 0x20 folds exactly the
    // upper-case letters onto the lower-case ones, so for a letter the
    // compare finds both cases; other first bytes are compared as they are.
    const bool letter = first >= 'a' && first <= 'z';
    const __m128i wanted = _mm_set1_epi8(char(first));
    const __m128i caseBit = _mm_set1_epi8(letter ? 0x20 : 0);
    // A block is loaded only if all its 16 bytes belong to the text; the byte loop below takes the
    // remaining places. With length 20 and a needle of 2, the block covers starts 0 to 15 and the
    // loop 16 to 18.
    for (; i + 16 <= length && i <= last; i += 16) {
        const __m128i block = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i)), caseBit);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        while (mask) {
            const size_t pos = i + size_t(__builtin_ctz(mask));
            // Candidates come in ascending order, so once one starts too late for the needle to
            // fit, all the later ones do too.
            if (pos > last)
                return false;
            if (foldedEqualAt(h + pos, n, m))
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; ++i) {
        if (kAsciiFold[h[i]] == first && foldedEqualAt(h + i, n, m))
            return true;
    }
    return false;
}

bool containsCaseInsensitive(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
        return true;
    if (!isAscii(needle)) {
        // An exact byte hit is answered without decoding; only a miss pays for folding both
        // strings to code points.
        if (haystack.find(needle) != std::string_view::npos)
            return true;
        return FoldedNeedle(needle).foundIn(haystack);
    }
    return AsciiNeedle(needle).foundIn(haystack.data(), haystack.size());
}

bool wildcardMatch(std::string_view text, std::string_view pattern)
{
    if (isAscii(text) && isAscii(pattern)) {
        // Folded copies; on the stack for the usual short names.
        constexpr size_t kStack = 256;
        char tb[kStack], pb[kStack];
        std::string tl, pl;
        auto fold = [](std::string_view s, char *buf, std::string &heap) -> const char * {
            char *out = buf;
            // Exactly 256 bytes still fit the stack buffer, as the matcher takes lengths and needs
            // no terminator. Longer text goes to `heap`, which the caller owns so that the
            // returned pointer stays valid during the match.
            if (s.size() > kStack) {
                heap.resize(s.size());
                out = &heap[0];
            }
            for (size_t k = 0; k < s.size(); ++k)
                out[k] = char(kAsciiFold[(unsigned char)s[k]]);
            return out;
        };
        const char *t = fold(text, tb, tl);
        const char *p = fold(pattern, pb, pl);
        return wildcardUnits<char>(t, text.size(), p, pattern.size());
    }
    std::vector<uint32_t> t, p;
    foldedCodePoints(text, t);
    foldedCodePoints(pattern, p);
    return wildcardUnits<uint32_t>(t.data(), t.size(), p.data(), p.size());
}

bool isUnderRoot(std::string_view path, std::string_view root)
{
    if (root.empty())
        return true;
    // Only the root decides the path taken. An ASCII root can be compared byte by byte even if the
    // path continues with other characters further down.
    if (!isAscii(root)) {
        std::vector<uint32_t> p, r;
        foldedCodePoints(path, p);
        foldedCodePoints(root, r);
        if (p.size() < r.size() || !std::equal(r.begin(), r.end(), p.begin()))
            return false;
        return p.size() == r.size() || r.back() == '/' || p[r.size()] == '/';
    }
    if (path.size() < root.size())
        return false;
    for (size_t k = 0; k < root.size(); ++k) {
        if (kAsciiFold[(unsigned char)path[k]] != kAsciiFold[(unsigned char)root[k]])
            return false;
    }
    // A prefix counts only if it ends at a folder boundary: "/home/an" is a prefix of
    // "/home/anna", but the next byte is "n", not "/". The size comparison comes first so that
    // `path[root.size()]` is not read past the end.
    return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

std::string normalizeRootPath(std::string path)
{
    // The limit of 2 keeps the last slash, so "//" becomes "/" and not an empty root, which
    // `isUnderRoot` would take as holding for all paths.
    while (path.size() >= 2 && path.back() == '/')
        path.pop_back();
    return path;
}

std::vector<std::string> splitRootList(std::string_view text)
{
    std::vector<std::string> roots;
    size_t start = 0;
    // For "a; b" the pieces are [0,1) and [2,4), the latter trimmed to [3,4). The last piece has
    // no separator; `semi` is then the text size, and `start` moves one past it and ends the loop.
    while (start <= text.size()) {
        size_t semi = text.find(';', start);
        if (semi == std::string_view::npos)
            semi = text.size();
        size_t b = start, e = semi;
        while (b < e && isBlank((unsigned char)text[b]))
            ++b;
        while (e > b && isBlank((unsigned char)text[e - 1]))
            --e;
        // Blank pieces must not get through, since an empty root matches every path in
        // `isUnderRoot`.
        if (e > b)
            roots.push_back(normalizeRootPath(std::string(text.substr(b, e - b))));
        start = semi + 1;
    }
    return roots;
}

} // namespace seek
