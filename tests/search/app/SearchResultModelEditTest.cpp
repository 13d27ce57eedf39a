/*
 * Exercises the operations of SearchResultModel that change the disk, the catalogue or the result:
 * renaming, removing paths, dropping a vanished file and removing a record. Apart from the file
 * name check, each test fills a ResultCatalogue, calls finish() on it, and hands it to the model
 * with setCatalogue() before setResults(). The checks then compare the rows with the records in
 * c.db and the files below c.base(), which have to agree afterwards. Two tests keep names that
 * differ only in case side by side, so a case-sensitive file system is needed.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ResultTestCatalogue.h"
#include "search/app/SearchResultModel.h"

using resulttest::ResultCatalogue;

namespace {

// A file that cannot be opened gives the same empty array as an empty file. The callers write
// non-empty contents first, so a lost file still fails their comparison.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE leaves only this helper when it fails; the calling test records the failure and goes
// on. The content reaches the disk when the QFile is destroyed at the end.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Compares the displayed name with its case, so "c.txt" and "C.txt" find different rows. With no
// match the -1 goes straight into renameRow() or index(), where the caller's own check has to
// fail.
int rowOf(const SearchResultModel &model, const QString &name)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 1).data().toString() == name)
            return row;
    }
    return -1;
}

// The name comes as a pointer and a length, so the string is built from both and does not depend
// on a terminating zero.
std::string recordName(const seek::Database &db, std::uint32_t id)
{
    const auto n = db.recordName(db.records[id]);
    return std::string(n.first, n.second);
}

} // namespace

TEST(SearchResultModelEdit, ValidFileNames)
{
    const struct
    {
        const char *name;
        bool valid;
    } cases[] = {
        {"report.txt", true}, {"报告 2024.docx", true}, {".gitignore", true}, {"", false},    {".", false},
        {"..", false},        {"name.", false},         {"name ", false},     {"a?b", false}, {"a*b", false},
        {"a/b", false},       {"a\\b", false},          {"a:b", false},       {"a|b", false}, {"a<b", false},
        {"a\"b", false},      {"tab\there", false}};
    // fromUtf8 is needed for the non-ASCII name in the table; the k.name in the message tells
    // which case failed.
    for (const auto &k : cases)
        EXPECT_EQ(SearchResultModel::isValidFileName(QString::fromUtf8(k.name)), k.valid) << k.name;
}

// Files found by a folder walk carry no file number; they are renamed all the same.
TEST(SearchResultModelEdit, RenamesWalkedFilesAndFolders)
{
    ResultCatalogue c;
    std::uint32_t docsRecord = 0;
    // addFolder() returns the value that addFile() takes as a parent, while the record id that
    // goes into a result list is written through the pointer. The two are kept in separate
    // variables and must not be swapped.
    const std::uint32_t docs = c.addFolder(c.root(), "docs", true, &docsRecord);
    const std::uint32_t a = c.addFile(docs, "a.txt");
    const std::uint32_t report = c.addFile(docs, "report.txt");
    c.finish();
    ASSERT_EQ(std::uint64_t(c.db.records[a].frn), 0u);
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList({docsRecord, a, report}));
    model.setQueryText(QString());
    // Runs what setResults() left in the event queue before the spy exists, so that the signals
    // counted below belong to the rename.
    QCoreApplication::processEvents();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // A change of case only.
    ASSERT_TRUE(model.renameRow(rowOf(model, "a.txt"), QStringLiteral("  A.txt ")));
    // The blanks around the new name are trimmed before the file is renamed.
    EXPECT_TRUE(QFileInfo::exists(c.base() + "/docs/A.txt"));
    EXPECT_FALSE(QFileInfo::exists(c.base() + "/docs/a.txt"));
    // A rename turns the old record into a tombstone, so the id for the new name has to be read
    // from the row and not taken from a.
    EXPECT_TRUE(c.db.records[a].isTombstone());
    const int row = rowOf(model, "A.txt");
    // The row keeps its place between docs (row 0) and report.txt (row 2).
    ASSERT_EQ(row, 1);
    const std::uint32_t renamed = model.index(row, 1).data(SearchResultModel::RecordIdRole).toUInt();
    EXPECT_EQ(recordName(c.db, renamed), "A.txt");
    EXPECT_EQ(model.pathForRow(row), c.base() + "/docs/A.txt");
    EXPECT_FALSE(changed.isEmpty());

    // The same name again: true, nothing happens.
    EXPECT_TRUE(model.renameRow(row, QStringLiteral("A.txt")));
    EXPECT_EQ(model.index(row, 1).data(SearchResultModel::RecordIdRole).toUInt(), renamed);

    // A folder: the paths below it follow.
    ASSERT_TRUE(model.renameRow(rowOf(model, "docs"), QStringLiteral("papers")));
    // Only the folder was renamed, yet both files below it must report the new path: one is asked
    // through pathForRow(), the other, itself renamed before, through the folder column.
    EXPECT_TRUE(QFileInfo(c.base() + "/papers").isDir());
    EXPECT_EQ(model.pathForRow(rowOf(model, "report.txt")), c.base() + "/papers/report.txt");
    EXPECT_EQ(model.index(rowOf(model, "A.txt"), 2).data().toString(), c.base() + "/papers");
}

TEST(SearchResultModelEdit, RenameNeverReplacesAnotherFile)
{
    ResultCatalogue c;
    const std::uint32_t lower = c.addFile(c.root(), "c.txt");
    const std::uint32_t upper = c.addFile(c.root(), "C.txt");
    const std::uint32_t other = c.addFile(c.root(), "d.txt");
    c.finish();
    // Different contents let the loop tell which file sits behind a name, so even two files that
    // changed places would be noticed.
    writeFile(c.base() + "/c.txt", "lower");
    writeFile(c.base() + "/C.txt", "upper");
    writeFile(c.base() + "/d.txt", "other");
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList({lower, upper, other}));

    const struct
    {
        const char *from;
        const char *to;
    } refused[] = {
        {"c.txt", "C.txt"}, // differs only in case, and C.txt is another file here
        {"d.txt", "c.txt"}, // exists
        {"d.txt", "e?.txt"}, {"d.txt", "e."}, {"d.txt", ""},
    };
    // The rows are looked up again for each case, and all three contents are checked each time, so
    // a refused rename that did damage is tied to its own case.
    for (const auto &k : refused) {
        SCOPED_TRACE(testing::Message() << "case " << &k - refused);
        EXPECT_FALSE(model.renameRow(rowOf(model, k.from), QString::fromUtf8(k.to))) << k.from << " -> " << k.to;
        EXPECT_EQ(contentOf(c.base() + "/c.txt"), QByteArray("lower"));
        EXPECT_EQ(contentOf(c.base() + "/C.txt"), QByteArray("upper"));
        EXPECT_EQ(contentOf(c.base() + "/d.txt"), QByteArray("other"));
    }
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_FALSE(c.db.records[lower].isTombstone());
    // No stray temporary names were left behind.
    EXPECT_EQ(QDir(c.base()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(SearchResultModelEdit, RenamedFileThatNoLongerMatchesLeavesTheResult)
{
    ResultCatalogue c;
    const std::uint32_t a = c.addFile(c.root(), "report.txt");
    const std::uint32_t b = c.addFile(c.root(), "report.pdf");
    c.finish();
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList({a, b}));
    model.setQueryText(QStringLiteral("report"));
    QCoreApplication::processEvents();
    // Row 0 is report.txt because the id list starts with a. The new name no longer contains the
    // query text "report", so the row has to go although the rename itself succeeds.
    ASSERT_TRUE(model.renameRow(0, QStringLiteral("summary.txt")));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("report.pdf"));
    // The category counts must follow the removed row without a new search.
    EXPECT_EQ(model.categoryCounts().total(), 1);
    EXPECT_TRUE(QFileInfo::exists(c.base() + "/summary.txt"));
}

// Rows go only for the file that vanished, never for one whose name differs only in case.
TEST(SearchResultModelEdit, RemovesOnlyTheVanishedFile)
{
    ResultCatalogue c;
    const std::uint32_t lower = c.addFile(c.root(), "a.txt");
    const std::uint32_t upper = c.addFile(c.root(), "A.txt");
    const std::uint32_t kept = c.addFile(c.root(), "b.txt");
    c.finish();
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList({lower, upper, kept}));
    QCoreApplication::processEvents();

    // Neither an unknown path nor an empty one matches a row, and false tells that nothing was
    // removed.
    EXPECT_FALSE(model.removePaths({c.base() + "/missing.txt", QString()}));
    // The "/./" shows that paths are normalised before they are compared; the case of the name
    // still counts.
    ASSERT_TRUE(model.removePaths({c.base() + "/./a.txt"}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("A.txt"));
    EXPECT_EQ(model.categoryCounts().total(), 2);
    EXPECT_FALSE(c.db.records[lower].isTombstone()); // the catalogue is not changed by removePaths

    // A file that still exists is not dropped; a vanished one is, from the catalogue too.
    EXPECT_FALSE(model.dropRowIfVanished(0));
    ASSERT_TRUE(QFile::remove(c.base() + "/A.txt"));
    // With a.txt still on disk, a check that ignored case would take A.txt for existing and keep
    // its row.
    ASSERT_TRUE(QFileInfo::exists(c.base() + "/a.txt"));
    EXPECT_TRUE(model.dropRowIfVanished(0));
    EXPECT_TRUE(c.db.records[upper].isTombstone());
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("b.txt"));
}

TEST(SearchResultModelEdit, KeepsLinksWhoseTargetIsGone)
{
    ResultCatalogue c;
    // The last argument false adds the record without making a file, so the link can be created
    // under that name below, and "gone" has nothing on disk from the start.
    const std::uint32_t link = c.addFile(c.root(), "link", 0, 0, false);
    const std::uint32_t folder = c.addFile(c.root(), "gone", 0, 0, false);
    c.finish();
    ASSERT_TRUE(QFile::link(c.base() + "/missing-target", c.base() + "/link"));
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList({link, folder}));
    // QFileInfo::exists() follows a link and is false when the target is missing, so the model
    // must look at the link itself. As row 0 stays, "gone" is still row 1 in the next call.
    EXPECT_FALSE(model.dropRowIfVanished(0));
    EXPECT_TRUE(model.dropRowIfVanished(1));
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(SearchResultModelEdit, RemovingFromAVirtualRangeMakesAnIdList)
{
    ResultCatalogue c;
    for (const char *name : {"c.txt", "a.txt", "b.txt"})
        c.addFile(c.root(), name);
    c.finish();
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.range(SearchResultData::AllByName));
    QCoreApplication::processEvents();
    // The argument is a record id, not a row: a.txt was added second and has id 1, but stands in
    // row 0 by name. Taken as a row, 1 would remove b.txt.
    model.removeRecordFromResults(1); // a.txt
    // A range over the whole catalogue cannot leave out one record, so the model has to switch to
    // an explicit list that keeps the name order.
    EXPECT_EQ(model.result()->mode, SearchResultData::IdList);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("b.txt"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("c.txt"));
    EXPECT_EQ(model.result()->totalCount, 2u);
}
