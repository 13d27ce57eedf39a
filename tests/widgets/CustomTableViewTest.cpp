/*
 * Sends synthetic mouse events to a small table and checks that selection, the records kept in the
 * items, the rubber band and the header's check box agree. The Table fixture joins model, view,
 * header and delegate with fixed row heights, so tests can name a row and column and get a point
 * to click. Events enter at the viewport; the view turns them into selection changes and into
 * hover and press records on the items. The header box follows the selection and also drives it.
 */
#include "widgets/table/BaseItemDelegate.h"
#include "widgets/table/BaseModelItem.h"
#include "widgets/table/BaseTableModel.h"
#include "widgets/table/QBaseHeaderView.h"
#include "widgets/table/QBaseTableView.h"
#include "widgets/table/QRubberBandLw.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DemoModel : public BaseTableModel
{
public:
    DemoModel() { setColumns(3); }
};

// A view of `rows` rows, 40 px tall, columns 60/150/150, in a 400 x 400 window.
struct Table
{
    // Members are destroyed in reverse order, so the model outlives the view that shows it.
    DemoModel model;
    QBaseTableView view;
    QBaseHeaderView *header = new QBaseHeaderView;
    BaseItemDelegate delegate;

    explicit Table(int rows, bool checkable = true, bool saveStatus = false)
    {
        view.checkableRows = checkable;
        view.saveSelectStatus = saveStatus;
        view.setModel(&model);
        view.setHeaderView(header);
        view.setItemDelegate(&delegate);
        view.verticalHeader()->setDefaultSectionSize(40);
        // Each row gets an item of its own, which belongs to the model from here on.
        for (int i = 0; i < rows; ++i)
            model.appendItems(new BaseModelItem, model.rowCount(), 1);
        // The widths are given twice: to the header as design widths, which it scales when its
        // size differs, and to the view's columns. The sections on screen may therefore be wider,
        // and cell() asks the view for the real rectangle.
        header->columnInfo(0).width = 60;
        header->columnInfo(1).width = 150;
        header->columnInfo(2).width = 150;
        view.setColumnWidth(0, 60);
        view.setColumnWidth(1, 150);
        view.setColumnWidth(2, 150);
        view.resize(400, 400);
        view.show();
        // Positions are only worth asking for once the window is up and laid out.
        QTest::qWaitForWindowExposed(&view);
    }
    QWidget *vp() { return view.viewport(); }
    // Viewport point of a cell's centre; row -1 = below the rows.
    QPoint cell(int row, int column)
    {
        // Half a row below the last one, whatever the column: with 3 rows y is 3 * 40 + 20 = 140.
        if (row < 0)
            return QPoint(200, model.rowCount() * 40 + 20);
        return view.visualRect(model.index(row, column)).center();
    }
    // Halfway down the 40 px row and right of the box's left edge, which lies 14 px into the cell.
    QPoint checkBox(int row) { return view.visualRect(model.index(row, 0)).topLeft() + QPoint(20, 20); }
    QList<int> selectedRows()
    {
        QList<int> rows;
        // Only rows selected across all columns are reported, and in no fixed order, hence the
        // sort.
        for (const QModelIndex &i : view.selectionModel()->selectedRows())
            rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Leaves the button down so that a test can look at the band in the middle of the drag; the
    // test sends the release itself.
    void drag(const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(vp(), Qt::LeftButton, {}, from);
        // No button caused this event, but the left one is held, and that is what makes the move a
        // drag.
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp(), &move);
    }
    // Continues a drag begun by drag(), without a second press.
    void moveWhilePressed(const QPoint &to)
    {
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(vp(), &move);
    }
};

} // namespace

