/*
 * Checks what SearchResultModel shows for a result: order, category counts and filter, cell texts,
 * icons, check marks and paths. A catalogue is filled, finished and given to the model, then a
 * result is installed as an explicit id list or as a range over the whole catalogue. Sorting,
 * larger category counts and icons finish later and report through signals, so the tests wait with
 * waitFor() or run the event loop before they look. Messages of QAbstractItemModelTester are
 * gathered in one static list through a process-wide message handler.
 */
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ResultTestCatalogue.h"
#include "search/app/SearchResultModel.h"

using resulttest::ResultCatalogue;
using resulttest::waitFor;

namespace {

// The list is a static because a Qt message handler is a plain function pointer: the lambda below
// can capture nothing and needs a place it can reach without an object.
QStringList &testerFailures()
{
    static QStringList failures;
    return failures;
}

// Collects what QAbstractItemModelTester reports (its warnings start with "FAIL!").
class TesterFailureLog
{
public:
    // Clears the shared list, so each log starts empty. While the log lives, messages without
    // "FAIL!" are swallowed and not passed on to the previous handler. Two logs alive at once
    // would share the list.
    TesterFailureLog()
    {
        testerFailures().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (message.contains(QLatin1String("FAIL!")))
                testerFailures().append(message);
        });
    }
    ~TesterFailureLog() { qInstallMessageHandler(m_previous); }

private:
    // The handler that was active before; the destructor puts it back. A null pointer there makes
    // Qt return to its default handler.
    QtMessageHandler m_previous = nullptr;
};

// Gives the names in the order of the rows now visible, so one comparison checks order, filter and
// row count together.
QStringList names(const SearchResultModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.index(row, SearchResultModel::ColumnName).data().toString());
    return list;
}

// The search respects case and gives -1 when no visible row has the name.
int rowOf(const SearchResultModel &model, const QString &name)
{
    return names(model).indexOf(name);
}

// sort() may return before the rows are in order, so this waits for the end of the sort and then
// delivers what is still queued. A timeout fails the test, but ASSERT_TRUE leaves only this
// helper.
void sortAndWait(SearchResultModel &model, int column, Qt::SortOrder order)
{
    model.sort(column, order);
    ASSERT_TRUE(waitFor([&] { return !model.isSortInProgress(); }));
    QCoreApplication::processEvents();
}

// Three folders and seven files in the root, with sizes and times.
void fillSmallTree(ResultCatalogue &c)
{
    for (const char *folder : {"beta", "alpha", "gamma"})
        c.addFolder(c.root(), folder);
    const char *files[] = {"d.txt", "b.jpg", "g.mp3", "a.pdf", "f.png", "c.doc", "e"};
    // Sizes fall from 700 for d.txt to 100 for e, and each time is 1600000000 plus the size.
    // Sorting by size or by time therefore gives the same order, which differs from the order by
    // name.
    std::uint32_t size = 700;
    for (const char *file : files) {
        c.addFile(c.root(), file, size, 1600000000 + size);
        size -= 100;
    }
    c.finish();
}

} // namespace

TEST(SearchResultModel, PassesTheModelTesterInEveryModeAndSortOrder)
{
    ResultCatalogue c;
    fillSmallTree(c);
    // Record ids follow the order of adding: 0 to 2 are the folders, 3 to 9 the files.
    std::vector<std::uint32_t> every;
    for (std::uint32_t id = 0; id < c.db.records.size(); ++id)
        every.push_back(id);
    const SearchResultDataPtr results[] = {c.idList(every), c.range(SearchResultData::AllByName),
                                           c.range(SearchResultData::AllBySlot)};
    for (const SearchResultDataPtr &result : results) {
        SCOPED_TRACE(testing::Message() << "case " << &result - results);
        SearchResultModel model;
        model.setCatalogue(&c.db);
        // Declared before the tester, so it is destroyed after it and the handler is still in
        // place for whatever the tester reports until its end.
        TesterFailureLog log;
        // In Warning mode a violation becomes a message that the log can collect; the Fatal mode
        // would abort the whole run.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        // Installed only after the tester is attached, so that the tester also sees the change
        // from no rows to ten.
        model.setResults(result);
        QCoreApplication::processEvents();
        ASSERT_EQ(model.rowCount(), 10) << "mode " << result->mode;
        // Column 0 holds the check box and is left out; 1 to 4 are name, folder, size and time.
        for (int column = 1; column <= 4; ++column) {
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                sortAndWait(model, column, order);
                ASSERT_EQ(model.rowCount(), 10);
                // Folders stay in front when sorting by name or path, either way.
                if (column <= 2) {
                    // A size text of "-" marks a folder here, as all seven files have a size above
                    // zero.
                    for (int row = 0; row < 3; ++row)
                        EXPECT_EQ(model.index(row, 3).data().toString(), QStringLiteral("-")) << column << order;
                }
            }
        }
        model.setCategoryFilter(CategoryImage);
        sortAndWait(model, 3, Qt::DescendingOrder);
        // b.jpg has 600 bytes and f.png 300, so descending by size puts b.jpg first.
        EXPECT_EQ(names(model), (QStringList{"b.jpg", "f.png"}));
        // A filter of 0 shows all categories again; the tester watches this change as well.
        model.setCategoryFilter(0);
        EXPECT_TRUE(testerFailures().isEmpty()) << testerFailures().join('\n').toStdString();
    }
}

