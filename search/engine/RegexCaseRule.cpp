/*
 * Rewrites a PCRE2 pattern so that, matched without case, a literal k or s no longer matches
 * KELVIN SIGN (U+212A) or LONG S (U+017F), and these two match just themselves. Rewriter moves a
 * shared position i through the pattern; escape, group and characterClass each read one construct
 * there and step past it. Two patterns grow side by side: any carries guards against the two
 * characters, while fast leaves the guards out and so suits subjects that hold neither. Syntax
 * that is not recognised makes run return false, and the result is then left as it was.
 */
#include "search/engine/RegexCaseRule.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// pcre2.h needs the code unit width before it is included; 8 makes generic names such as
// pcre2_compile stand for the 8-bit library, which reads UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace seek {

namespace {

constexpr std::uint32_t Kelvin = 0x212A;
constexpr std::uint32_t LongS = 0x17F;

bool isPartnerOutsideAscii(std::uint32_t c)
{
    return c == Kelvin || c == LongS;
}

// The partner outside ASCII of k, K, s and S; 0 for every other character.
std::uint32_t partnerOf(std::uint32_t c)
{
    if (c == 'k' || c == 'K')
        return Kelvin;
    if (c == 's' || c == 'S')
        return LongS;
    return 0;
}

// True for k, K, s, S and the two partners, whose caseless matching crosses the border of ASCII.
// run sends these through emitLiteral.
bool isCrossing(std::uint32_t c)
{
    return isPartnerOutsideAscii(c) || partnerOf(c) != 0;
}

// This spelling works inside and outside a class, so a ], ^, - or dot written this way needs no
// further quoting. The buffer has room for eight hex digits, the four characters around them and
// the final zero.
std::string hexEscape(std::uint32_t c)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%X}", unsigned(c));
    return buffer;
}