TEST(CustomTableModel, RowsOwnTheirItemsAndRecordsGoToItems)
{
    DemoModel model;
    // The guarded pointer turns null when the item is deleted, which the last checks rely on.
    QPointer<BaseModelItem> first = new BaseModelItem;
    EXPECT_TRUE(model.appendItems(first, 0, 1));
    auto *unused = new BaseModelItem;
    // A refused item stays with the caller, so it is deleted here.
    EXPECT_FALSE(model.appendItems(unused, 1, 0));
    delete unused;
    EXPECT_FALSE(model.insertItems(nullptr, 0, 1));
    auto *front = new BaseModelItem;
    // This moves the first item to row 1, where the checks below look for it.
    EXPECT_TRUE(model.prependItem(front));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.itemAt(0), front);
    // Any column of a row leads to the same item.
    EXPECT_EQ(model.itemAt(model.index(1, 2)), first.data());
    EXPECT_EQ(model.itemAt(5), nullptr);
    EXPECT_EQ(model.itemAt(QModelIndex()), nullptr);
    // The default role hands out the item's address, so whoever holds an index can reach the item
    // through data().
    EXPECT_EQ(model.data(model.index(1, 0)).value<void *>(), static_cast<void *>(first.data()));
    // 0x84 is Qt::AlignVCenter (0x80) together with Qt::AlignHCenter (0x04).
    EXPECT_EQ(model.data(model.index(1, 0), Qt::TextAlignmentRole).toInt(), 0x84);
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());

    mevent record{1, QEvent::MouseButtonPress, 12, 34};
    EXPECT_TRUE(model.setData(model.index(1, 1), QVariant::fromValue(record), Qt::UserRole));
    EXPECT_EQ(first->mouse().x, 12);
    EXPECT_EQ(first->mouse().type, int(QEvent::MouseButtonPress));
    // A role the model does not store still reports success, so the return value alone does not
    // prove a change.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("x"), Qt::EditRole));
    EXPECT_EQ(first->mouse().y, 34) << "another role must change nothing";
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("junk"), Qt::UserRole));
    EXPECT_EQ(first->mouse().x, 0) << "an unconvertible value stores the cleared record";
    EXPECT_FALSE(model.setData(QModelIndex(), QVariant(), Qt::UserRole));

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    EXPECT_FALSE(model.removeRows(0, 0));
    // Row 1 exists, but a range that runs past the end is refused whole, not shortened.
    EXPECT_FALSE(model.removeRows(1, 5)) << "rows past the end";
    EXPECT_FALSE(model.removeRows(-1, 1));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_TRUE(model.removeRows(1, 1));
    EXPECT_TRUE(first.isNull()) << "removing a row deletes its item";
    EXPECT_EQ(removed.count(), 1);
}

TEST(CustomTableView, HoverRowsFollowThePointer)
{
    Table t(3);
    auto *item1 = qobject_cast<BaseModelItem *>(t.model.itemAt(1));
    auto *item2 = qobject_cast<BaseModelItem *>(t.model.itemAt(2));
    // Emitting the view's own signal stands in for moving the real pointer.
    emit t.view.entered(t.model.index(1, 1));
    EXPECT_TRUE(item1->flags() & CustomModelItem::HoveredFlag);
    emit t.view.entered(t.model.index(2, 0));
    EXPECT_FALSE(item1->flags() & CustomModelItem::HoveredFlag);
    EXPECT_TRUE(item2->flags() & CustomModelItem::HoveredFlag);

    // Connected after the two hovers, so the first change it sees comes from leaving row 2.
    QSignalSpy changed(&t.model, &QAbstractItemModel::dataChanged);
    QMouseEvent away(QEvent::MouseMove, t.cell(-1, 0), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(t.vp(), &away);
    EXPECT_FALSE(item2->flags() & CustomModelItem::HoveredFlag);
    EXPECT_FALSE(t.model.hoverIndex().isValid());
    ASSERT_GE(changed.count(), 1);
    // The change spans columns 0 to 2, because the hover look belongs to the whole row.
    EXPECT_EQ(changed.first().at(0).toModelIndex(), t.model.index(2, 0));
    EXPECT_EQ(changed.first().at(1).toModelIndex(), t.model.index(2, 2));

    // The item under a press gets the record; the release clears it.
    QTest::mousePress(t.vp(), Qt::LeftButton, {}, t.cell(1, 2));
    EXPECT_EQ(item1->mouse().type, int(QEvent::MouseButtonPress));
    // The record holds viewport coordinates, not a position within the cell.
    EXPECT_EQ(item1->mouse().x, t.cell(1, 2).x());
    QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, t.cell(1, 2));
    EXPECT_EQ(item1->mouse().type, 0);
}

