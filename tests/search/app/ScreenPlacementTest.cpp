#include "search/app/ScreenPlacement.h"

#include <gtest/gtest.h>

namespace placement = searchapp::placement;

TEST(ScreenPlacement, TheOverlapAWindowNeedsGrowsWithItsWidthBetween80And160)
{
    const std::pair<int, int> cases[] = {{600, 160}, {180, 80}, {0, 80}, {300, 100}, {656, 160}, {480, 160}};
    for (const auto &c : cases)
        EXPECT_EQ(placement::requiredOverlapWidth(c.first), c.second) << c.first;
}

TEST(ScreenPlacement, AWindowIsReachableWhenOneScreenShowsEnoughOfIt)
{
    const QList<QRect> twoScreens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
    struct Case
    {
        QRect frame;
        QList<QRect> areas;
        bool reachable;
    };
    const Case cases[] = {
        {QRect(100, 100, 656, 536), twoScreens, true},
        // 160 px of a 600 px window show on the right edge: just enough.
        {QRect(1920 + 1280 - 160, 100, 600, 400), twoScreens, true},
        {QRect(1920 + 1280 - 159, 100, 600, 400), twoScreens, false},
        // 180 px wide: 80 px are enough.
        {QRect(-100, 200, 180, 300), twoScreens, true},
        {QRect(-101, 200, 180, 300), twoScreens, false},
        // 36 px of height are needed.
        {QRect(200, 1040 - 36, 656, 536), twoScreens, true},
        {QRect(200, 1040 - 35, 656, 536), twoScreens, false},
        // Straddling two screens, each showing less than it needs.
        {QRect(1920 - 100, 100, 600, 400), {QRect(0, 0, 1920, 1040)}, false},
        // The screen it was saved on has gone.
        {QRect(2500, 300, 656, 536), {QRect(0, 0, 1920, 1040)}, false},
        {QRect(100, 100, 656, 536), {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placement::isReachable(c.frame, c.areas), c.reachable) << c.frame.x() << "," << c.frame.y();
}

TEST(ScreenPlacement, FramesAreClampedIntoTheirScreenAndCentredOnAnother)
{
    const QRect area(0, 0, 1920, 1040);
    // Fits: clamped between the edges (the right edge is exact).
    EXPECT_EQ(placement::clampedInto(QRect(1500, -20, 656, 536), area), QPoint(1920 - 656, 0));
    EXPECT_EQ(placement::clampedInto(QRect(-30, 900, 656, 536), area), QPoint(0, 1040 - 536));
    EXPECT_EQ(placement::clampedInto(QRect(10, 20, 656, 536), area), QPoint(10, 20));
    // Larger than the area: aligned with its left and top edges.
    EXPECT_EQ(placement::clampedInto(QRect(300, 300, 2000, 1200), area), QPoint(0, 0));
    EXPECT_EQ(placement::clampedInto(QRect(300, 300, 2000, 500), QRect(100, 50, 1920, 1040)), QPoint(100, 300));

    const QRect second(1920, 0, 1280, 984);
    EXPECT_EQ(placement::centredOn(second, QSize(656, 536)), QPoint((1920 + 3199) / 2 - 328, 983 / 2 - 268));
    EXPECT_EQ(placement::centredInside(second, QSize(656, 536)), QPoint(1920 + 312, 224));
    // Never left of or above the area, also when the frame is larger.
    EXPECT_EQ(placement::centredInside(second, QSize(1500, 1200)), second.topLeft());
}

TEST(ScreenPlacement, TheScreenOfAFrameIsTheOneThatShowsMostOfIt)
{
    const QList<QRect> areas{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984), QRect(-1280, 0, 1280, 1024)};
    EXPECT_EQ(placement::areaWithLargestOverlap(QRect(1800, 100, 656, 536), areas, 0), 1);
    EXPECT_EQ(placement::areaWithLargestOverlap(QRect(-100, 100, 656, 536), areas, 0), 0);
    EXPECT_EQ(placement::areaWithLargestOverlap(QRect(-700, 100, 656, 536), areas, 0), 2);
    // Nowhere: the primary screen. Of two equal overlaps the first listed wins.
    EXPECT_EQ(placement::areaWithLargestOverlap(QRect(9000, 9000, 656, 536), areas, 1), 1);
    EXPECT_EQ(placement::areaWithLargestOverlap(QRect(1920 - 328, 100, 656, 536),
                                                {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1920, 1040)}, 1),
              0);
    EXPECT_EQ(placement::areaWithLargestOverlap(QRect(0, 0, 10, 10), {}, 0), -1);
}