void appendUtf8(std::string &out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+212A takes this branch and gives E2 84 AA.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// One item of the pattern as the rewriting sees it.
struct Atom
{
    // Bad is the default, so an Atom returned before its kind is set tells the caller to give up.
    // End stands for the closing bracket of a class.
    enum Kind { Char, Other, End, Bad } kind = Bad;
    std::uint32_t c = 0; // Char: the character
    std::string text;    // the pattern text it was written as
};

struct Interval
{
    std::uint32_t lo, hi;
};

class Rewriter
{
public:
    Rewriter(std::string_view pattern, unsigned captureGroups)
        : p(pattern)
        , captures(captureGroups)
    {}

    bool run(CaseRulePatterns *out);

private:
    // The x options are followed because they decide whether blanks and # are pattern text or
    // layout. Other options are copied through without being tracked.
    struct Flags
    {
        bool extended = false;
        bool extendedMore = false;
    };

    bool at(std::size_t k, char c) const { return k < p.size() && p[k] == c; }
    // Moves past \Q (which starts a quoted run) or \E at i (a backslash).
    bool quoteMark(bool &quoted)
    {
        if (!at(i + 1, 'Q') && !at(i + 1, 'E'))
            return false;
        // Neither mark reaches the rewritten text, because quoted characters are written out as
        // escapes. A \E with no open run simply disappears.
        quoted = p[i + 1] == 'Q';
        i += 2;
        return true;
    }
    std::uint32_t decode(std::size_t &k) const;
    // Reads the escape at i (a backslash) and moves past it.
    Atom escape(bool inClass);
    // The text from i up to and with the first `close` at or after `from`.
    bool copyThrough(std::size_t from, char close);
    bool group();
    bool characterClass();
    bool optionLetters(std::size_t from, Flags &flags, std::size_t *end) const;
    bool classCovers(const std::vector<Interval> &intervals, const std::string &others, std::uint32_t c) const;
    void emitLiteral(const Atom &atom, bool quoted);
    void emitBoth(const std::string &text)
    {
        any += text;
        fast += text;
    }

    // A view, so the caller's pattern must stay alive while run works.
    std::string_view p;
    unsigned captures;
    std::size_t i = 0;
    Flags flags;
    // One entry for each open parenthesis, holding the flags to restore at its ), since an option
    // set inside a group ends with that group.
    std::vector<Flags> groups;
    std::string startOptions; // the leading (*...) items, for the class probes
    std::string any, fast;
};

// Reads one UTF-8 character at k and moves k past it. The lead byte tells how many bytes follow,
// and each of them adds six bits: E2 84 AA goes from 2 to 0x84 to 0x212A. The encoding is not
// checked; the bound on k just keeps a cut-off sequence within the pattern.
std::uint32_t Rewriter::decode(std::size_t &k) const
{
    const unsigned char b = (unsigned char)p[k];
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    std::uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++k;
    for (; extra > 0 && k < p.size(); --extra, ++k)
        c = (c << 6) | ((unsigned char)p[k] & 0x3F);
    return c;
}

// On success i moves past the escape and text holds its exact spelling; on failure the Atom is Bad
// and i stays at the backslash. inClass matters because in a class \b is a backspace and \1 an
// octal character, while outside they are an assertion and a back reference.
Atom Rewriter::escape(bool inClass)
{
    const std::size_t start = i;
    Atom a;
    if (i + 1 >= p.size())
        return a;
    const char e = p[i + 1];
    std::size_t k = i + 2;
    auto finish = [&](Atom::Kind kind, std::uint32_t c) {
        a.kind = kind;
        a.c = c;
        a.text = std::string(p.substr(start, k - start));
        i = k;
        return a;
    };
    auto braced = [&](int base, std::uint32_t *value) {
        // "{digits}" at k
        if (!at(k, '{'))
            return false;
        ++k;
        std::uint32_t v = 0;
        int digits = 0;
        while (k < p.size() && p[k] != '}') {
            const int d = base == 16 ? hexValue(p[k]) : (isOctal(p[k]) ? p[k] - '0' : -1);
            // The limit is tested before the next digit goes in, so v stays below 0x1100000 and
            // cannot wrap in 32 bits.
            if (d < 0 || v > 0x10FFFF)
                return false;
            v = v * std::uint32_t(base) + std::uint32_t(d);
            ++digits;
            ++k;
        }
        if (!at(k, '}') || digits == 0)
            return false;
        ++k;
        *value = v;
        return true;
    };
    auto skipTo = [&](char close) {
        while (k < p.size() && p[k] != close)
            ++k;
        if (k < p.size())
            ++k;
    };
    std::uint32_t v = 0;
    switch (e) {
    case 'x':
        if (at(k, '{'))
            return braced(16, &v) ? finish(Atom::Char, v) : a;
        // At most two digits belong to the escape, so \x4B1 is K followed by a plain 1. With no
        // digits the character is 0.
        for (int n = 0; n < 2 && k < p.size() && hexValue(p[k]) >= 0; ++n, ++k)
            v = v * 16 + std::uint32_t(hexValue(p[k]));
        return finish(Atom::Char, v);
    case 'o': return braced(8, &v) ? finish(Atom::Char, v) : a;
    case '0':
        for (int n = 0; n < 2 && k < p.size() && isOctal(p[k]); ++n, ++k)
            v = v * 8 + std::uint32_t(p[k] - '0');
        return finish(Atom::Char, v);
    case 'c':
        if (k >= p.size() || (unsigned char)p[k] >= 0x80)
            return a;
        // Lower case is raised first, then one bit is flipped, so \ca and \cA both give 0x41 ^
        // 0x40 = 1.
        v = std::uint32_t((p[k] >= 'a' && p[k] <= 'z') ? p[k] - 32 : p[k]) ^ 0x40;
        ++k;
        return finish(Atom::Char, v);
    case 'N':
        if (at(k, '{')) {
            if (!at(k + 1, 'U') || !at(k + 2, '+'))
                return a;
            std::size_t digitsAt = k + 3;
            v = 0;
            k = digitsAt;
            while (k < p.size() && hexValue(p[k]) >= 0)
                v = v * 16 + std::uint32_t(hexValue(p[k++]));
            if (k == digitsAt || !at(k, '}'))
                return a;
            ++k;
            return finish(Atom::Char, v);
        }
        return finish(Atom::Other, 0);
    case 'a': return finish(Atom::Char, 0x07);
    case 'e': return finish(Atom::Char, 0x1B);
    case 'f': return finish(Atom::Char, 0x0C);
    case 'n': return finish(Atom::Char, 0x0A);
    case 'r': return finish(Atom::Char, 0x0D);
    case 't': return finish(Atom::Char, 0x09);
    case 'b': return inClass ? finish(Atom::Char, 0x08) : finish(Atom::Other, 0);
    case 'p':
    case 'P':
        if (at(k, '{'))
            skipTo('}');
        else if (k < p.size())
            ++k;
        return finish(Atom::Other, 0);
    case 'g':
    case 'k':
        // A reference by name or number: \g{..} \g<..> \g'..' \gN \k<..> ...
        if (at(k, '{')) {
            // The name has to be taken whole: read as literals, a k or s in it would get a guard
            // written into the reference.
            skipTo('}');
        } else if (at(k, '<')) {
            skipTo('>');
        } else if (at(k, '\'')) {
            ++k;
            skipTo('\'');
        } else if (e == 'k') {
            return a;
        } else {
            if (at(k, '+') || at(k, '-'))
                ++k;
            while (k < p.size() && p[k] >= '0' && p[k] <= '9')
                ++k;
        }
        return finish(Atom::Other, 0);
    default: break;
    }
    if (e >= '1' && e <= '9') {
        if (!inClass) {
            // A back reference unless it cannot be one: then up to three
            // octal digits give a character, as PCRE2 reads it.
            std::size_t d = i + 1;
            unsigned long n = 0;
            // The cap on n keeps a long run of digits from overflowing.
            while (d < p.size() && p[d] >= '0' && p[d] <= '9' && n < 100000)
                n = n * 10 + unsigned(p[d++] - '0');
            // With twelve capture groups \12 is a reference; with two it is read again below as
            // octal and gives character 10. Numbers under 10, and those starting with 8 or 9, are
            // references whatever the count.
            if (n < 10 || e == '8' || e == '9' || n <= captures) {
                k = d;
                return finish(Atom::Other, 0);
            }
        } else if (e == '8' || e == '9') {
            return a;
        }
        // Reading starts over at the first digit, because the number above may have taken digits
        // that are not octal: \189 becomes character 1, and the 89 is left as plain text.
        k = i + 1;
        for (int n = 0; n < 3 && k < p.size() && isOctal(p[k]); ++n, ++k)
            v = v * 8 + std::uint32_t(p[k] - '0');
        return finish(Atom::Char, v);
    }
    if (isAsciiAlnum(e)) // \d \w \s \h \v \R \X \A \z \G \K \B \C and the like
        return finish(Atom::Other, 0);
    // Any other character escaped stands for itself.
    k = i + 1;
    // The escaped character can be longer than one byte, so decode moves k to its end.
    v = decode(k);
    return finish(Atom::Char, v);
}

// Copies unchanged into both patterns. The search for close begins at from, so the text before it
// may contain close itself. When close does not occur, nothing is written and i stays.
bool Rewriter::copyThrough(std::size_t from, char close)
{
    std::size_t k = from;
    while (k < p.size() && p[k] != close)
        ++k;
    if (k >= p.size())
        return false;
    emitBoth(std::string(p.substr(i, k + 1 - i)));
    i = k + 1;
    return true;
}

// Applies the letters to f and sets end to the ) or : behind them. A ^ is taken just in first
// place and clears both flags; xx-x sets both and clears them again. On a false return f may
// already be changed, which is why group passes a copy.
bool Rewriter::optionLetters(std::size_t from, Flags &f, std::size_t *end) const
{
    std::size_t k = from;
    bool unset = false;
    while (k < p.size() && p[k] != ')' && p[k] != ':') {
        const char c = p[k];
        if (c == '^') {
            if (unset || k != from)
                return false;
            f = Flags{};
        } else if (c == '-') {
            if (unset)
                return false;
            unset = true;
        } else if (c == 'x') {
            if (unset) {
                f.extended = f.extendedMore = false;
            } else if (at(k + 1, 'x')) {
                f.extended = f.extendedMore = true;
                ++k;
            } else {
                f.extended = true;
            }
        } else if (std::strchr("imnsJU", c) == nullptr) {
            return false;
        }
        ++k;
    }
    if (k >= p.size())
        return false;
    *end = k;
    return true;
}

// Reads from the ( to where the contents begin and pushes the flags to restore at the matching ).
// Constructs that are complete in themselves, such as verbs, comments, calls and callouts, are
// copied whole and push nothing; otherwise groups would fall out of step with the parentheses and
// run would refuse the pattern.
bool Rewriter::group()
{
    // i at "("
    if (at(i + 1, '*')) {
        std::size_t k = i + 2;
        while (k < p.size() && (isAsciiAlnum(p[k]) || p[k] == '_'))
            ++k;
        const std::string name(p.substr(i + 2, k - i - 2));
        static const char *const assertions[] = {"pla",
                                                 "plb",
                                                 "nla",
                                                 "nlb",
                                                 "napla",
                                                 "naplb",
                                                 "atomic",
                                                 "sr",
                                                 "asr",
                                                 "positive_lookahead",
                                                 "positive_lookbehind",
                                                 "negative_lookahead",
                                                 "negative_lookbehind",
                                                 "non_atomic_positive_lookahead",
                                                 "non_atomic_positive_lookbehind",
                                                 "script_run",
                                                 "atomic_script_run"};
        if (at(k, ':')) {
            // These open real groups whose contents need rewriting too, so the copy stops at the
            // colon.
            for (const char *assertion : assertions) {
                if (name == assertion) {
                    emitBoth(std::string(p.substr(i, k + 1 - i)));
                    i = k + 1;
                    groups.push_back(flags);
                    return true;
                }
            }
        }
        // A verb or a start option, with its name if any.
        const bool leading = any.size() == startOptions.size() && any == startOptions;
        const std::size_t before = any.size();
        if (!copyThrough(i, ')'))
            return false;
        // Items at the very start, such as (*UCP), can change what \w or [:alpha:] holds, so
        // classCovers has to repeat them. leading is true as long as any holds nothing but such
        // items.
        if (leading)
            startOptions += any.substr(before);
        return true;
    }
    if (!at(i + 1, '?')) {
        emitBoth("(");
        ++i;
        groups.push_back(flags);
        return true;
    }
    const std::size_t k = i + 2;
    if (k >= p.size())
        return false;
    const char c = p[k];
    auto open = [&](std::size_t length) {
        emitBoth(std::string(p.substr(i, length)));
        i += length;
        groups.push_back(flags);
        return true;
    };
    // For groups with a name or a condition, which is copied untouched: a guard put inside (?<key>
    // would spoil the name.
    auto openThrough = [&](char close) {
        const Flags outer = flags;
        if (!copyThrough(k + 1, close))
            return false;
        groups.push_back(outer);
        return true;
    };
    switch (c) {
    case '#': return copyThrough(k, ')');
    case ':':
    case '|':
    case '>':
    case '=':
    case '!':
    case '*': return open(3);
    case '<':
        if (at(k + 1, '=') || at(k + 1, '!') || at(k + 1, '*'))
            return open(4);
        return openThrough('>');
    case '\'': return openThrough('\'');
    case 'P':
        if (at(k + 1, '<'))
            return openThrough('>');
        if (at(k + 1, '=') || at(k + 1, '>'))
            return copyThrough(k, ')');
        return false;
    case '&':
    case 'R':
    case '+': return copyThrough(k, ')');
    case 'C': {
        std::size_t d = k + 1;
        if (d < p.size() && p[d] != ')' && !(p[d] >= '0' && p[d] <= '9')) {
            // A string argument; a doubled closing delimiter stands for itself.
            const char delimiter = p[d];
            const char close = delimiter == '{' ? '}' : delimiter;
            if (std::strchr("`'\"^%#${", delimiter) == nullptr)
                return false;
            // The string may hold a ), so its end is found before the closing bracket is looked
            // for: (?C"a)b") is copied up to the second ). At a doubled delimiter d steps over
            // both and the string goes on.
            for (++d;; ++d) {
                if (d >= p.size())
                    return false;
                if (p[d] == close) {
                    if (at(d + 1, close)) {
                        ++d;
                        continue;
                    }
                    break;
                }
            }
        }
        return copyThrough(d, ')');
    }
    case '(':
        if (at(k + 1, '?') || at(k + 1, '*')) {
            // The condition is an assertion, read as a group of its own.
            emitBoth("(?");
            // Taking just these two characters leaves i at the inner (, which run reads next as a
            // group. Two entries are then open, one for the conditional and one for its assertion.
            i += 2;
            groups.push_back(flags);
            return true;
        }
        return openThrough(')');
    default: break;
    }
    // (?-1) is a relative call, so a minus followed by a digit must be caught before optionLetters
    // would read it like (?-i).
    if (c == '-' && k + 1 < p.size() && p[k + 1] >= '0' && p[k + 1] <= '9')
        return copyThrough(k, ')');
    if (c >= '0' && c <= '9')
        return copyThrough(k, ')');
    Flags set = flags;
    std::size_t end = 0;
    if (!optionLetters(k, set, &end))
        return false;
    emitBoth(std::string(p.substr(i, end + 1 - i)));
    i = end + 1;
    if (p[end] == ':') {
        // The flags from before the change are pushed, so the ) of (?x:...) brings them back. (?x)
        // opens nothing and pushes nothing.
        groups.push_back(flags);
        flags = set;
    } else {
        flags = set; // to the end of the group it stands in
    }
    return true;
}

// Tells whether the class holds c, before any ^ is applied. Intervals are compared by number, so a
// k in the class does not count for KELVIN SIGN. Escapes and POSIX classes have no numbers here,
// so PCRE2 is asked by matching c alone against a small pattern such as ^[\w]$.
bool Rewriter::classCovers(const std::vector<Interval> &intervals, const std::string &others,
                           std::uint32_t c) const
{
    for (const Interval &r : intervals) {
        if (r.lo <= c && c <= r.hi)
            return true;
    }
    if (others.empty())
        return false;
    // What the class's escapes and POSIX classes hold, without case.
    const std::string probe = startOptions + "^[" + others + "]$";
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Compiled without PCRE2_CASELESS, so that an escape counts for the partner itself and not for
    // the k or s it folds to.
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(probe.data()), probe.size(), PCRE2_UTF, &error,
                                     &offset, nullptr);
    if (!code)
        return false;
    std::string subject;
    appendUtf8(subject, c);
    pcre2_match_data *data = pcre2_match_data_create(1, nullptr);
    const bool hit =
        data
        && pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data, nullptr)
               >= 0;
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return hit;
}

