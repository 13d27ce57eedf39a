/*
 * Tests of the table that maps Chinese characters to pinyin readings, and of the name matching
 * built on it. The checks run from the bottom up: the format of the data compiled into the
 * program, the lookup of readings, the expansion of a name into its spelled forms, and the
 * comparison of a filter with those forms. Tests of real names go through the shared table
 * instance, while tests of expansion rules load small tables from temporary files. The last two
 * tests cover the fallback to first letters taken from GB code ranges, which a table without rows
 * relies on.
 */
#include "core/PinyinMatch.h"
#include "core/PinyinTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A table of our own: the readings of a test are exactly the ones it names.
class SmallTable
{
public:
    // Writes the rows behind a UTF-8 byte order mark, as the compiled-in data has it, and loads
    // them through the path constructor, so the real parser runs on them.
    explicit SmallTable(const QByteArray &lines)
    {
        const QString path = m_dir.filePath(QStringLiteral("table.dat"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray("\xEF\xBB\xBF") + lines);
        // Closing flushes the buffered bytes to disk. The table opens the file by its path, so
        // loading before this could see an empty or partial file.
        f.close();
        m_table = PinyinTable(path);
    }
    const PinyinTable &table() const { return m_table; }

private:
    // Declared before the table, so the directory exists before the table is loaded and is removed
    // after the table is destroyed.
    QTemporaryDir m_dir;
    PinyinTable m_table;
};

QString zhongGuo()
{
    return QStringLiteral("中国");
}

} // namespace

TEST(PinyinTable, CompiledInTableHasTheFormatAndTheTellingRows)
{
    QFile f(QStringLiteral(":/Files/res/Files/Mandarin.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    ASSERT_TRUE(data.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(data.contains('\r'));
    // Skips the three bytes of the byte order mark, which would otherwise become part of the first
    // key. A final newline yields no extra entry, so the count can be compared with the table's
    // size below.
    const QStringList lines = QString::fromUtf8(data.mid(3)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QRegularExpression lineFormat(QStringLiteral("^([0-9A-F]{4,5})\t[A-Z0-9]+( [A-Z0-9]+)*$"));
    uint previous = 0;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = lineFormat.match(line);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(line);
        const uint key = m.captured(1).toUInt(nullptr, 16);
        // Strictly greater, so this rules out duplicate keys as well as wrong order.
        ASSERT_GT(key, previous) << "not sorted at " << qPrintable(line);
        // The pattern alone would accept a padded key such as 04E2D.
        ASSERT_FALSE(m.captured(1).startsWith(QLatin1Char('0')));
        previous = key;
    }
    EXPECT_GT(lines.size(), 20000);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("3400\tQIU")));

    const PinyinTable &table = PinyinTable::instance();
    ASSERT_FALSE(table.isEmpty());
    // Holds because the keys are unique: a repeated key would replace its earlier row and make the
    // table smaller than the list of lines.
    EXPECT_EQ(table.size(), lines.size());
    EXPECT_EQ(table.readings(0x4E2D), QStringList{QStringLiteral("ZHONG")});
    EXPECT_EQ(table.readings(0x56FD), QStringList{QStringLiteral("GUO")});
    EXPECT_EQ(table.readings(0x5E86), QStringList{QStringLiteral("QING")});
    EXPECT_EQ(table.readings(0x91CD),
              (QStringList{QStringLiteral("ZHONG"), QStringLiteral("CHONG"), QStringLiteral("TONG")}));
    EXPECT_TRUE(table.readings(0x7EFF).contains(QStringLiteral("LV"))); // 绿: ü as V
}

