#pragma once

// Matching a name against a filter typed in Latin letters: "zg", "zhongguo"
// and "ongg" all find 中国. The partition cards ask this when the filter is
// not a plain substring of a name that holds Chinese characters.

#include <QChar>
#include <QString>

class PinyinTable;

// Whether `filter` matches `name`. A filter with anything but Latin letters,
// digits and white space is a plain case-insensitive substring test.
// Otherwise it matches when any full spelling of the name, or any spelling
// of its initials, or the name itself contains it, ignoring case. Spellings
// hold no spaces, so "zhong guo" does not match 中国.
bool pinyinMatches(const QString &name, const QString &filter);
// The same over a given table (tests, or a caller that holds its own).
bool pinyinMatches(const PinyinTable &table, const QString &name, const QString &filter);

// The first pinyin letter of a GB2312 character from its two-byte code
// (first byte * 256 + second byte), 'A' to 'Z' without I, U and V; '*' for a
// code outside the letter ranges (punctuation, rare characters, and the
// unassigned 0xCBF1-0xCBF9 and 0xD189-0xD1B8).
QChar gbInitialLetter(quint16 code);
