/*
 * Pins the pixel geometry of result rows, from text and badges to inline editors and backgrounds,
 * using plain rectangles and no widget. QRect's right() and bottom() are inclusive, so a row 500
 * wide ends at 499; many expected numbers follow from that.
 */
#include <gtest/gtest.h>

#include "search/app/ResultRowLayout.h"

using namespace resultlayout;

TEST(ResultRowLayout, CompactRowTextEndsBeforeTheBadge)
{
    const QRect row(0, 96, 500, 48);
    const CompactRow plain = compactRow(row, 16, 14, QRect());
    EXPECT_EQ(plain.tile, QRect(12, 119 - 16, 32, 32)); // centre y = (96 + 143) / 2 = 119
    EXPECT_EQ(plain.name.left(), 55);
    EXPECT_EQ(plain.name.right(), row.right() - 12);
    // Both lines and their gap are centred as one block: 16 + 14 + 2 = 32, so the name starts at
    // 119 - 16 = 103 and the path at 121.
    EXPECT_EQ(plain.name.top(), 119 - (16 + 14 + 2) / 2);
    EXPECT_EQ(plain.path.top(), plain.name.top() + 16 + 2);

    const QRect badge = badgeRect(row, 20, 13);
    EXPECT_EQ(badge, QRect(row.right() - 20 - 28, 119 - 17 / 2, 36, 17));
    const CompactRow badged = compactRow(row, 16, 14, badge);
    EXPECT_EQ(badged.name.right(), badge.left() - 8);
    EXPECT_EQ(badged.path.right(), badge.left() - 8);

    // A row too narrow for any text keeps an empty text rectangle.
    EXPECT_EQ(compactRow(QRect(0, 0, 40, 48), 16, 14, QRect()).name.width(), 0);
}

TEST(ResultRowLayout, EditorsAndCells)
{
    // At 100 wide the usual right edge would be 99 - 12 = 87, which leaves 33 pixels from 55, so
    // the minimum moves it to 94.
    const struct
    {
        QRect item;
        QRect expected;
    } compact[] = {
        {QRect(0, 0, 500, 48), QRect(QPoint(55, 23 - 17), QPoint(487, 23 - 17 + 19))},
        {QRect(0, 0, 100, 48), QRect(QPoint(55, 23 - 17), QPoint(94, 23 - 17 + 19))}, // at least 40 wide
    };
    for (const auto &k : compact) {
        SCOPED_TRACE(testing::Message() << "case " << &k - compact);
        EXPECT_EQ(compactEditorRect(k.item, 16, 16), k.expected);
    }
    // 300 - 56 - 10 leaves 234. In the next case 80 - 56 - 10 leaves 14, so the width is raised to
    // 40.
    EXPECT_EQ(detailEditorRect(QRect(0, 54, 300, 54)), QRect(56, 54 + 13, 234, 28));
    EXPECT_EQ(detailEditorRect(QRect(0, 0, 80, 20)), QRect(56, 2, 40, 16));
    EXPECT_EQ(detailIconTile(detailCell(QRect(0, 0, 200, 54))), QRect(10, 9, 36, 36));
    EXPECT_EQ(detailNameRect(QRect(0, 0, 199, 54)).left(), 55);
    EXPECT_EQ(checkBoxRect(QRect(0, 0, 36, 54)), QRect(10, 19, 16, 16));
    EXPECT_EQ(iconInTile(QRect(12, 0, 32, 32), 18), QRect(19, 7, 18, 18));
    EXPECT_EQ(rowBackgroundRect(QRect(0, 0, 100, 54), true), QRectF(4, 1, 92, 52));
    EXPECT_EQ(rowBackgroundRect(QRect(0, 0, 100, 48), false), QRectF(0, 1, 100, 46));
    EXPECT_DOUBLE_EQ(rowBackgroundRadius(QRectF(0, 0, 100, 12)), 6.0);
}
