/*
 * Tests a table of five columns in its detail and compact forms: row heights and hidden columns,
 * sorting through the header, selection, renaming, embedding and tool tips. A recording model
 * takes the sort requests that the table derives from header clicks, so the tests see when and how
 * often it asks. The last part counts relayouts while the event loop runs in passes, to show that
 * the decision about the vertical scroll bar comes to rest.
 */
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include "search/app/QTableViewKx.h"
#include "search/app/TableViewKxHeaderView.h"

namespace {

// Five columns of text; records the sort requests it gets.
class RecordingModel : public QStandardItemModel
{
public:
    explicit RecordingModel(int rows = 3)
        : QStandardItemModel(rows, 5)
    {
        for (int row = 0; row < rows; ++row) {
            setItem(row, 1, new QStandardItem(QStringLiteral("file%1.txt").arg(row)));
            setItem(row, 2, new QStandardItem(QStringLiteral("/data/f%1").arg(row)));
        }
    }
    // Replaces the real sorting, so the rows stay where they are and row numbers in the tests
    // remain valid after a header click.
    void sort(int column, Qt::SortOrder order) override { sorts.append({column, order}); }
    QVector<QPair<int, Qt::SortOrder>> sorts;
};

// Returns a point in viewport coordinates, so events have to go to the viewport and not to the
// table. Column 1 is used because it stays visible in both forms. The table has to be laid out
// first, or the rectangle means nothing.
QPoint rowCentre(QTableViewKx &table, int row)
{
    return table.visualRect(table.model()->index(row, 1)).center();
}

} // namespace

