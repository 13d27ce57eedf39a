// The card's item view: keeping its model in step with the card's rows
// (selection, current row and an open editor follow their rows), the two
// styles and their grid, the rename editor's rules, background icon loads
// with their cap and back-off, and which rows can be dragged.
#include "cards/views/DesktopFileView.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "core/QSettingManager.h"
#include "desktop/monitor/IconLoaderPool.h"
#include "tests/cards/CardsTestFixture.h"
#include "widgets/QLineEditKx.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Puts a real DesktopFileView in an exposed window and reads back what its model, selection,
// editor and icon cache hold. A test makes rows with addRow, hands a list of them to setRows, and
// compares names through shown, selected and current. The fixture keeps the rows and deletes them
// itself, so a list given to the view may leave some out without freeing them. A model tester
// watches the view's model from SetUp until TearDown starts.
class DesktopFileViewTest : public CardsTest
{
protected:
    void SetUp() override
    {
        CardsTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(300, 400);
        view = new DesktopFileView(window.get(), 0);
        view->setGeometry(0, 0, 300, 400);
        // Created while no rows have been set, so it sees every later change. In Fatal mode a
        // broken model rule ends the whole test program instead of adding one failure.
        tester = std::make_unique<QAbstractItemModelTester>(view->fileModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The order matters: the tester stops watching before the rows are deleted, the rows go
        // while the view they were built with still exists, and the window goes last.
        tester.reset();
        qDeleteAll(rows);
        rows.clear();
        window.reset();
        CardsTest::TearDown();
    }

    // Only appends to the fixture's list; the view shows the row after the next setRows. Without a
    // path, "a" gets a.txt in the scratch folder, but no file is created there.
    DesktopFileRow *addRow(const QString &name, const QString &path = QString(), int special = 0)
    {
        QFileData item;
        item.baseName = name;
        item.suffix = QStringLiteral(".txt");
        item.path = path.isEmpty() ? m_dir.scratchPath() + QLatin1Char('/') + name + item.suffix : path;
        auto *row = new DesktopFileRow(view, item, special);
        rows.append(row);
        return row;
    }
    QStringList shown() const
    {
        QStringList out;
        for (DesktopFileRow *r : view->fileModel()->rows())
            out << r->fileData().baseName;
        return out;
    }
    QStringList selected() const
    {
        QStringList out;
        for (const QModelIndex &i : view->selectionModel()->selectedIndexes())
            out << view->fileModel()->rowAt(i)->fileData().baseName;
        // selectedIndexes promises no order, so the names are sorted to make comparisons stable.
        out.sort();
        return out;
    }
    QString current() const
    {
        DesktopFileRow *r = view->fileModel()->rowAt(view->currentIndex());
        // Having no current row reads as an empty string.
        return r ? r->fileData().baseName : QString();
    }

    std::unique_ptr<QWidget> window;
    DesktopFileView *view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Stays in creation order, so in the sync test rows[3] is still "d" after the view has been
    // given another order.
    QList<DesktopFileRow *> rows;
};

TEST_F(DesktopFileViewTest, SyncKeepsSelectionCurrentRowAndAnOpenEditor)
{
    for (const char *n : {"a", "b", "c", "d", "e", "f"})
        addRow(QString::fromLatin1(n));
    view->setRows(rows, QString());
    ASSERT_EQ(shown(), (QStringList{"a", "b", "c", "d", "e", "f"}));
    // The editor opens on the current row; the selection then takes b too.
    ASSERT_TRUE(view->startRename(rows[3]));
    // Kept as a pointer so that later checks can tell the same editor from one opened anew.
    QWidget *editor = view->indexWidget(view->fileModel()->indexOf(rows[3]));
    ASSERT_NE(editor, nullptr);
    QItemSelectionModel *sel = view->selectionModel();
    // Select without a current-index change adds b and leaves d current; d was already selected
    // when the rename started.
    sel->select(view->fileModel()->indexOf(rows[1]), QItemSelectionModel::Select);
    ASSERT_EQ(selected(), (QStringList{"b", "d"}));
    ASSERT_EQ(current(), QStringLiteral("d"));

    // A new order: everything follows its row.
    QList<DesktopFileRow *> reordered = {rows[5], rows[4], rows[3], rows[2], rows[1], rows[0]};
    // The reversal moves d from position 3 to 2 and b from 1 to 4, so state tied to row numbers
    // would end up on other names.
    view->setRows(reordered, QString());
    EXPECT_EQ(shown(), (QStringList{"f", "e", "d", "c", "b", "a"}));
    EXPECT_EQ(selected(), (QStringList{"b", "d"}));
    EXPECT_EQ(current(), QStringLiteral("d"));
    EXPECT_EQ(view->editingRow(), rows[3]);
    EXPECT_EQ(view->indexWidget(view->fileModel()->indexOf(rows[3])), editor) << "the same editor, at its row";

    // Rows removed before them, a new one appended, and a filter that would
    // hide the row being edited: it stays while its editor is open.
    reordered.removeOne(rows[5]);
    reordered.removeOne(rows[2]);
    // addRow also puts g into the fixture's list, so TearDown frees it. The order handed over is
    // now e, d, b, a, g.
    reordered.append(addRow(QStringLiteral("g")));
    // Of these five names only b matches the filter; d is shown solely because it is being edited.
    view->setRows(reordered, QStringLiteral("b"));
    EXPECT_EQ(shown(), (QStringList{"d", "b"}));
    EXPECT_EQ(selected(), (QStringList{"b", "d"}));
    EXPECT_EQ(current(), QStringLiteral("d"));
    EXPECT_EQ(view->indexWidget(view->fileModel()->indexOf(rows[3])), editor);

    // Closing the editor: the filter applies to it too at the next refill.
    int closed = 0;
    DesktopFileView::Callbacks callbacks;
    // Installed only now, so it counts just the close caused by Escape. It holds a local by
    // reference and must not fire once the test body has returned.
    callbacks.onEditorClosed = [&closed] { ++closed; };
    view->setCallbacks(callbacks);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(view->editingRow(), nullptr);
    view->setRows(reordered, QStringLiteral("b"));
    EXPECT_EQ(shown(), QStringList{"b"});
    // An empty filter shows the whole list again; c and f stay away because they are no longer in
    // it, though their rows still exist.
    view->setRows(reordered, QString());
    EXPECT_EQ(shown(), (QStringList{"e", "d", "b", "a", "g"}));
}

TEST_F(DesktopFileViewTest, StylesAndGridFollowTheIconSize)
{
    QSettingManager *settings = QSettingManager::instance();
    view->setItemStyle(false);
    EXPECT_EQ(view->viewMode(), QListView::IconMode);
    EXPECT_EQ(view->flow(), QListView::LeftToRight);
    EXPECT_TRUE(view->isWrapping());
    EXPECT_EQ(view->gridSize(), QSize(78, 84)) << "size step 4";
    settings->setDeskIconSize(0);
    // The style is applied again after the size step changes, so the check reads a grid worked out
    // from the new step.
    view->setItemStyle(false);
    EXPECT_EQ(view->gridSize(), QSize(58, 64));
    view->setItemStyle(true);
    EXPECT_EQ(view->viewMode(), QListView::ListMode);
    EXPECT_EQ(view->flow(), QListView::TopToBottom);
    EXPECT_FALSE(view->isWrapping());
    EXPECT_EQ(view->gridSize(), QSize(view->viewport()->width(), 28));
    // The setting is at step 0 here, which would give 58 by 64, so the result shows that the
    // fallback is step 4 and not the current setting.
    EXPECT_EQ(DesktopFileView::gridSizeFor(false, 12, 100), QSize(78, 84)) << "an index out of range counts as 4";
    // The width of 20 is raised to 80, while the height still follows the step: 46 at step 9
    // against 28 at step 0.
    EXPECT_EQ(DesktopFileView::gridSizeFor(true, 9, 20), QSize(80, 46)) << "list rows are at least 80 wide";
}

TEST_F(DesktopFileViewTest, ARenameIsReportedOnlyForANewNonEmptyName)
{
    DesktopFileRow *row = addRow(QStringLiteral("old"));
    view->setRows(rows, QString());
    QStringList committed;
    DesktopFileView::Callbacks callbacks;
    // Only records the name and writes nothing back, so each pass of the loop starts from "old"
    // again.
    callbacks.onRenameCommitted = [&committed](DesktopFileRow *, const QString &name) { committed << name; };
    view->setCallbacks(callbacks);
    // An unchanged name, an empty one and a new one, in that order; only the last may reach the
    // callback.
    for (const QString &typed : {QStringLiteral("old"), QString(), QStringLiteral("new")}) {
        SCOPED_TRACE(typed.toStdString());
        ASSERT_TRUE(view->startRename(row));
        auto *editor = qobject_cast<QLineEditKx *>(view->indexWidget(view->fileModel()->indexOf(row)));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->property("sourcePath").toString(), row->fileData().path);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // The next startRename needs the previous edit to be over, so the pass waits until no row
        // is being edited.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (view->editingRow()) == (nullptr); }, 5000));
    }
    EXPECT_EQ(committed, QStringList{"new"});
    EXPECT_EQ(row->fileData().baseName, QStringLiteral("old")) << "the view itself renames nothing";