TEST(SearchResultModel, SortsByEveryColumnInBothDirections)
{
    ResultCatalogue c;
    fillSmallTree(c);
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.range(SearchResultData::AllByName));

    sortAndWait(model, 1, Qt::DescendingOrder);
    // Descending order turns round the folders and the files each for themselves; "gamma" does not
    // move behind the files.
    EXPECT_EQ(names(model),
              (QStringList{"gamma", "beta", "alpha", "g.mp3", "f.png", "e", "d.txt", "c.doc", "b.jpg", "a.pdf"}));
    sortAndWait(model, 1, Qt::AscendingOrder);
    EXPECT_EQ(names(model).mid(0, 4), (QStringList{"alpha", "beta", "gamma", "a.pdf"}));

    // The same orders over an explicit id list, sorted on the sort thread.
    std::vector<std::uint32_t> files;
    // Starts at 3 to skip the three folder records, so the expected lists hold files only.
    for (std::uint32_t id = 3; id < c.db.records.size(); ++id)
        files.push_back(id);
    model.setResults(c.idList(files));
    sortAndWait(model, 3, Qt::AscendingOrder);
    EXPECT_EQ(names(model), (QStringList{"e", "c.doc", "f.png", "a.pdf", "g.mp3", "b.jpg", "d.txt"}));
    sortAndWait(model, 4, Qt::DescendingOrder);
    EXPECT_EQ(names(model), (QStringList{"d.txt", "b.jpg", "g.mp3", "a.pdf", "f.png", "c.doc", "e"}));

    // A selected row keeps its file through a sort.
    const QPersistentModelIndex kept = model.index(rowOf(model, "f.png"), 1);
    // By time f.png is row 4 (d, b, g, a, f); by name it becomes row 5 (a, b, c, d, e, f). The
    // persistent index has to be moved along, or it would now show e.
    sortAndWait(model, 1, Qt::AscendingOrder);
    EXPECT_EQ(kept.data().toString(), QStringLiteral("f.png"));
    EXPECT_EQ(kept.row(), rowOf(model, "f.png"));
}

TEST(SearchResultModel, DropsLateSortAnswers)
{
    ResultCatalogue c;
    fillSmallTree(c);
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 0; id < c.db.records.size(); ++id)
        ids.push_back(id);
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList(ids));

    // An answer of a generation that is no longer current changes nothing.
    const QStringList before = names(model);
    auto reversed = std::make_shared<FileIdList>(ids.rbegin(), ids.rend());
    // The slot is called by its name, so the compiler does not check it: a changed name or
    // argument type makes invokeMethod() return false and fails here. Generation 0 is older than
    // the one setResults() has started.
    ASSERT_TRUE(QMetaObject::invokeMethod(&model, "onSortFinished", Qt::DirectConnection, Q_ARG(qulonglong, 0),
                                          Q_ARG(FileIdListPtr, reversed), Q_ARG(qlonglong, 1)));
    EXPECT_EQ(names(model), before);

    // A sort already handed to the sort thread (held there by the catalogue
    // lock) when a new search comes in.
    QCoreApplication::processEvents(); // the category count of the result
    QSignalSpy finished(&model, &SearchResultModel::sortFinished);
    {
        // This thread holds the mutex through sort(), the event loop and setResults(). std::mutex
        // is not recursive, so none of them may lock it on the calling thread, or the test would
        // hang.
        std::lock_guard<std::mutex> hold(c.db.catalogueMutex);
        model.sort(1, Qt::DescendingOrder);
        // Gives the model the chance to hand over the sort before the new result replaces it.
        for (int k = 0; k < 5; ++k)
            QCoreApplication::processEvents();
        model.setResults(c.idList({ids[5], ids[2], ids[8]}));
    }
    const QStringList installed = names(model);
    // Rows of an id list stand in the order of the list, so before[5] is the name of ids[5].
    EXPECT_EQ(installed, (QStringList{before[5], before[2], before[8]}));
    // The lock is free again: the pause lets the sort thread finish, and the event rounds below
    // deliver its answer, which must be dropped without a sortFinished signal.
    QThread::msleep(100);
    for (int k = 0; k < 20; ++k)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(names(model), installed);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(model.isSortInProgress());
}