// Splits the class into intervals of characters and others, the text of its escapes and POSIX
// classes, then writes it once for each pattern. Both lists hold the class as written, with
// negation kept apart. A class whose intervals hold none of the crossing characters is copied as
// it stands.
bool Rewriter::characterClass()
{
    // i at "["
    for (const char *boundary : {"[[:<:]]", "[[:>:]]"}) {
        // In PCRE2 these two are word boundary assertions and not classes, so they are copied
        // before the bracket is parsed.
        if (p.substr(i, 7) == boundary) {
            emitBoth(boundary);
            i += 7;
            return true;
        }
    }
    const std::size_t start = i;
    ++i;
    const bool negated = at(i, '^');
    if (negated)
        ++i;
    std::vector<Interval> intervals;
    std::string others;
    bool quoted = false;
    bool first = true;
    // The next item of the class: a character, something else, or its end.
    auto next = [&]() -> Atom {
        for (;;) {
            if (i >= p.size())
                return Atom{};
            if (quoted) {
                if (p[i] == '\\' && at(i + 1, 'E')) {
                    quoted = false;
                    i += 2;
                    continue;
                }
                Atom a;
                a.kind = Atom::Char;
                a.c = decode(i);
                return a;
            }
            // A ] in first place is an ordinary character: []k] holds ] and k.
            if (p[i] == ']' && !first) {
                ++i;
                Atom a;
                a.kind = Atom::End;
                return a;
            }
            first = false;
            // Under xx, unquoted spaces and tabs in a class are layout and not members; plain x
            // leaves them as characters.
            if (flags.extendedMore && (p[i] == ' ' || p[i] == '\t')) {
                ++i;
                continue;
            }
            if (p[i] == '[' && at(i + 1, ':')) {
                const std::size_t close = p.find(":]", i + 2);
                if (close == std::string_view::npos)
                    return Atom{};
                Atom a;
                a.kind = Atom::Other;
                a.text = std::string(p.substr(i, close + 2 - i));
                i = close + 2;
                return a;
            }
            if (p[i] == '\\') {
                if (quoteMark(quoted))
                    continue;
                return escape(true);
            }
            Atom a;
            a.kind = Atom::Char;
            a.c = decode(i);
            return a;
        }
    };
    for (;;) {
        Atom a = next();
        if (a.kind == Atom::Bad)
            return false;
        if (a.kind == Atom::End)
            break;
        if (a.kind == Atom::Other) {
            others += a.text;
            continue;
        }
        // A \E right after the low end is taken now, so that the hyphen in [\Qa\E-z] is still seen
        // as making a range.
        if (quoted && p.substr(i, 2) == "\\E") {
            quoted = false;
            i += 2;
        }
        // A range when a hyphen follows that does not end the class.
        const std::size_t afterLow = i;
        const bool wasQuoted = quoted;
        // In [a-] the hyphen stands before the closing bracket, so it is read as a character of
        // its own on the next turn; a quoted hyphen is too.
        if (!quoted && at(i, '-') && !at(i + 1, ']') && i + 1 < p.size()) {
            ++i;
            const Atom high = next();
            if (high.kind == Atom::Char) {
                if (high.c < a.c)
                    return false;
                intervals.push_back({a.c, high.c});
                continue;
            }
            if (high.kind != Atom::Other)
                return false;
            // PCRE2 refuses a range that ends in a class escape.
            return false;
        }
        i = afterLow;
        quoted = wasQuoted;
        intervals.push_back({a.c, a.c});
    }
    const std::string original(p.substr(start, i - start));

    // crossing calls for guards in any; partnerInside means that KELVIN SIGN or LONG S itself lies
    // in an interval, as in \x{100}-\x{3000}.
    bool crossing = false, partnerInside = false;
    for (const Interval &r : intervals) {
        for (const std::uint32_t c :
             {std::uint32_t('k'), std::uint32_t('K'), std::uint32_t('s'), std::uint32_t('S'), Kelvin, LongS}) {
            if (r.lo <= c && c <= r.hi) {
                crossing = true;
                partnerInside |= isPartnerOutsideAscii(c);
            }
        }
    }
    // The class's characters with KELVIN SIGN and LONG S taken out.
    auto without = [&] {
        std::string body;
        auto add = [&body](std::uint32_t lo, std::uint32_t hi) {
            body += hexEscape(lo);
            if (hi > lo)
                body += "-" + hexEscape(hi);
        };
        // Cutting U+0100 to U+3000 adds 100-17E, then 180-2129, and after the inner loop the rest,
        // 212B-3000. The cuts must ascend because lo just moves up. An interval of one partner
        // alone leaves nothing, as lo ends above hi.
        for (const Interval &r : intervals) {
            std::uint32_t lo = r.lo;
            for (const std::uint32_t cut : {LongS, Kelvin}) { // ascending
                if (lo <= cut && cut <= r.hi) {
                    if (lo < cut)
                        add(lo, cut - 1);
                    lo = cut + 1;
                }
            }
            if (lo <= r.hi)
                add(lo, r.hi);
        }
        body += others;
        // A class of LONG S alone ends up empty, and [] is not an empty class in PCRE2. (?!) never
        // matches; for a negated class (?s:.) takes any character, newlines included.
        if (body.empty())
            return std::string(negated ? "(?s:.)" : "(?!)");
        return std::string("[") + (negated ? "^" : "") + body + "]";
    };
    // Without case, a partner left in the class would also match k or s, so fast needs it removed
    // even though its subjects hold no partners.
    fast += partnerInside ? without() : original;
    if (!crossing) {
        any += original;
        return true;
    }
    // KELVIN SIGN and LONG S as the class holds them without case.
    std::string extra;
    for (const std::uint32_t c : {Kelvin, LongS}) {
        // For [k] neither partner is covered and extra stays empty. For [^k] neither is covered
        // but negated is true, so both are added and the class goes on matching them.
        if (classCovers(intervals, others, c) != negated)
            extra += hexEscape(c);
    }
    // [k] becomes (?:(?!(?-i:[\x{212A}\x{17F}]))[\x{6B}]), and [^k] also gets the alternative
    // |(?-i:[\x{212A}\x{17F}]). The outer group lets a following quantifier apply to the whole,
    // and as it does not capture, group numbers stay as they were.
    any += "(?:(?!(?-i:[" + hexEscape(Kelvin) + hexEscape(LongS) + "]))" + without();
    if (!extra.empty())
        any += "|(?-i:[" + extra + "])";
    any += ")";
    return true;
}