    // Special rows and special items of the desktop are never edited.
    DesktopFileRow *computer =
        addRow(QStringLiteral("此电脑"), QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"),
               DesktopFileRow::Computer);
    // The row was only added to the fixture's list, so the model has no index for it until this
    // refill.
    view->setRows(rows, QString());
    EXPECT_FALSE(view->fileModel()->flags(view->fileModel()->indexOf(computer)) & Qt::ItemIsEditable);
    EXPECT_FALSE(view->fileModel()->flags(view->fileModel()->indexOf(computer)) & Qt::ItemIsDragEnabled);
}

TEST_F(DesktopFileViewTest, IconsLoadInTheBackgroundAtMostThreeAtATime)
{
    for (int i = 0; i < 20; ++i) {
        const QString path = m_dir.scratchPath() + QStringLiteral("/file%1.txt").arg(i);
        // Creates an empty file, so each load has an existing path to work on.
        QFile(path).open(QIODevice::WriteOnly);
        addRow(QStringLiteral("file%1").arg(i), path);
    }
    view->setRows(rows, QString());
    IconLoaderPool &loaders = iconLoaderPool();
    // Looks only into the cache and never calls icon(), so counting cannot start a load itself.
    const auto cached = [this] {
        int n = 0;
        for (DesktopFileRow *r : qAsConst(rows))
            n += view->iconCache().contains(r->serial()) ? 1 : 0;
        return n;
    };
    // With every permit taken, a paint starts no load and asks again soon.
    QTest::qWait(50);
    // Taking every permit waits for running loads to hand theirs back; from then on no load can
    // get one. Icons finished during the short wait before may already be cached, so the checks
    // below skip those rows.
    ASSERT_TRUE(loaders.permits.tryAcquire(IconLoaderPool::MaxLoads, 5000));
    for (DesktopFileRow *r : qAsConst(rows)) {
        if (!view->iconCache().contains(r->serial()))
            EXPECT_TRUE(r->icon().isNull());
    }
    // A fast machine may have cached all 20 icons already, and then there is no retry to look for.
    const bool anyWaiting = cached() < rows.size();
    if (anyWaiting) {
        EXPECT_TRUE(view->iconRetryTimer().isActive());
        EXPECT_LE(view->iconRetryTimer().remainingTime(), 100); // a retry soon, not a back-off of 400 ms or more
    }
    // The checks since the acquire are EXPECTs, which do not leave the test, so the permits are
    // always given back and the remaining loads can run.
    loaders.permits.release(IconLoaderPool::MaxLoads);

    int maxRunning = 0;
    QElapsedTimer clock;
    clock.start();
    while (cached() < rows.size() && clock.elapsed() < 10000) {
        for (DesktopFileRow *r : qAsConst(rows))
            r->icon(); // what a paint asks
        // Keeps the highest of two measures, busy pool threads and permits in use: with a cap of 3
        // and 1 permit available, 2 are in use.
        maxRunning = std::max({maxRunning, loaders.pool.activeThreadCount(),
                               IconLoaderPool::MaxLoads - loaders.permits.available()});
        // Runs the event loop between samples, so that finished loads can be taken in.
        QTest::qWait(2);
    }
    EXPECT_EQ(cached(), rows.size());
    EXPECT_LE(maxRunning, IconLoaderPool::MaxLoads);
    // An icon may be in the cache a moment before its load returns the permit, hence the wait.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return (loaders.permits.available()) == (IconLoaderPool::MaxLoads); }, 5000));
    EXPECT_FALSE(rows[0]->icon().isNull());

    // A new record wants its icon anew.
    const int generation = rows[0]->iconGeneration();
    // The same data is set again on purpose: even an equal record raises the generation and drops
    // the cached icon.
    rows[0]->setFileData(rows[0]->fileData());
    EXPECT_GT(rows[0]->iconGeneration(), generation);
    EXPECT_FALSE(view->iconCache().contains(rows[0]->serial()));
}