TEST(CustomTableView, CheckBoxClicksToggleOneRowAndBandRules)
{
    struct Case
    {
        const char *name;
        bool bandDisabled;
        QList<int> expected;
    };
    // Rows 0 and 2 selected, then a click in row 1's check box.
    const Case cases[] = {
        {"band enabled: toggles only that row", false, {0, 1, 2}},
        {"band disabled: an ordinary row click", true, {1}},
    };
    for (const Case &c : cases) {
        // A fresh table for each case keeps one case's selection out of the next.
        Table t(4);
        t.view.rubberBandDisabled = c.bandDisabled;
        auto *selection = t.view.selectionModel();
        // The Rows flag matters: selectedRows() would not count a row with a single selected cell.
        selection->select(t.model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(t.model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::mouseClick(t.vp(), Qt::LeftButton, {}, t.checkBox(1));
        EXPECT_EQ(t.selectedRows(), c.expected) << c.name;
    }

    Table t(3);
    QTest::mouseClick(t.vp(), Qt::LeftButton, {}, t.checkBox(1));
    QTest::mouseClick(t.vp(), Qt::LeftButton, {}, t.checkBox(1));
    EXPECT_TRUE(t.selectedRows().isEmpty()) << "a second click unchecks the row";
    // These two points fix the left edge of the box: x = 14 is inside and x = 13 is outside, the
    // latter at mid-height so that only x can decide.
    EXPECT_TRUE(t.view.isInCheckBox(t.model.index(0, 0),
                                    t.view.visualRect(t.model.index(0, 0)).topLeft() + QPoint(14, 7)));
    EXPECT_FALSE(t.view.isInCheckBox(t.model.index(0, 0),
                                     t.view.visualRect(t.model.index(0, 0)).topLeft() + QPoint(13, 20)));
}

TEST(CustomTableView, DragFromBelowTheRowsSelectsUpToTheLastRow)
{
    // Rows without check boxes, so a press starts a band wherever it lands.
    Table t(5, false);
    // From y = 5 * 40 + 20 = 220 up to y = 100 in the middle of row 2: the band touches rows 2, 3
    // and 4.
    t.drag(t.cell(-1, 1), t.cell(2, 1));
    EXPECT_EQ(t.selectedRows(), QList<int>({2, 3, 4}));
    EXPECT_TRUE(t.view.rubberBand()->isVisible());
    const QRect band = t.view.rubberBand()->geometry();
    EXPECT_GE(band.top(), t.header->height() - 1);

    // Both ends of the band now lie below the last row, so it covers none.
    t.moveWhilePressed(t.cell(-1, 1) + QPoint(0, 5));
    EXPECT_TRUE(t.selectedRows().isEmpty()) << "dragging back below the rows clears";
    QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, t.cell(-1, 1));
    EXPECT_FALSE(t.view.rubberBand()->isVisible());
}

TEST(CustomTableView, RubberBandDragOverRowsSelectsThem)
{
    Table t(5, false);
    t.drag(t.cell(1, 1), t.cell(3, 2));
    // The rows under both ends of the drag belong to the selection.
    EXPECT_EQ(t.selectedRows(), QList<int>({1, 2, 3}));
    EXPECT_TRUE(t.view.rubberBand()->isVisible());
    QTest::mouseRelease(t.vp(), Qt::LeftButton, {}, t.cell(3, 2));
    EXPECT_FALSE(t.view.rubberBand()->isVisible());
}

TEST(CustomTableView, RightClickOnEmptySpaceClearsAndAsksForAMenu)
{
    Table t(3);
    t.view.selectRow(1);
    QSignalSpy menu(&t.view, &CustomTableView::signalContextMenu);
    QTest::mouseClick(t.vp(), Qt::RightButton, {}, t.cell(-1, 1));
    EXPECT_TRUE(t.selectedRows().isEmpty());
    ASSERT_EQ(menu.count(), 1);
    // The second argument is the index under the pointer; it is invalid on empty space, so a
    // receiver can tell that no row was meant.
    EXPECT_FALSE(menu.first().at(1).toModelIndex().isValid());
}

TEST(QBaseHeaderView, SelectAllBoxFollowsAndDrivesTheSelection)
{
    // Saving the selection is switched on because the test also reads isSelected() from the items.
    Table t(3, true, true);
    const QPoint box(28, 14);
    QSignalSpy realChanged(&t.view, &CustomTableView::signalRealSelectChanged);

    // Some rows selected: the click selects all.
    t.view.selectRow(1);
    // One row of three is not enough to check the box, so the next click means "select all".
    EXPECT_FALSE(t.header->isChecked());
    QTest::mouseClick(t.header->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(t.selectedRows(), QList<int>({0, 1, 2}));
    EXPECT_TRUE(t.header->isChecked());
    EXPECT_EQ(t.header->checkBoxState(), 4);
    EXPECT_GE(realChanged.count(), 1);
    EXPECT_TRUE(qobject_cast<CustomModelItem *>(t.model.itemAt(2))->isSelected());

    // All selected: the click clears.
    QTest::mouseClick(t.header->viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(t.selectedRows().isEmpty());
    EXPECT_FALSE(t.header->isChecked());
    EXPECT_FALSE(qobject_cast<CustomModelItem *>(t.model.itemAt(2))->isSelected());

    // Selecting every row by other means checks the box; deselecting one unchecks it.
    for (int r = 0; r < 3; ++r)
        QTest::mouseClick(t.vp(), Qt::LeftButton, {}, t.checkBox(r));
    EXPECT_TRUE(t.header->isChecked());
    QTest::mouseClick(t.vp(), Qt::LeftButton, {}, t.checkBox(0));
    // Two of the three rows are still selected, yet the box reads as unchecked.
    EXPECT_FALSE(t.header->isChecked());
    EXPECT_EQ(t.header->checkBoxState(), 0);
}

TEST(QBaseHeaderView, DesignWidthsUntilFourPixelsThenScaled)
{
    QBaseHeaderView header;
    DemoModel model;
    header.setModel(&model);
    header.setCheckBoxColumn(false);
    header.columnInfo(0).width = 100;
    header.columnInfo(1).width = 200;
    header.columnInfo(2).width = 100;
    header.setMinimumWidth(400);
    header.resize(400, 30);
    header.show();
    QTest::qWaitForWindowExposed(&header);

    // The design widths add up to 400. Up to 4 px more they are kept and the header counts as
    // fitted: 404 leaves section 1 at 200. From 5 px on they are scaled: 200 / 400 * 405 = 202.5,
    // cut to 202. The order also checks the way back from scaled to design widths.
    struct Case
    {
        int width;
        bool fitted;
        int section1;
    };
    const Case cases[] = {
        {800, false, 400}, {404, true, 200}, {405, false, int(200.0 / 400 * 405)}, {402, true, 200}};
    for (const Case &c : cases) {
        header.resize(c.width, 30);
        // Lets resize work waiting in the event loop finish before the sizes are read.
        QApplication::processEvents();
        EXPECT_EQ(header.isFitted(), c.fitted) << c.width;
        EXPECT_EQ(header.sectionSize(1), c.section1) << c.width;
    }
}

TEST(CustomTableView, StripedRowBackgrounds)
{
    Table t(2, false);
    // A selected or current row could be painted differently, so both are cleared before the
    // colours are sampled.
    t.view.clearSelection();
    t.view.setCurrentIndex(QModelIndex());
    const QImage image = t.vp()->grab().toImage();
    // 60 px right of the centre is still inside the cell, whose design width of 150 reaches 75 px
    // to each side.
    EXPECT_EQ(QColor(image.pixel(t.cell(0, 2) + QPoint(60, 0))), QColor(0xF6, 0xF9, 0xFC));
    EXPECT_EQ(QColor(image.pixel(t.cell(1, 2) + QPoint(60, 0))), QColor(0xFF, 0xFF, 0xFF));
    // Row 1 covers y = 40 to 79, so 2 * 40 - 1 is its last pixel line.
    EXPECT_EQ(QColor(image.pixel(10, 2 * 40 - 1)), QColor(0xF0, 0xF4, 0xF8)) << "bottom line";
}