TEST(PinyinMatch, FiltersOverTheCompiledInTable)
{
    struct Case
    {
        const char *name;
        const char *filter;
        bool match;
    };
    // A filter may start and end inside a syllable: "ongg" is found in ZHONGGUO from its third
    // letter on. A character with several readings matches through any one of them, so 重 accepts
    // both z and c as its initial.
    const Case cases[] = {
        {"中国", "zg", true},
        {"中国", "ZG", true},
        {"中国", "zhong", true},
        {"中国", "guo", true},
        {"中国", "zhongguo", true},
        {"中国", "ongg", true},
        {"中国", "ZhongGuo", true},
        {"中国", "zhong guo", false},          // the spellings hold no spaces
        {"zhong guo 中国", "zhong guo", true}, // ... unless the name does
        {"中国", "zhongguox", false},
        {"中国", "gz", false},
        {"中国", "zh-g", false}, // not a spelling: plain substring test
        {"报告-中国.doc", "告-中", true},
        {"报告-中国.doc", "-中国.DOC", true},
        {"重庆地图", "cqdt", true}, // 重 also reads CHONG
        {"重庆地图", "zqdt", true},
        {"重庆地图", "chongqing", true},
        {"报告2024.xlsx", "bg2024", true}, // digits pass through
        {"报告2024.xlsx", "baogao2", true},
        {"Readme 说明", "readme", true},
        {"说明", "", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pinyinMatches(QString::fromUtf8(c.name), QString::fromUtf8(c.filter)), c.match)
            << c.name << " / " << c.filter;
    }
}

