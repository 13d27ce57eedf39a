/*
 * Checks CSV output at three levels: the quoting of one field, the exact bytes of a finished file,
 * and what is left on disk when writing fails or is cancelled. A writer must be opened first and
 * is then filled by whole rows, or by single fields followed by endRow. The target changes only
 * when the writer finishes, and cancel drops what was written.
 */
#include "core/CsvWriter.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(CsvWriter, QuotesEveryFieldAndDoublesQuotes)
{
    // Quotes are doubled before the field is wrapped, so a lone quote becomes four. A null string
    // still yields an empty quoted field, and commas and line breaks stay as they are.
    const struct
    {
        QString field;
        QString expected;
    } cases[] = {
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("plain"), QStringLiteral("\"plain\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("\""), QStringLiteral("\"\"\"\"")},
        {QStringLiteral("a,b\nc"), QStringLiteral("\"a,b\nc\"")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CsvWriter::quoteField(c.field), c.expected) << qPrintable(c.field);
    EXPECT_EQ(CsvWriter::quoteChar(), QStringLiteral("\""));
    EXPECT_EQ(CsvWriter::escapeChar(), QStringLiteral("\""));
}

TEST(CsvWriter, WritesUtf8WithByteOrderMarkAndRows)
{
    testsupport::TempInstallDir dir;
    const QString path = dir.filePath(QStringLiteral("data/todo.csv"));
    {
        CsvWriter csv(path);
        ASSERT_TRUE(csv.open());
        csv.writeRow({QStringLiteral("日期"), QStringLiteral("内容")});
        csv.writeField(QStringLiteral("2024/01/02 周二"));
        csv.writeField(QStringLiteral("买\"牛奶\"\n和面包"));
        csv.endRow();
        // Destroyed while open: the file is still put in place.
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The byte order mark comes once, at the start, and every row ends in a bare line feed, the
    // last one included.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF")
                               + QStringLiteral("\"日期\",\"内容\"\n"
                                                "\"2024/01/02 周二\",\"买\"\"牛奶\"\"\n和面包\"\n")
                                     .toUtf8());
}

TEST(CsvWriter, FailuresKeepTheOldFile)
{
    testsupport::TempInstallDir dir;
    CsvWriter missing(dir.filePath(QStringLiteral("no/such/folder/x.csv")));
    EXPECT_FALSE(missing.open());
    // A writer that never opened has nothing to put in place, so close reports failure too.
    EXPECT_FALSE(missing.close());

    ASSERT_TRUE(dir.writeFile(QStringLiteral("data/old.csv"), "old"));
    {
        CsvWriter csv(dir.filePath(QStringLiteral("data/old.csv")));
        ASSERT_TRUE(csv.open());
        csv.writeRow({QStringLiteral("new")});
        csv.cancel();
    }
    EXPECT_EQ(dir.readFile(QStringLiteral("data/old.csv")), QByteArray("old"));
    // The listing also proves that no temporary file stays beside the old one.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::Files),
              QStringList{QStringLiteral("old.csv")});
}