TEST_F(DesktopFileViewTest, AnIconThatCannotBeMadeIsTriedFourTimesThenLeftAlone)
{
    // Nothing is created at this path, so every load of it fails.
    DesktopFileRow *row = addRow(QStringLiteral("gone"), m_dir.scratchPath() + QStringLiteral("/does-not-exist"));
    view->setRows(rows, QString());
    QElapsedTimer clock;
    clock.start();
    QList<qint64> failedAt;
    // Until a while after the fourth failure (a loaded machine gets time).
    while (clock.elapsed() < 10000 && (failedAt.size() < 4 || clock.elapsed() - failedAt.last() < 800)) {
        row->icon();
        // Notes the time at which a poll first sees a higher failure count, which may be slightly
        // after the failure itself.
        if (row->iconFailures() > failedAt.size())
            failedAt << clock.elapsed();
        QTest::qWait(10);
    }
    ASSERT_EQ(failedAt.size(), 4) << "four attempts in all";
    // The failures are seen at the next poll: a gap may look a poll shorter.
    EXPECT_GE(failedAt[1] - failedAt[0], 400 - 30);
    EXPECT_GE(failedAt[2] - failedAt[1], 800 - 30);
    EXPECT_GE(failedAt[3] - failedAt[2], 1600 - 30);
    EXPECT_TRUE(row->icon().isNull());
    EXPECT_FALSE(row->isIconLoading()) << "no fifth attempt";
    // A new record tries again.
    row->setFileData(row->fileData());
    // The count starts over at 0, so the new record is not held back by the old failures.
    EXPECT_EQ(row->iconFailures(), 0);
}

} // namespace
