// The quick-access panel's rules as tables: the first placement, the height
// that follows the tiles, the drop marks between two tiles and the tile a
// dragged one lands on.

#include "tools/quickaccess/store/QuickAccessRules.h"

#include <gtest/gtest.h>

using namespace quickaccess;

TEST(QuickAccessRulesTest, FirstPlacement)
{
    const QRect area(0, 0, 1920, 1040);
    struct Case
    {
        const char *what;
        QRect stored;
        bool manual;
        bool usable;
        bool manualKept;
        QSize content;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"nothing stored: bottom-centre, 21 px above the work area's bottom", QRect(), false, false, false,
         QSize(524, 400), QPoint((1920 - 540) / 2, 1040 - 416 - 21)},
        {"nothing stored, the manual flag alone means nothing", QRect(), true, false, false, QSize(524, 400),
         QPoint(690, 603)},
        {"600 x 700 not sized by hand: the height is capped", QRect(40, 30, 600, 700), false, true, false,
         QSize(524, 558), QPoint(40, 30)},
        {"600 x 700 sized by hand: both sides kept", QRect(40, 30, 600, 700), true, true, true, QSize(584, 684),
         QPoint(40, 30)},
        {"sized by hand but narrower than the content", QRect(5, 6, 300, 500), true, true, true, QSize(524, 484),
         QPoint(5, 6)},
        {"low: raised to the minimum", QRect(10, 10, 540, 250), false, true, false, QSize(524, 400),
         QPoint(10, 10)},
        {"261 wide: ignored", QRect(40, 30, 261, 500), true, false, false, QSize(524, 400), QPoint(690, 603)},
        {"199 high: ignored", QRect(40, 30, 600, 199), false, false, false, QSize(524, 400), QPoint(690, 603)},
        {"inverted: ignored", QRect(QPoint(600, 600), QPoint(100, 100)), false, false, false, QSize(524, 400),
         QPoint(690, 603)},
    };
    for (const Case &c : cases) {
        const PanelPlacement plan = planPanelPlacement(c.stored, c.manual, area);
        EXPECT_EQ(plan.storedUsable, c.usable) << c.what;
        EXPECT_EQ(plan.manualSize, c.manualKept) << c.what;
        EXPECT_TRUE(plan.move) << c.what;
        EXPECT_EQ(plan.contentSize, c.content) << c.what;
        EXPECT_EQ(plan.topLeft, c.topLeft) << c.what;
    }
    // Without a screen nothing moves.
    const PanelPlacement none = planPanelPlacement(QRect(), false, QRect());
    EXPECT_FALSE(none.move);
    EXPECT_FALSE(none.contentSize.isValid());
}

TEST(QuickAccessRulesTest, HeightFollowsTheTiles)
{
    const QMargins margins(12, 12, 12, 8);
    struct Case
    {
        int apps;
        int folders;
        int applicationHeight;
        int contentHeight;
    };
    const Case cases[] = {
        {0, 0, 0, 400},
        {10, 0, 2 * 92 + 8 + 12 + 8, 400}, // 346, raised to the minimum
        {5, 5, 112, 400},                  // 112 + 112 + 134 = 358
        {15, 5, 3 * 92 + 2 * 8 + 20, 558}, // 312 + 112 + 134 = 558 exactly
        {11, 6, 312, 558},                 // 312 + 212 + 134, capped
        {1, 4, 112, 400},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sectionHeight(c.apps, margins, 8), c.applicationHeight) << c.apps;
        EXPECT_EQ(
            automaticContentHeight(sectionHeight(c.apps, margins, 8), sectionHeight(c.folders, margins, 8), 40),
            c.contentHeight)
            << c.apps << " and " << c.folders;
    }
    // Margins too wide for one column still give one column.
    EXPECT_EQ(sectionHeight(3, QMargins(300, 0, 300, 0), 8), 3 * 92 + 2 * 8);
}

TEST(QuickAccessRulesTest, DropMarksBetweenTwoTiles)
{
    struct Case
    {
        QPoint a; // (row, column)
        QPoint b;
        int first;
        int second;
    };
    const Case cases[] = {
        {{0, 1}, {0, 2}, DropRight, DropLeft}, // side by side: the facing edges
        {{0, 3}, {0, 2}, DropLeft, DropRight}, // b left of a
        {{0, 2}, {0, 2}, DropLeft, DropRight}, // the same place counts as "not left of"
        {{0, 2}, {1, 2}, DropBottom, DropTop}, // one above the other
        {{2, 0}, {1, 0}, DropTop, DropBottom},
        {{0, 4}, {1, 0}, DropRight, DropLeft}, // a ends a row, b starts the next
        {{1, 0}, {0, 4}, DropRight, DropLeft},
    };
    for (const Case &c : cases) {
        const DropSides sides = dropSidesBetween(c.a, c.b);
        EXPECT_EQ(sides.first, c.first) << c.a.x() << "," << c.a.y() << " / " << c.b.x() << "," << c.b.y();
        EXPECT_EQ(sides.second, c.second) << c.a.x() << "," << c.a.y() << " / " << c.b.x() << "," << c.b.y();
    }
}

TEST(QuickAccessRulesTest, TheTileADraggedOneLandsOn)
{
    // Three tiles in a row, 92 x 78, 8 px apart.
    const QVector<QRect> row = {QRect(0, 0, 92, 78), QRect(100, 0, 92, 78), QRect(200, 0, 92, 78)};
    EXPECT_EQ(dragSquareAt(QPoint(50, 40)), QRect(32, 22, 36, 36));
    struct Case
    {
        QPoint cursor;
        int best;
        bool horizontal;
        bool before;
    };
    const Case cases[] = {
        {{120, 39}, 1, true, true},    // the left part of the second tile
        {{180, 39}, 1, true, false},   // its right part
        {{100, 39}, 1, true, true},    // over the gap: the second tile overlaps more
        {{146, 5}, 1, false, true},    // its top edge
        {{146, 160}, 1, false, false}, // far below it: the nearest one
        {{400, 39}, 2, true, false},   // right of all: the last one
        {{-80, -80}, 0, true, true},   // far off up-left: the first one, more beside than above
    };
    for (const Case &c : cases) {
        const QRect square = dragSquareAt(c.cursor);
        const int best = bestDropCandidate(square, row);
        EXPECT_EQ(best, c.best) << c.cursor.x() << "," << c.cursor.y();
        if (best < 0)
            continue;
        const DropDirection direction = dropDirection(square, row.at(best));
        EXPECT_EQ(direction.horizontal, c.horizontal) << c.cursor.x() << "," << c.cursor.y();
        EXPECT_EQ(direction.before, c.before) << c.cursor.x() << "," << c.cursor.y();
    }
    // Equal overlaps keep the earlier tile; no candidates give none.
    EXPECT_EQ(bestDropCandidate(QRect(82, 10, 28, 36), {QRect(0, 0, 96, 78), QRect(96, 0, 92, 78)}), 0);
    EXPECT_EQ(bestDropCandidate(QRect(0, 0, 36, 36), {}), -1);
}
