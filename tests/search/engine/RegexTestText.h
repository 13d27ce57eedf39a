#pragma once

// Names and regular expressions for the tests of regex terms: random ones
// built from pieces that hold case partners inside and outside ASCII, and
// the expression as the engine applies it, through QRegularExpression.

#include <random>
#include <string>

#include <QRegularExpression>

namespace regextest {

// The pieces names and patterns are made of: letters of both cases, digits,
// separators, a Chinese character, KELVIN SIGN and LONG S, whose case
// partners under Unicode are "k" and "s"; in patterns also these two and
// their partners as escapes, in classes and in ranges.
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
                                   "\xC5\xBF",
                                   "S",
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
    const char *const atoms[] = {"a",
                                 "b",
                                 "A",
                                 "k",
                                 "s",
                                 "_",
                                 "1",
                                 "2",
                                 "\\.",
                                 "\\_",
                                 ".",
                                 "[0-9]",
                                 "[ab]",
                                 "[^a]",
                                 "\\d",
                                 "\\w",
                                 "\\D",
                                 "x",
                                 "IMG",
                                 "\xE6\x96\x87",
                                 "\xE2\x84\xAA",
                                 "\\x{212A}",
                                 "\\x{17F}",
                                 "\\x6B",
                                 "\\123",
                                 "[k]",
                                 "[^k]",
                                 "[a-z]",
                                 "[^s-z]",
                                 "[\\x{17F}x]",
                                 "[^\\x{212A}]",
                                 "\\Qk\\E",
                                 "(?-i:s)",
                                 "\\w"};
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

// The expression as the engine applies it, made another way than the
// engine makes it: KELVIN SIGN and LONG S, typed or as "\x{212A}" and
// "\x{17F}", stand in pattern and subject for letters of the same kinds that
// have no case partner at all, U+03D2 (an upper-case letter) and U+0138 (a
// lower-case letter). That holds for the patterns and names of these tests,
// which hold neither stand-in and ask for no script by name.
inline QString withoutCrossingPartners(QString text)
{
    text.replace(QStringLiteral("\\x{212A}"), QStringLiteral("\\x{3D2}"));
    text.replace(QStringLiteral("\\x{17F}"), QStringLiteral("\\x{138}"));
    for (QChar &c : text) {
        if (c.unicode() == 0x212A)
            c = QChar(0x03D2);
        else if (c.unicode() == 0x017F)
            c = QChar(0x0138);
    }
    return text;
}

inline QRegularExpression engineExpression(const std::string &pattern)
{
    return QRegularExpression(withoutCrossingPartners(QString::fromUtf8(pattern.data(), int(pattern.size()))),
                              QRegularExpression::CaseInsensitiveOption);
}

inline bool expressionMatches(const QRegularExpression &re, const std::string &name)
{
    return re.match(withoutCrossingPartners(QString::fromUtf8(name.data(), int(name.size())))).hasMatch();
}

} // namespace regextest
