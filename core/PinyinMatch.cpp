/*
 * Decides whether a filter typed in Latin letters finds a name that may hold Chinese characters. A
 * filter of letters, digits and white space is tried on the full spellings built by PinyinTable,
 * then on the initials, then on the name itself; other filters go straight to the plain text test.
 * The code-to-letter lookup at the end serves PinyinTable::forms() when its table is empty.
 */
#include "core/PinyinMatch.h"

#include "core/PinyinTable.h"

namespace {

// A filter made of these can be a spelling; anything else is matched as text.
bool isSpellingFilter(const QString &filter)
{
    for (const QChar ch : filter) {
        const QChar upper = ch.toUpper();
        if (upper >= QLatin1Char('A') && upper <= QLatin1Char('Z'))
            continue;
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            continue;
        if (ch.isSpace())
            continue;
        return false;
    }
    return true;
}

bool anyContains(const QStringList &forms, const QString &filter)
{
    for (const QString &form : forms) {
        if (form.contains(filter, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

struct LetterRange
{
    quint16 first;
    quint16 last;
    char letter;
};

// The GB2312 level-1 characters are ordered by pinyin, so each initial
// letter owns one run of codes.
constexpr LetterRange kLetterRanges[] = {
    {0xB0A1, 0xB0C4, 'A'}, {0xB0C5, 0xB2C0, 'B'}, {0xB2C1, 0xB4ED, 'C'}, {0xB4EE, 0xB6E9, 'D'},
    {0xB6EA, 0xB7A1, 'E'}, {0xB7A2, 0xB8C0, 'F'}, {0xB8C1, 0xB9FD, 'G'}, {0xB9FE, 0xBBF6, 'H'},
    {0xBBF7, 0xBFA5, 'J'}, {0xBFA6, 0xC0AB, 'K'}, {0xC0AC, 0xC2E7, 'L'}, {0xC2E8, 0xC4C2, 'M'},
    {0xC4C3, 0xC5B5, 'N'}, {0xC5B6, 0xC5BD, 'O'}, {0xC5BE, 0xC6D9, 'P'}, {0xC6DA, 0xC8BA, 'Q'},
    {0xC8BB, 0xC8F5, 'R'}, {0xC8F6, 0xCBF0, 'S'}, {0xCBFA, 0xCDD9, 'T'}, {0xCDDA, 0xCEF3, 'W'},
    {0xCEF4, 0xD188, 'X'}, {0xD1B9, 0xD4D0, 'Y'}, {0xD4D1, 0xD7F9, 'Z'},
};

} // namespace

bool pinyinMatches(const QString &name, const QString &filter)
{
    return pinyinMatches(PinyinTable::instance(), name, filter);
}

// A form is either all full syllables or all initials, so 中国 is found by "zhongg" and "zg" but not
// by the mixed "zguo".
bool pinyinMatches(const PinyinTable &table, const QString &name, const QString &filter)
{
    if (!isSpellingFilter(filter))
        return name.contains(filter, Qt::CaseInsensitive);
    if (anyContains(table.forms(name, PinyinTable::Full), filter))
        return true;
    if (anyContains(table.forms(name, PinyinTable::Initials), filter))
        return true;
    // Still needed for an empty filter on a name without forms, such as an empty name: both form
    // tests fail there and this one answers true.
    return name.contains(filter, Qt::CaseInsensitive);
}

QChar gbInitialLetter(quint16 code)
{
    // Both ends belong to the range: 0xD6D0 lies within 0xD4D1 to 0xD7F9 and gives 'Z'.
    for (const LetterRange &range : kLetterRanges) {
        if (code >= range.first && code <= range.last)
            return QLatin1Char(range.letter);
    }
    return QLatin1Char('*');
}