TEST(QTableViewKx, ModesRowsAndHeader)
{
    RecordingModel model;
    QTableViewKx table;
    table.setModel(&model);
    table.resize(600, 400);
    table.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(table.viewMode(), QTableViewKx::ViewDetail);
    EXPECT_TRUE(table.kxHeader()->isVisible());
    EXPECT_TRUE(table.isColumnHidden(0));
    EXPECT_EQ(table.kxHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(table.kxHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(table.rowHeight(0), 54);
    // That is 198 px. The 28 px belong to the header and drop out in the compact form below, where
    // the header is hidden and 8 + 3 * 48 = 152 remain.
    EXPECT_EQ(table.contentHeight(), 8 + 28 + 3 * 54);

    QSignalSpy modes(&table, &QTableViewKx::viewModeChanged);
    table.setViewMode(QTableViewKx::ViewCompact);
    // Setting the same form again emits nothing, hence the single signal.
    table.setViewMode(QTableViewKx::ViewCompact);
    EXPECT_EQ(modes.count(), 1);
    for (int column : {0, 2, 3, 4})
        EXPECT_TRUE(table.isColumnHidden(column)) << column;
    EXPECT_FALSE(table.kxHeader()->isVisible());
    EXPECT_EQ(table.rowHeight(0), 48);
    EXPECT_GE(table.columnWidth(1), 150);
    EXPECT_EQ(table.contentHeight(), 8 + 3 * 48);

    // A negative height is no override, so the default of the form, 48, stays in effect.
    table.setRowHeight(-5);
    EXPECT_EQ(table.effectiveRowHeight(), 48);
    // An explicit height beats the default of either form: it is still 40 after switching back to
    // the detail form, whose own default is 54.
    table.setRowHeight(40);
    EXPECT_EQ(table.rowHeight(0), 40);
    table.setViewMode(QTableViewKx::ViewDetail);
    EXPECT_EQ(table.rowHeight(0), 40);

    QSignalSpy checks(&table, &QTableViewKx::checkColumnVisibleChanged);
    table.setCheckColumnVisible(true);
    table.setCheckColumnVisible(true);
    ASSERT_EQ(checks.count(), 1);
    EXPECT_TRUE(checks.first().first().toBool());
    EXPECT_FALSE(table.isColumnHidden(0));
    table.setViewMode(QTableViewKx::ViewCompact);
    // The compact form hides the check column even though it has been switched on.
    EXPECT_TRUE(table.isColumnHidden(0));

    RecordingModel empty(0);
    table.setModel(&empty);
    // Without rows nothing is added for the margin or the header either.
    EXPECT_EQ(table.contentHeight(), 0);
}

TEST(QTableViewKx, HeaderClicksAskTheModelToSort)
{
    RecordingModel model;
    QTableViewKx table;
    table.setModel(&model);
    ASSERT_EQ(model.sorts.size(), 1); // the table's order at once
    EXPECT_EQ(model.sorts.first(), qMakePair(1, Qt::AscendingOrder));
    QSignalSpy sorted(&table, &QTableViewKx::sectionSorted);
    // Column 1 is already sorted ascending, so the first click turns it to descending and the
    // second turns it back. A click on another column starts ascending. Column 0 does not sort, so
    // four clicks give three signals and the indicator stays on 2.
    for (int column : {1, 1, 2, 0})
        Q_EMIT table.kxHeader()->sectionClicked(column);
    ASSERT_EQ(sorted.count(), 3);
    const QPair<int, Qt::SortOrder> expected[] = {
        {1, Qt::DescendingOrder}, {1, Qt::AscendingOrder}, {2, Qt::AscendingOrder}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sorted[k][0].toInt(), expected[k].first);
        EXPECT_EQ(sorted[k][1].toInt(), int(expected[k].second));
        // Entry 0 is the request made by setModel(), so the clicks start at entry 1.
        EXPECT_EQ(model.sorts[k + 1], expected[k]);
    }
    EXPECT_EQ(table.kxHeader()->sortIndicatorSection(), 2);

    // A new model gets the table's order at once: size, descending.
    Q_EMIT table.kxHeader()->sectionClicked(3);
    Q_EMIT table.kxHeader()->sectionClicked(3);
    RecordingModel next;
    table.setModel(&next);
    ASSERT_EQ(next.sorts.size(), 1);
    EXPECT_EQ(next.sorts.first(), qMakePair(3, Qt::DescendingOrder));
    const int before = model.sorts.size();
    Q_EMIT table.kxHeader()->sectionClicked(4);
    EXPECT_EQ(model.sorts.size(), before); // the old model hears nothing
    ASSERT_EQ(next.sorts.size(), 2);

    // The same model again: sorted again, and still connected once.
    table.setModel(&next);
    EXPECT_EQ(next.sorts.size(), 3);
    // One click adds one request, 3 to 4. A second connection left over from setting the same
    // model twice would make it 5.
    Q_EMIT table.kxHeader()->sectionClicked(4);
    EXPECT_EQ(next.sorts.size(), 4);
    next.insertRow(0);
    EXPECT_EQ(table.model()->rowCount(), 4);
}

TEST(QTableViewKx, RightClickKeepsTheSelection)
{
    RecordingModel model(5);
    QTableViewKx table;
    table.setModel(&model);
    table.resize(600, 400);
    table.show();
    QCoreApplication::processEvents();
    table.selectionModel()->select(QItemSelection(model.index(1, 0), model.index(3, 4)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy clicked(&table, &QTableViewKx::rowClicked);
    QSignalSpy menu(&table, &QTableViewKx::rowContextMenuRequested);
    // The press lands inside the selected rows 1 to 3. All three have to stay selected, and a
    // right press is not reported as a row click.
    QTest::mousePress(table.viewport(), Qt::RightButton, Qt::NoModifier, rowCentre(table, 2));
    EXPECT_EQ(table.selectionModel()->selectedRows().size(), 3);
    EXPECT_TRUE(clicked.isEmpty());
    // QTest sends only the mouse event, so the context menu event that a desktop would add is sent
    // by hand.
    QContextMenuEvent event(QContextMenuEvent::Mouse, rowCentre(table, 2),
                            table.viewport()->mapToGlobal(rowCentre(table, 2)));
    QCoreApplication::sendEvent(table.viewport(), &event);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.first().first().toInt(), 2);

    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(table, 4));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().first().toInt(), 4);
}

