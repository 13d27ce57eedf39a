#include "search/engine/RegexLiteral.h"

#include <algorithm>
#include <cstring>

#include "search/engine/TextMatch.h"

namespace seek {

namespace {

// Escapes that stand for one character class or an assertion and take no
// argument; any other letter or digit after a backslash ends the analysis.
bool isPlainClassEscape(char c)
{
    return c && std::strchr("dDwWsSbBAzZGhHvVRX", c) != nullptr;
}

bool isQuantifierStart(char c)
{
    return c == '?' || c == '*' || c == '+' || c == '{';
}

// Moves `i` past the quantifier that starts there ("?", "*", "+", "{n}",
// "{n,}", "{n,m}") and its lazy or possessive suffix. False for a "{" that
// opens no count this reader is sure of: the expression engine may take it
// as text, so nothing after it is followed.
bool skipQuantifier(std::string_view p, size_t &i)
{
    if (p[i] == '{') {
        size_t j = i + 1;
        while (j < p.size() && ((p[j] >= '0' && p[j] <= '9') || p[j] == ','))
            ++j;
        if (j >= p.size() || p[j] != '}' || j == i + 1 || p[i + 1] == ',')
            return false;
        i = j + 1;
    } else {
        ++i;
    }
    if (i < p.size() && (p[i] == '?' || p[i] == '+'))
        ++i;
    return true;
}

} // namespace

std::vector<std::string> requiredRegexLiterals(std::string_view p)
{
    if (p.find('|') != std::string_view::npos || p.find("(?") != std::string_view::npos
        || p.find("(*") != std::string_view::npos)
        return {};

    std::vector<std::string> runs;
    std::string run;
    int depth = 0;
    auto endRun = [&] {
        if (!run.empty())
            runs.push_back(run);
        run.clear();
    };

    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        // One literal character (possibly escaped) at depth 0, to which a
        // quantifier may apply.
        char literal = 0;
        bool isLiteral = false;
        if (c == '\\') {
            if (i + 1 >= p.size())
                return {};
            const char e = p[i + 1];
            const bool alnum = (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || (e >= '0' && e <= '9');
            if (alnum) {
                if (!isPlainClassEscape(e))
                    return {};
                endRun();
                i += 2;
                continue;
            }
            if ((unsigned char)e >= 0x80)
                return {};
            literal = e;
            isLiteral = true;
            i += 2;
        } else if (c == '[') {
            endRun();
            size_t j = i + 1;
            if (j < p.size() && p[j] == '^')
                ++j;
            if (j < p.size() && p[j] == ']')
                ++j;
            while (j < p.size() && p[j] != ']') {
                if (p[j] == '\\')
                    ++j;
                else if (p[j] == '[' && j + 1 < p.size()
                         && (p[j + 1] == ':' || p[j + 1] == '.' || p[j + 1] == '='))
                    return {};
                ++j;
            }
            if (j >= p.size())
                return {};
            i = j + 1;
        } else if (c == '(') {
            endRun();
            ++depth;
            ++i;
        } else if (c == ')') {
            endRun();
            if (--depth < 0)
                return {};
            ++i;
        } else if (c == '.' || c == '^' || c == '$') {
            endRun();
            ++i;
        } else if (isQuantifierStart(c)) {
            // A quantifier after a group, a class or an escape: that item may
            // repeat or be absent, and the count is no text of the name.
            endRun();
            if (!skipQuantifier(p, i))
                return {};
        } else if (c == ']' || c == '}') {
            // A stray bracket (text to the expression; not needed here).
            endRun();
            ++i;
        } else if ((unsigned char)c >= 0x80) {
            endRun();
            ++i;
        } else {
            literal = c;
            isLiteral = true;
            ++i;
        }

        if (!isLiteral)
            continue;
        if (depth > 0) {
            endRun();
            continue;
        }
        const char next = i < p.size() ? p[i] : 0;
        if (next == '?' || next == '*' || next == '{') {
            // The character may be absent (or its count is open): drop it.
            endRun();
        } else if (next == '+') {
            run.push_back(char(kAsciiFold[(unsigned char)literal]));
            endRun();
        } else {
            run.push_back(char(kAsciiFold[(unsigned char)literal]));
            continue;
        }
        if (!skipQuantifier(p, i))
            return {};
    }
    endRun();
    std::stable_sort(runs.begin(), runs.end(),
                     [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
    return runs;
}

std::string requiredRegexLiteral(std::string_view pattern)
{
    const std::vector<std::string> runs = requiredRegexLiterals(pattern);
    return runs.empty() ? std::string() : runs.front();
}

} // namespace seek