TEST(PinyinTable, FormsCombineEveryReadingAndPassOtherCharactersThrough)
{
    // 乐 LE YUE, 强 QIANG JIANG, 中 ZHONG; 国 is left out of this table.
    const SmallTable small("4E50\tLE YUE\n5F3A\tQIANG JIANG\n4E2D\tZHONG\n"
                           "no tab here\nXYZ\tBAD\n3400\tQIU\n");
    const PinyinTable &t = small.table();
    // The three characters and U+3400 count. The line without a tab and the one whose key is not
    // hexadecimal are skipped without stopping the load.
    ASSERT_EQ(t.size(), 4);

    struct Case
    {
        const char *name;
        PinyinTable::Mode mode;
        QStringList forms;
    };
    // The order of the forms matters to the comparison: the first character's readings change
    // fastest. For 乐强, form 1 takes YUE with QIANG and form 2 takes LE with JIANG.
    const Case cases[] = {
        {"乐中", PinyinTable::Full, {"LEZHONG", "YUEZHONG"}},
        {"乐中", PinyinTable::Initials, {"LZ", "YZ"}},
        {"乐强", PinyinTable::Full, {"LEQIANG", "YUEQIANG", "LEJIANG", "YUEJIANG"}},
        {"乐强", PinyinTable::Initials, {"LQ", "YQ", "LJ", "YJ"}},
        {"乐强", PinyinTable::Lower, {"leqiang", "yueqiang", "lejiang", "yuejiang"}},
        // Other characters are readings of their own, in the mode's case.
        {"a1-中.Txt", PinyinTable::Initials, {"A1-Z.TXT"}},
        {"a1-中.Txt", PinyinTable::Full, {"A1-ZHONG.TXT"}},
        {"a1-中.Txt", PinyinTable::Lower, {"a1-zhong.txt"}},
        // U+3400 lies outside the looked-up range although the table lists it.
        {"\xE3\x90\x80中", PinyinTable::Full, {"\xE3\x90\x80ZHONG"}},
        // A character the table lacks adds nothing.
        {"中国", PinyinTable::Full, {"ZHONG"}},
        {"国", PinyinTable::Full, {}},
        {"", PinyinTable::Full, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(t.forms(QString::fromUtf8(c.name), c.mode), c.forms) << c.name;

    EXPECT_TRUE(pinyinMatches(t, QStringLiteral("中国"), QStringLiteral("zh")));
    // 国 has no row here, so the initials are just Z and the spelling is ZHONG. That spelling is
    // what "zh" matched above.
    EXPECT_FALSE(pinyinMatches(t, QStringLiteral("中国"), QStringLiteral("zg")));
}

TEST(PinyinTable, LaterLineReplacesEarlierOne)
{
    // The second row replaces the readings instead of adding to them, so CHUNG must be gone.
    const SmallTable small("4E2D\tCHUNG\n4E2D\tZHONG ZHONGX\n");
    EXPECT_EQ(small.table().readings(0x4E2D), (QStringList{QStringLiteral("ZHONG"), QStringLiteral("ZHONGX")}));
}

TEST(PinyinTable, FormsStopGrowingPastTheLimit)
{
    // 乐 has two readings: ten of them make 1024 forms, more than the limit,
    // and from then on each form takes reading i modulo n.
    const SmallTable small("4E50\tLE YUE\n5F3A\tQIANG JIANG XIANG\n");
    const QString tenLe = QString(10, QChar(0x4E50));
    const QStringList ten = small.table().forms(tenLe, PinyinTable::Initials);
    EXPECT_EQ(ten.size(), 1024);
    EXPECT_EQ(QSet<QString>(ten.begin(), ten.end()).size(), 1024); // every combination once

    // Multiplying on would give 1024 * 3 * 2 = 6144 forms. The list stays at 1024, and each form
    // just gets one more letter per character.
    const QStringList more = small.table().forms(tenLe + QChar(0x5F3A) + QChar(0x4E50), PinyinTable::Initials);
    ASSERT_EQ(more.size(), 1024);
    const char strong[] = {'Q', 'J', 'X'};
    const char happy[] = {'L', 'Y'};
    // Form 4, for example, ends in J and L, since 4 % 3 is 1 and 4 % 2 is 0.
    for (int i = 0; i < more.size(); ++i) {
        ASSERT_EQ(more.at(i).size(), 12);
        ASSERT_EQ(more.at(i).at(10), QLatin1Char(strong[i % 3])) << i;
        ASSERT_EQ(more.at(i).at(11), QLatin1Char(happy[i % 2])) << i;
    }

    // At 512 forms (not past the limit) a three-reading character still
    // multiplies the list.
    EXPECT_EQ(small.table().forms(QString(9, QChar(0x4E50)) + QChar(0x5F3A), PinyinTable::Initials).size(), 1536);
}

TEST(PinyinTable, EmptyTableFallsBackToGbFirstLetters)
{
    // A path that cannot be opened leaves a table without rows instead of failing.
    const PinyinTable empty(QStringLiteral("/nonexistent/Mandarin.dat"));
    ASSERT_TRUE(empty.isEmpty());
    // Chinese characters add their first letter to the first form, whatever the mode.
    EXPECT_EQ(empty.forms(zhongGuo(), PinyinTable::Full), QStringList{QStringLiteral("ZG")});
    // The fallback letters stay upper case even in Lower mode. Matching still works with a
    // lower-case filter, as the "zg" check below shows.
    EXPECT_EQ(empty.forms(zhongGuo(), PinyinTable::Lower), QStringList{QStringLiteral("ZG")});
    EXPECT_EQ(empty.forms(QStringLiteral("a中b"), PinyinTable::Lower), QStringList{QStringLiteral("aZb")});
    EXPECT_TRUE(pinyinMatches(empty, zhongGuo(), QStringLiteral("zg")));
    EXPECT_FALSE(pinyinMatches(empty, zhongGuo(), QStringLiteral("zhongguo")));
}

TEST(PinyinMatch, GbInitialLetterRanges)
{
    struct Case
    {
        quint16 code;
        char letter;
    };
    // The codes are GB2312 byte pairs, not Unicode: 0xB9FA is 国 and 0xD6D0 is 中. Neighbouring
    // values pin the edges, such as 0xB0C4 as the last A and 0xB0C5 as the first B. Codes between
    // two ranges, like 0xCBF1 to 0xCBF9 between S and T, and codes outside them all give '*'.
    const Case cases[] = {
        {0xB0A1, 'A'}, {0xB0C4, 'A'}, {0xB0C5, 'B'}, {0xB9FA, 'G'}, {0xC5B6, 'O'}, {0xCBF0, 'S'}, {0xCBF1, '*'},
        {0xCBF9, '*'}, {0xCBFA, 'T'}, {0xD188, 'X'}, {0xD189, '*'}, {0xD1B8, '*'}, {0xD1B9, 'Y'}, {0xD6D0, 'Z'},
        {0xD7F9, 'Z'}, {0xD7FA, '*'}, {0xB0A0, '*'}, {0x0041, '*'}, {0xFFFF, '*'},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gbInitialLetter(c.code), QLatin1Char(c.letter)) << std::hex << c.code;
}