// A plain k becomes (?:(?!(?-i:\x{212A}))k) in any and stays k in fast. The lookahead turns the
// partner away before k is tried; where (?-i) is in force it changes nothing, since k would not
// match the partner there.
void Rewriter::emitLiteral(const Atom &atom, bool quoted)
{
    const std::uint32_t c = atom.c;
    if (isPartnerOutsideAscii(c)) {
        // Switching case folding off keeps the partner from matching k or s, which fast needs as
        // much as any.
        emitBoth("(?-i:" + hexEscape(c) + ")");
        return;
    }
    // Quoted text has lost its \Q and \E, so a dot is written as \x{2E} to stay a literal.
    // Unquoted characters keep the spelling they had.
    const std::string text = quoted ? hexEscape(c) : atom.text;
    fast += text;
    if (partnerOf(c) != 0)
        any += "(?:(?!(?-i:" + hexEscape(partnerOf(c)) + "))" + text + ")";
    else
        any += text;
}

// Each turn takes one item at i. The quoted state is tested first, since brackets and # are
// ordinary characters inside \Q, then the layout allowed by x, and last the syntax characters. A
// \Q run may reach the end of the pattern without a \E.
bool Rewriter::run(CaseRulePatterns *out)
{
    bool quoted = false;
    while (i < p.size()) {
        const char c = p[i];
        if (quoted) {
            if (c == '\\' && at(i + 1, 'E')) {
                quoted = false;
                i += 2;
                continue;
            }
            Atom a;
            a.kind = Atom::Char;
            a.c = decode(i);
            emitLiteral(a, true);
            continue;
        }
        if (flags.extended && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) {
            emitBoth(std::string(1, c));
            ++i;
            continue;
        }
        if (flags.extended && c == '#') {
            std::size_t k = i;
            while (k < p.size() && p[k] != '\n')
                ++k;
            // A ( or [ in a comment must not count as syntax, so the comment is copied whole. The
            // newline that ends it is left for the blank test on the next turn.
            emitBoth(std::string(p.substr(i, k - i)));
            i = k;
            continue;
        }
        switch (c) {
        case '\\': {
            if (quoteMark(quoted))
                continue;
            const Atom a = escape(false);
            if (a.kind == Atom::Bad)
                return false;
            if (a.kind == Atom::Char)
                emitLiteral(a, false);
            else
                emitBoth(a.text);
            continue;
        }
        case '[':
            if (!characterClass())
                return false;
            continue;
        case '(':
            if (!group())
                return false;
            continue;
        case ')':
            // A ) with no open group refuses the pattern, as does a group still open at the end.
            if (groups.empty())
                return false;
            flags = groups.back();
            groups.pop_back();
            emitBoth(")");
            ++i;
            continue;
        default: break;
        }
        // Metacharacters such as . and * and the parts of {2} come through here as well and are
        // copied as they are, so a quantifier lands right behind the item it belongs to, guarded
        // or not.
        const std::size_t start = i;
        Atom a;
        a.kind = Atom::Char;
        a.c = decode(i);
        a.text = std::string(p.substr(start, i - start));
        if (isCrossing(a.c))
            emitLiteral(a, false);
        else
            emitBoth(a.text);
    }
    if (!groups.empty())
        return false;
    out->anySubject.swap(any);
    out->withoutPartners.swap(fast);
    return true;
}

} // namespace

// captureGroups must be the pattern's own number of capture groups, since escape uses it to tell a
// back reference from an octal character; too low a count would turn references such as \12 into
// characters.
bool applyCaseRule(std::string_view pattern, unsigned captureGroups, CaseRulePatterns *out)
{
    Rewriter rewriter(pattern, captureGroups);
    return rewriter.run(out);
}

} // namespace seek
