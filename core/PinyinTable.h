#pragma once

// The Mandarin readings of the Chinese characters, and the pinyin spellings
// of a name built from them, so that a user can find 中国 by typing "zg" or
// "zhongguo" (see PinyinMatch.h for the matcher).
//
// The readings come from the compiled-in table ":/Files/res/Files/Mandarin.dat":
// UTF-8 (a byte-order mark is skipped), one line per character, LF-ended:
//   <code point, upper-case hex, no leading zeros> TAB <reading> [SPACE <reading>...]
// A reading is an upper-case syllable without tone marks, "V" for u-umlaut
// ("LV"). A later line with the same key replaces an earlier one; lines
// without a tab or with a key that is not hexadecimal are passed over.
//
// instance() loads the table once per process (thread-safe); afterwards the
// object is read-only and may be used from any thread. When the table cannot
// be read it stays empty, and forms() falls back to first letters computed
// from the character's GB18030 code.

#include <QHash>
#include <QString>
#include <QStringList>

class PinyinTable
{
public:
    enum Mode {
        Initials, // each reading's first letter, upper-case
        Full,     // each reading upper-case
        Lower     // each reading lower-case
    };

    // The process-wide table, read from the compiled-in resource on first use.
    static const PinyinTable &instance();

    // A table read from `path` (a resource or a file); empty when unreadable.
    explicit PinyinTable(const QString &path);
    // An empty table.
    PinyinTable() = default;

    bool isEmpty() const { return m_readings.isEmpty(); }
    int size() const { return m_readings.size(); }

    // The readings of one code point (empty when the table has none).
    QStringList readings(uint codePoint) const { return m_readings.value(codePoint); }

    // Every spelling of `name` in `mode`. Characters outside U+4E00..U+9FFF
    // pass through as themselves (upper- or lower-cased by the mode); a
    // character of that range without readings adds nothing. A character
    // with n readings multiplies the list n-fold, so the list holds every
    // combination, until it holds more than 1000 forms: from then on it no
    // longer grows and form i takes reading i modulo n.
    // With an empty table each Chinese character adds its GB2312 first letter
    // (gbInitialLetter) to the first form only, whatever the mode.
    QStringList forms(const QString &name, Mode mode) const;

    // Forms beyond this count stop the multiplication.
    static constexpr int kFormLimit = 1000;

private:
    void load(const QString &path);

    QHash<uint, QStringList> m_readings;
};