TEST(QTableViewKx, RenameOpensOnTheFirstSelectedEditableRow)
{
    RecordingModel model(3);
    model.item(0, 1)->setEditable(false);
    QTableViewKx table;
    table.setModel(&model);
    table.resize(600, 400);
    table.show();
    QCoreApplication::processEvents();
    // Without a current row, beginRename(-1) has only the selection to go by. It takes the first
    // selected row, 1, and makes it current.
    table.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    table.selectionModel()->select(QItemSelection(model.index(1, 0), model.index(2, 4)),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(table.beginRename(-1));
    EXPECT_EQ(table.currentIndex().row(), 1);
    // The editor is a child of the viewport and is found by its object name.
    auto *editor = table.viewport()->findChild<QLineEdit *>(QStringLiteral("TableViewKxRenameEditor"));
    ASSERT_NE(editor, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->selectedText(), QStringLiteral("file1")); // the name before its suffix
    EXPECT_FALSE(table.beginRename(2));                         // an editor is open already

    // A second table is used because the first still has its editor open and refuses another
    // rename.
    QTableViewKx other;
    other.setModel(&model);
    other.show();
    other.setCurrentIndex(model.index(0, 1));
    QTest::keyClick(&other, Qt::Key_F2);
    EXPECT_EQ(other.viewport()->findChild<QLineEdit *>(), nullptr); // row 0 may not be renamed
    // Row 7 does not exist in a model of three rows, so the call returns false.
    EXPECT_FALSE(other.beginRename(7));
}

TEST(QTableViewKx, EmbeddedTablesLeaveScrollingToTheirParent)
{
    // Thirty rows are far higher than the 200 px of the table, so a table that was not embedded
    // would have to scroll.
    RecordingModel model(30);
    QTableViewKx table;
    table.setModel(&model);
    table.setEmbedded(true);
    table.resize(400, 200);
    table.show();
    QCoreApplication::processEvents();
    table.setCurrentIndex(model.index(0, 1));
    // The embedded table does not act on the key, so its current row stays at 0.
    QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(table.currentIndex().row(), 0);
    // Even a direct request to scroll leaves the table's own scroll bar at 0.
    table.scrollToRow(25);
    EXPECT_EQ(table.verticalScrollBar()->value(), 0);
    EXPECT_EQ(table.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(QTableViewKx, ActiveRowAndToolTips)
{
    QStandardItemModel model(3, 5);
    model.setItem(0, 1, new QStandardItem(QStringLiteral("a.txt")));
    model.setItem(0, 2, new QStandardItem(QStringLiteral("C:\\d")));
    model.setItem(1, 1, new QStandardItem(QStringLiteral("b.txt")));
    model.item(1, 1)->setToolTip(QStringLiteral("/full/b.txt"));
    QTableViewKx table;
    table.setModel(&model);
    // Without a tool tip of its own, a row shows its name and folder on two lines. A tool tip set
    // on the name item takes their place, and rows without text or outside the model give an empty
    // string.
    EXPECT_EQ(table.rowToolTip(0), QStringLiteral("a.txt\nC:\\d"));
    EXPECT_EQ(table.rowToolTip(1), QStringLiteral("/full/b.txt"));
    EXPECT_TRUE(table.rowToolTip(2).isEmpty());
    EXPECT_TRUE(table.rowToolTip(9).isEmpty());

    // Sets the highlight, the current index and the selection together, so that all three name the
    // same row.
    table.setActiveRow(1);
    EXPECT_EQ(table.hoverRow(), 1);
    EXPECT_EQ(table.currentIndex(), model.index(1, 1));
    EXPECT_EQ(table.selectionModel()->selectedRows().size(), 1);
    table.setActiveRow(5); // outside the rows: clears
    EXPECT_EQ(table.hoverRow(), -1);
    EXPECT_FALSE(table.currentIndex().isValid());
    EXPECT_TRUE(table.selectionModel()->selectedRows().isEmpty());
}

namespace {

// Counts the relayouts a table goes through: resizes of its viewport and
// the vertical scroll bar showing or hiding.
class LayoutCounter : public QObject
{
public:
    // Keeps a reference to the table, so the table has to outlive the counter. Only relayouts
    // after this point are counted.
    explicit LayoutCounter(QTableViewKx &table)
        : m_table(table)
    {
        table.viewport()->installEventFilter(this);
        table.verticalScrollBar()->installEventFilter(this);
    }
    int layouts = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The table resizes its viewport when the scroll bar takes or gives back space, so one
        // change of the bar can count twice.
        const bool viewportResize = watched == m_table.viewport() && event->type() == QEvent::Resize;
        const bool barToggle = watched == m_table.verticalScrollBar()
                               && (event->type() == QEvent::Show || event->type() == QEvent::Hide);
        if (viewportResize || barToggle)
            ++layouts;
        // A layout that keeps posting itself would run the event loop
        // forever: fixing the bar ends it, so the test fails instead.
        if (layouts > 1000 && m_table.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            m_table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Passes the event on, so the table behaves as it would without the counter.
        return false;
    }

private:
    QTableViewKx &m_table;
};

// Runs the event loop for a fixed number of passes (every posted event and
// due zero-time timer each pass); a layout that keeps posting itself again
// shows as a count that grows with the passes.
void runEventPasses(int passes)
{
    for (int i = 0; i < passes; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace

TEST(QTableViewKx, LayoutSettlesForRowCountsAroundThePageHeight)
{
    // From one row to a count around the page height, in both modes: the
    // scroll bar is decided once and the view stops relayouting.
    for (auto mode : {QTableViewKx::ViewCompact, QTableViewKx::ViewDetail}) {
        const int rowHeight = mode == QTableViewKx::ViewCompact ? 48 : 54;
        const int height = 400;
        // Whole rows per page: 400 / 48 gives 8 and 400 / 54 gives 7. The loops try one row fewer
        // to one row more, each at eleven heights from 390 to 410, so that the rows just fit or
        // just fail to fit.
        const int pageRows = height / rowHeight;
        for (int rows = pageRows - 1; rows <= pageRows + 1; ++rows) {
            for (int extra = -10; extra <= 10; extra += 2) {
                SCOPED_TRACE(QStringLiteral("mode %1, %2 rows, height %3")
                                 .arg(int(mode))
                                 .arg(rows)
                                 .arg(height + extra)
                                 .toStdString());
                // Both models are declared before the table, so they are still alive when it is
                // destroyed.
                RecordingModel one(1);
                RecordingModel many(rows);
                QTableViewKx table;
                table.setViewMode(mode);
                // One row needs no scroll bar, so the table starts without one and has to decide
                // anew when the larger model arrives.
                table.setModel(&one);
                table.resize(500, height + extra);
                table.show();
                // Lets the first show settle before the counter is installed, so the count covers
                // only the change of model.
                runEventPasses(20);
                LayoutCounter counter(table);
                table.setModel(&many);
                runEventPasses(100);
                const int settled = counter.layouts;
                // A few relayouts are normal after the change; the limit only rules out many
                // rounds of showing and hiding the bar.
                EXPECT_LE(settled, 8);
                runEventPasses(100);
                // Another hundred passes may not add a single relayout. A layout that keeps
                // triggering itself would go on counting here.
                EXPECT_EQ(counter.layouts, settled) << "the layout keeps posting itself";
                // The bar has to be there exactly when all rows together are higher than the
                // viewport as it finally stands, so settling on the wrong state fails as well.
                const bool needsBar = table.verticalHeader()->length() > table.viewport()->height();
                EXPECT_EQ(table.verticalScrollBar()->isVisible(), needsBar);
            }
        }
    }
}
