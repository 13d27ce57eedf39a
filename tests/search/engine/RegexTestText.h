#pragma once

// Names and regular expressions for the tests of regex terms: random ones
// built from pieces that hold case partners inside and outside ASCII, and
// the expression as the engine applies it, through QRegularExpression.

#include <random>
#include <string>

#include <QRegularExpression>

#include "search/engine/MatchContext.h"

namespace regextest {

// The pieces names and patterns are made of: letters of both cases, digits,
// separators, a Chinese character and KELVIN SIGN, whose case partner is "k".
const char *const kNamePieces[] = {"a",
                                   "b",
                                   "A",
                                   "B",
                                   "k",
                                   "K",
                                   "s",
                                   "x",
                                   "_",
                                   ".",
                                   "-",
                                   "0",
                                   "1",
                                   "2",
                                   "7",
                                   "8",
                                   "9",
                                   "IMG",
                                   "img",
                                   "\xE6\x96\x87",
                                   "\xE2\x84\xAA",
                                   "ab",
                                   "ba"};

inline std::string randomName(std::mt19937 &rng)
{
    std::string name;
    const int pieces = 1 + int(rng() % 7);
    for (int k = 0; k < pieces; ++k)
        name += kNamePieces[rng() % (sizeof(kNamePieces) / sizeof(kNamePieces[0]))];
    return name;
}

// One item of an expression, possibly quantified.
inline std::string randomItem(std::mt19937 &rng, int depth)
{
    const char *const atoms[] = {"a", "b",     "A",    "k",    "s",   "_",   "1",   "2", "\\.", "\\_",
                                 ".", "[0-9]", "[ab]", "[^a]", "\\d", "\\w", "\\D", "x", "IMG", "\xE6\x96\x87"};
    const char *const quantifiers[] = {"",     "",    "",    "?",  "*",  "+",  "{2}",  "{1,3}",
                                       "{2,}", "{0}", "{1}", "??", "*?", "+?", "{2}?", "{1,2}+"};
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

inline std::string randomPattern(std::mt19937 &rng)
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
inline QRegularExpression engineExpression(const std::string &pattern)
{
    QString text = QString::fromUtf8(pattern.data(), int(pattern.size()));
    seek::MatchContext::keepAsciiCasesApart(text);
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
}

inline bool expressionMatches(const QRegularExpression &re, const std::string &name)
{
    QString subject = QString::fromUtf8(name.data(), int(name.size()));
    seek::MatchContext::keepAsciiCasesApart(subject);
    return re.match(subject).hasMatch();
}

} // namespace regextest
