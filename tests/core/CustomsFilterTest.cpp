/*
 * Checks how a set of custom rules is turned into a filter and which files that filter lets
 * through. makeCustomsFilter copies the rules and decides whether the extension test applies.
 * matchesCustomsFilter then judges a real file by its name and modification time.
 * matchesCustomsKeywords is also tested alone, since it needs only a name and a word list.
 */
#include "core/CustomsFilter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CustomsFilter, ExtensionTestOnlyForATypeWithAList)
{
    // The extension test needs both a type other than CustomTypeAll and a list with entries. An
    // own list that is still empty must not switch it on, or no file would be shown.
    const struct
    {
        int typeId;
        QStringList exts;
        bool active;
    } cases[] = {
        {CustomTypeAll, {}, false},
        {CustomTypeAll, {QStringLiteral(".pdf")}, false},
        {CustomTypeImages, {QStringLiteral(".png")}, true},
        {CustomTypeOwnList, {}, false},
        {CustomTypeOwnList, {QStringLiteral(".md")}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        QCustomsData rules;
        rules.organizeDir = QStringLiteral("/data/box");
        rules.typeId = c.typeId;
        rules.exts = c.exts;
        rules.keywords = QStringList{QStringLiteral("k")};
        // This and the recent-files rule differ from the filter's defaults, so a value that is not
        // copied makes the checks below fail.
        rules.hideTemp = false;
        rules.recentOnly = true;
        rules.recentDays = 7;
        const CustomsFilter f = makeCustomsFilter(rules);
        EXPECT_EQ(f.extFilterActive, c.active) << c.typeId;
        EXPECT_EQ(f.organizeDir, rules.organizeDir);
        EXPECT_EQ(f.exts, c.exts);
        EXPECT_EQ(f.keywords, rules.keywords);
        EXPECT_FALSE(f.hideTemp);
        EXPECT_TRUE(f.recentOnly);
        EXPECT_EQ(f.recentDays, 7);
    }
}

TEST(CustomsFilter, FileRules)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Creates a one-byte file whose modification time lies the given number of days back, and
    // returns fresh information on it.
    auto file = [&](const QString &name, int daysOld) {
        const QString p = tmp.filePath(name);
        QFile f(p);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // lambda that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Closing writes out the buffered byte first. Written after the time was set, it would
        // move the modification time back to now.
        f.close();
        // setFileTime needs an open file, and ReadWrite opens it without truncating.
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addDays(-daysOld), QFileDevice::FileModificationTime));
        return QFileInfo(p);
    };
    CustomsFilter plain; // hide temporary files, nothing else
    CustomsFilter showTemp;
    showTemp.hideTemp = false;
    CustomsFilter recent;
    recent.recentOnly = true;
    // The table uses files of 29 and 31 days, a full day on either side of this limit, so the time
    // the test takes to run cannot change the outcome.
    recent.recentDays = 30;
    CustomsFilter docs;
    docs.extFilterActive = true;
    // One entry is in capitals, so that "Doc.Docx" matches only if case is ignored on both sides.
    docs.exts = QStringList{QStringLiteral(".pdf"), QStringLiteral(".DOCX")};
    CustomsFilter keywords;
    keywords.keywords = QStringList{QStringLiteral("plan"), QStringLiteral("报告")};
    // Keeps the list but turns the test off, which shows that the flag decides and not the
    // presence of a list.
    CustomsFilter listWithoutTest = docs;
    listWithoutTest.extFilterActive = false;

    const struct
    {
        const char *what;
        QString name;
        int daysOld;
        // A reference, so the filters above must outlive the table.
        const CustomsFilter &filter;
        bool shown;
    } cases[] = {
        {"ordinary file", QStringLiteral("a.txt"), 0, plain, true},
        {"temporary .tmp", QStringLiteral("b.tmp"), 0, plain, false},
        {"log in capitals", QStringLiteral("run.LOG"), 0, plain, false},
        {".cache", QStringLiteral("x.cache"), 0, plain, false},
        {"Office lock file", QStringLiteral("~$report.docx"), 0, plain, false},
        {"lock file with hideTemp off", QStringLiteral("~$report2.docx"), 0, showTemp, true},
        {".tmp with hideTemp off", QStringLiteral("c.tmp"), 0, showTemp, true},
        {"modified within the days", QStringLiteral("new.txt"), 29, recent, true},
        {"modified before the days", QStringLiteral("old.txt"), 31, recent, false},
        {"old file without the rule", QStringLiteral("old2.txt"), 400, plain, true},
        {"listed extension", QStringLiteral("doc.pdf"), 0, docs, true},
        {"listed extension, other case", QStringLiteral("Doc.Docx"), 0, docs, true},
        {"extension not listed", QStringLiteral("pic.png"), 0, docs, false},
        {"no suffix under the test", QStringLiteral("README"), 0, docs, false},
        {"no suffix without the test", QStringLiteral("README2"), 0, plain, true},
        {"list present but test off", QStringLiteral("pic2.png"), 0, listWithoutTest, true},
        {"keyword in the name, any case", QStringLiteral("Q3-PLAN.txt"), 0, keywords, true},
        {"Chinese keyword", QStringLiteral("年度报告.txt"), 0, keywords, true},
        {"no keyword in the name", QStringLiteral("notes.txt"), 0, keywords, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(matchesCustomsFilter(file(c.name, c.daysOld), c.filter), c.shown);
    }
}

TEST(CustomsFilter, KeywordRules)
{
    // An empty list sets no condition, but a list of nothing except empty words matches no name.
    // An empty word beside a real one is skipped: "proj" alone decides for "Projects", in any
    // case.
    const struct
    {
        QString name;
        QStringList keywords;
        bool matches;
    } cases[] = {
        {QStringLiteral("anything"), {}, true},
        {QStringLiteral("anything"), {QString(), QString()}, false},
        {QStringLiteral("Projects"), {QString(), QStringLiteral("proj")}, true},
        {QStringLiteral("Projects"), {QStringLiteral("photo")}, false},
        {QString(), {QStringLiteral("a")}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(matchesCustomsKeywords(c.name, c.keywords), c.matches)
            << qPrintable(c.name) << " " << qPrintable(c.keywords.join(QLatin1Char('|')));
}