TEST(SearchResultModel, CountsCategoriesOnThePoolFromTwentyThousandRowsAndStopsAboveTwoHundredThousand)
{
    ResultCatalogue c;
    // One record in four is an image, starting with k = 0. The false at the end keeps the helper
    // from creating 200001 files on disk.
    for (int k = 0; k < 200001; ++k)
        c.addFile(c.root(), "f" + std::to_string(k) + (k % 4 == 0 ? ".jpg" : ".txt"), 1, 0, false);
    c.finish();
    std::vector<std::uint32_t> all;
    for (std::uint32_t id = 0; id < c.db.records.size(); ++id)
        all.push_back(id);

    // The rows sit on both sides of the two limits: 19999 is counted at once, 20000 and 200000 are
    // counted later, and 200001 is not split into categories at all.
    struct Case
    {
        int rows;
        bool offThread;
        bool counted;
    } cases[] = {{19999, false, true}, {20000, true, true}, {200000, true, true}, {200001, false, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows);
        SearchResultModel model;
        model.setCatalogue(&c.db);
        // Connected before setResults(), so that the first signal is not missed. A copy is stored
        // with each signal because the model's counts may have moved on by the time they are
        // checked.
        QVector<CategoryCounts> seen; // the counts as each signal found them
        QObject::connect(&model, &SearchResultModel::categoryCountsChanged, &model,
                         [&] { seen.append(model.categoryCounts()); });
        model.setResults(c.idList(std::vector<std::uint32_t>(all.begin(), all.begin() + k.rows)));
        // The total is known straight after setResults(), before any signal has been waited for.
        EXPECT_EQ(model.categoryCounts().total(), k.rows);
        ASSERT_TRUE(waitFor([&] { return seen.size() >= 1; }));
        const CategoryCounts first = seen.first();
        EXPECT_EQ(first.total(), k.rows) << k.rows;
        // Rounds up because row 0 is an image: 19999 rows give 20002 / 4 = 5000, and 200000 rows
        // give 200003 / 4 = 50000.
        const int images = (k.rows + 3) / 4;
        if (k.offThread) {
            EXPECT_EQ(first.of(CategoryImage), 0) << k.rows; // only the total is known at first
            // The second signal brings the split into categories. Without this wait the checks
            // below could still see zero images.
            ASSERT_TRUE(waitFor([&] { return seen.size() >= 2; })) << k.rows;
        }
        EXPECT_EQ(model.categoryCounts().of(CategoryImage), k.counted ? images : 0) << k.rows;
        EXPECT_EQ(model.categoryCounts().of(CategoryDocument), k.counted ? k.rows - images : 0) << k.rows;
        model.setCategoryFilter(CategoryImage);
        EXPECT_EQ(model.rowCount(), k.counted ? images : k.rows) << k.rows; // uncounted: the filter has no effect
    }
}

TEST(SearchResultModel, TextsOfSizesTimesAndFolders)
{
    // Bytes stay whole, KB has one decimal and larger units have two. TB is the last unit, so 5 <<
    // 50 is shown as 5120 TB. The casts to quint64 matter, since the shifts would not fit an int.
    const struct
    {
        quint64 bytes;
        const char *text;
    } sizes[] = {{0, "0 B"},
                 {1023, "1023 B"},
                 {1024, "1.0 KB"},
                 {1536, "1.5 KB"},
                 {5242880, "5.00 MB"},
                 {quint64(3) << 30, "3.00 GB"},
                 {quint64(1) << 40, "1.00 TB"},
                 {quint64(5) << 50, "5120.00 TB"}};
    for (const auto &k : sizes)
        EXPECT_EQ(SearchResultModel::sizeText(k.bytes), QString::fromUtf8(k.text)) << k.bytes;
    EXPECT_EQ(SearchResultModel::modifiedText(0), QStringLiteral("-"));
    // The expected text is made in the local time zone as well, so the result does not depend on
    // where the test runs.
    EXPECT_EQ(SearchResultModel::modifiedText(1700000000),
              QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    ResultCatalogue c;
    std::uint32_t folderRecord = 0;
    const std::uint32_t docs = c.addFolder(c.root(), "docs", true, &folderRecord);
    const std::uint32_t file = c.addFile(docs, "a.txt", 2048, 0);
    c.finish();
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList({folderRecord, file}));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("docs"));
    EXPECT_EQ(model.index(0, 2).data().toString(), c.base());
    EXPECT_EQ(model.index(0, 3).data().toString(), QStringLiteral("-"));
    // The folder shows "-" but sorts by the value 0, so the text and SortValueRole must be kept
    // apart.
    EXPECT_EQ(model.index(0, 3).data(SearchResultModel::SortValueRole), QVariant(0));
    EXPECT_EQ(model.index(1, 2).data().toString(), c.base() + "/docs");
    EXPECT_EQ(model.index(1, 3).data().toString(), QStringLiteral("2.0 KB"));
    EXPECT_EQ(model.index(1, 4).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(model.index(1, 1).data(Qt::ToolTipRole).toString(), c.base() + "/docs/a.txt");
    EXPECT_EQ(model.index(1, 0).data(SearchResultModel::RecordIdRole).toUInt(), file);
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("修改时间"));
    // Only the name can be edited in place and only column 0 can be checked; the folder column
    // offers no editing.
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);

    // A result of an older layout keeps its row count, with empty cells.
    auto stale = c.idList({folderRecord, file});
    // With a different epoch the record ids can no longer be looked up in this catalogue, so names
    // and paths stay empty while the row count comes from the result itself.
    stale->catalogEpoch += 7;
    model.setResults(stale);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.index(0, 1).data().isValid());
    EXPECT_TRUE(model.pathForRow(0).isEmpty());
}

