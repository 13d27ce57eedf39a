// The avatar picker's zoom steps, lowest and highest index, percentages and
// pan clamping.
#include "core/Account/AvatarZoom.h"

#include <gtest/gtest.h>

using namespace avatarzoom;

TEST(AvatarZoom, ScaleOfAnIndex)
{
    struct Case
    {
        int index;
        double minimumScale;
        double scale;
    };
    const Case cases[] = {
        {0, 0.36, 1.0},   {1, 0.36, 1.2},   {2, 0.36, 1.44},  {3, 0.36, 1.73},
        {-1, 0.36, 0.83}, {-2, 0.36, 0.69}, {-6, 0.36, 0.36}, {-7, 0.36, 0.36}, // never below the minimum
        {9, 0.36, 5.0},   {12, 0.36, 5.0},                                      // 1.2^9 = 5.16 is capped
        {0, 1.5, 1.5},    {3, 1.5, 1.73},   {0, 7.2, 5.0},                      // a minimum above the cap
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(scaleForIndex(c.index, c.minimumScale), c.scale) << c.index << " " << c.minimumScale;
}

TEST(AvatarZoom, LowestAndHighestIndex)
{
    struct Case
    {
        int width, height;
        double minimumScale;
        int lowest;
    };
    const Case cases[] = {
        {1000, 1000, 0.36, -6},  {720, 720, 0.5, -4},   {240, 240, 1.5, 2}, {360, 360, 1.0, 0},
        {1200, 800, 0.45, -5},   {800, 1200, 0.45, -5}, {60, 500, 6.0, 9}, // shorter side below 72 px
        {4000, 4000, 0.09, -14},
    };
    for (const Case &c : cases) {
        const double m = minimumScaleFor(c.width, c.height);
        EXPECT_DOUBLE_EQ(m, c.minimumScale) << c.width << "x" << c.height;
        const int lowest = minZoomIndex(m);
        EXPECT_EQ(lowest, c.lowest) << c.width << "x" << c.height;
        // The lowest index shows the minimum scale (up to the cap), the one below it no less.
        EXPECT_DOUBLE_EQ(scaleForIndex(lowest, m), std::min(m, kMaximumScale)) << c.width;
        EXPECT_DOUBLE_EQ(scaleForIndex(lowest - 1, m), std::min(m, kMaximumScale)) << c.width;
    }
    EXPECT_EQ(maxZoomIndex(), 9);
}

TEST(AvatarZoom, PercentagesOfTheSteps)
{
    // A 1000 x 1000 picture from its lowest step up.
    const int expected[] = {36, 40, 48, 58, 69, 83, 100, 120, 144, 173, 207, 249, 299, 358, 430, 500};
    int i = 0;
    for (int index = -6; index <= 9; ++index, ++i)
        EXPECT_EQ(percentFor(scaleForIndex(index, 0.36)), expected[i]) << index;
}

TEST(AvatarZoom, PanIsClampedPerAxis)
{
    struct Case
    {
        const char *name;
        double origin, pan;
        int length;
        double clamped;
    };
    const Case cases[] = {
        {"fits the view: centred", -10, 25, 360, 0},
        {"smaller than the view", 60, -40, 240, 0},
        {"inside the limits", -120, 30, 600, 30},
        {"near edge pulled in", -120, 150, 600, 120},   // position 30 > 0
        {"far edge pulled out", -120, -150, 600, -120}, // position -270, far edge 330 < 360
        {"exactly at the near edge", -120, 120, 600, 120},
        {"exactly at the far edge", -120, -120, 600, -120},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(clampPanAxis(c.origin, c.pan, c.length), c.clamped) << c.name;

    // Panning is possible only where the scaled picture exceeds the view.
    EXPECT_FALSE(canPan(1000, 1000, 0.36));
    EXPECT_TRUE(canPan(1200, 800, 0.45)); // 540 x 360: horizontally only
    EXPECT_FALSE(canPan(100, 100, 3.6));
    EXPECT_TRUE(canPan(100, 100, 3.61));
    EXPECT_DOUBLE_EQ(centredOrigin(1200, 0.45), -90);
    EXPECT_DOUBLE_EQ(centredOrigin(800, 0.45), 0);
}
