/*
 * Checks how the table's header shares the viewport width between its name and path sections, when
 * its check box shows, and when it stops trying to set itself up. A real table is shown at a
 * chosen width, then resized, dragged or switched to another mode, and the section sizes are read
 * back. One table lives through a whole test, so the sizes that one step leaves are the starting
 * point of the next.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include "search/app/QTableViewKx.h"
#include "search/app/TableViewKxHeaderView.h"
#include "search/app/WebSearchDemoModel.h"

namespace {

// A detail table whose viewport is `viewportWidth` wide (the rows keep 8 px
// at each side).
struct DetailTable
{
    explicit DetailTable(int viewportWidth)
    {
        model.setKeyword(QStringLiteral("x"));
        table.setModel(&model);
        table.resize(viewportWidth + 16, 300);
        table.show();
        // Showing and resizing are finished by posted events, so the sizes are settled only after
        // this.
        QCoreApplication::processEvents();
    }
    TableViewKxHeaderView &header() { return *table.kxHeader(); }
    // The width left for name and path, such as 446 - 246 = 200.
    int free() { return table.viewport()->width() - header().fixedSectionsWidth(); }

    WebSearchDemoModel model;
    QTableViewKx table;
};

} // namespace

TEST(TableViewKxHeaderView, NameAndPathShareTheFreeWidth)
{
    DetailTable t(900);
    ASSERT_EQ(t.table.viewport()->width(), 900);
    EXPECT_EQ(t.header().fixedSectionsWidth(), 246);
    EXPECT_EQ(t.header().sectionSize(1), 275); // 654 * 0.42 = 274.68
    EXPECT_EQ(t.header().sectionSize(2), 379);

    // Dragging the name section: the pair keeps filling the width.
    t.header().resizeSection(1, 600);
    // The pair has 900 - 246 = 654 px. Path keeps its least width of 120, so name stops at 534
    // instead of 600.
    EXPECT_EQ(t.header().sectionSize(1), 534);
    EXPECT_EQ(t.header().sectionSize(2), 120);
    EXPECT_DOUBLE_EQ(t.header().nameShare(), 534.0 / 654.0);
    // A width of 50 is below the least width of path, so neither section moves.
    t.header().resizeSection(2, 50);
    EXPECT_EQ(t.header().sectionSize(2), 120);
    EXPECT_EQ(t.header().sectionSize(1), 534);
    t.header().resizeSection(1, 300);
    EXPECT_EQ(t.header().sectionSize(2), 354);

    // Leaving detail mode and coming back restores the user's sizes.
    t.table.setViewMode(QTableViewKx::ViewCompact);
    QCoreApplication::processEvents();
    t.table.setViewMode(QTableViewKx::ViewDetail);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.header().sectionSize(1), 300);
    EXPECT_EQ(t.header().sectionSize(2), 354);

    // Too narrow for both minimum widths: nothing is resized.
    t.table.resize(446 + 16, 300);
    QCoreApplication::processEvents();
    ASSERT_EQ(t.free(), 200);
    EXPECT_EQ(t.header().sectionSize(1), 300);
    EXPECT_EQ(t.header().sectionSize(2), 354);

    // Only the name and path sections can be dragged.
    EXPECT_EQ(t.header().sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(t.header().sectionResizeMode(1), QHeaderView::Interactive);
    EXPECT_EQ(t.header().sectionResizeMode(3), QHeaderView::Fixed);
}

TEST(TableViewKxHeaderView, CheckBoxFollowsTheCheckColumn)
{
    DetailTable t(900);
    EXPECT_FALSE(t.header().checkBox()->isVisible());
    t.table.setCheckColumnVisible(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(t.header().checkBox()->isVisible());
    EXPECT_EQ(t.header().checkBox()->geometry(), QRect((36 - 16) / 2, (28 - 16) / 2, 16, 16));
    // The check column takes 36 px from the pair, not from the other fixed sections.
    EXPECT_EQ(t.header().sectionSize(1) + t.header().sectionSize(2), 900 - 246 - 36);
    t.table.setViewMode(QTableViewKx::ViewCompact);
    // No events run before this check, so the mode change itself has to hide the box.
    EXPECT_FALSE(t.header().checkBox()->isVisible());
}

TEST(TableViewKxHeaderView, GivesUpOnAModelWithoutFiveColumns)
{
    QStandardItemModel four(3, 4);
    QTableViewKx table;
    table.setModel(&four);
    // Rounds enough for the retries to reach their limit; the count must then stand still.
    for (int k = 0; k < 50; ++k)
        QCoreApplication::processEvents();
    EXPECT_EQ(table.kxHeader()->retryCount(), TableViewKxHeaderView::MaxSetupRetries);
    EXPECT_FALSE(table.kxHeader()->sizesRemembered());
}