TEST(SearchResultModel, IconsArriveAfterTheRows)
{
    ResultCatalogue c;
    const std::uint32_t file = c.addFile(c.root(), "notes.txt");
    const std::uint32_t other = c.addFile(c.root(), "more.txt");
    c.finish();
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList({file, other}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Asking for the decoration has to give a usable icon at once; the dataChanged awaited below
    // announces the update.
    EXPECT_FALSE(qvariant_cast<QIcon>(model.index(0, 1).data(Qt::DecorationRole)).isNull());
    ASSERT_TRUE(waitFor([&] { return !changed.isEmpty(); }));
    // Argument 2 of dataChanged is the list of roles. Naming only the decoration tells views that
    // the texts have not changed.
    EXPECT_EQ(changed.first().at(2).value<QVector<int>>(), QVector<int>{Qt::DecorationRole});
    EXPECT_FALSE(qvariant_cast<QIcon>(model.index(1, 1).data(Qt::DecorationRole)).isNull());
}

TEST(SearchResultModel, ChecksAndThePathsOfCheckedRows)
{
    ResultCatalogue c;
    std::vector<std::uint32_t> ids;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        ids.push_back(c.addFile(c.root(), name));
    c.finish();
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList(ids));
    QSignalSpy checks(&model, &SearchResultModel::checkStateChanged);
    // Row 2 is checked before row 0 so that the order of checking differs from the order of the
    // rows.
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // For a checked row the menu acts on all checked rows, in row order; for an unchecked one, as
    // in the next line, on that row alone.
    EXPECT_EQ(model.contextMenuPaths(2), (QStringList{c.pathOf(ids[0]), c.pathOf(ids[2])}));
    EXPECT_EQ(model.contextMenuPaths(1), QStringList{c.pathOf(ids[1])});
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole)); // never checked
    // Unchecking a row that was never checked still returns true and still sends its signal, so
    // three calls give three signals.
    EXPECT_EQ(checks.count(), 3);
    // The answer has one entry for each requested row, in the requested order. Row 7 does not
    // exist and gives an empty string, so positions still match.
    EXPECT_EQ(model.pathsForRows({2, 0, 7}), (QStringList{c.pathOf(ids[2]), c.pathOf(ids[0]), QString()}));
}

TEST(SearchResultModel, PathsOfManyRowsEqualThoseOfSingleRows)
{
    ResultCatalogue c;
    std::vector<std::uint32_t> ids;
    std::uint32_t folder = c.root();
    for (int k = 0; k < 30000; ++k) {
        // A new folder starts every 300 files, under the root at multiples of 900 and otherwise
        // inside the last one. That gives chains three deep, such as f0/f300/f600.
        if (k % 300 == 0)
            folder = c.addFolder(k % 900 == 0 ? c.root() : folder, "f" + std::to_string(k), false);
        // Every seventh name begins with a character of three UTF-8 bytes, so byte length and
        // character count differ within the same batch.
        const std::string name = k % 7 ? "n" + std::to_string(k) : "\xE6\x96\x87" + std::to_string(k);
        ids.push_back(c.addFile(folder, name, 0, 0, false));
    }
    c.finish();
    // Reversing the list makes the row order differ from the order of the record ids, and taking
    // every second row leaves gaps.
    std::reverse(ids.begin(), ids.end());
    SearchResultModel model;
    model.setCatalogue(&c.db);
    model.setResults(c.idList(ids));
    QVector<int> rows;
    for (int row = 0; row < model.rowCount(); row += 2)
        rows.append(row);
    const QStringList paths = model.pathsForRows(rows);
    // Must hold before the loop, which reads both lists with the same index.
    ASSERT_EQ(paths.size(), rows.size());
    for (int k = 0; k < rows.size(); ++k)
        ASSERT_EQ(paths[k], model.pathForRow(rows[k])) << k;
}
