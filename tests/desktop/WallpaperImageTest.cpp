// The wallpaper styles, checked pixel by pixel on small pictures whose
// quadrants have distinct colours.
#include "desktop/WallpaperImage.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

const QColor kBackground(10, 20, 30);
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

// A picture of `size` in four quadrants: red top-left, green top-right,
// blue bottom-left, white bottom-right.
QPixmap quadrants(const QSize &size)
{
    QPixmap p(size);
    QPainter painter(&p);
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, kRed);
    painter.fillRect(w, 0, size.width() - w, h, kGreen);
    painter.fillRect(0, h, w, size.height() - h, kBlue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, kWhite);
    return p;
}

QColor at(const QPixmap &p, int x, int y)
{
    return p.toImage().pixelColor(x, y);
}

// Colours compared with a little room for smooth scaling at the edges.
::testing::AssertionResult near(const QColor &actual, const QColor &expected)
{
    if (qAbs(actual.red() - expected.red()) <= 8 && qAbs(actual.green() - expected.green()) <= 8
        && qAbs(actual.blue() - expected.blue()) <= 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " instead of " << expected.name().toStdString();
}

WallpaperScreens oneScreen(const QSize &size)
{
    return {QRect(QPoint(0, 0), size), {QRect(QPoint(0, 0), size)}};
}

struct Probe
{
    QPoint point;
    QColor colour;
};

struct StyleCase
{
    const char *name;
    int style;
    int tile;
    QSize source;
    QSize target;
    std::vector<Probe> probes;
};

class WallpaperStyles : public ::testing::TestWithParam<StyleCase>
{};

TEST_P(WallpaperStyles, ComposeThePictureAsTheDesktopShowsIt)
{
    const StyleCase &c = GetParam();
    const QPixmap out = renderWallpaper(quadrants(c.source), c.target,
                                        WallpaperStyle{c.style, c.tile, kBackground}, oneScreen(c.target));
    ASSERT_EQ(out.size(), c.target);
    for (const Probe &p : c.probes)
        EXPECT_TRUE(near(at(out, p.point.x(), p.point.y()), p.colour))
            << "at " << p.point.x() << "," << p.point.y();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WallpaperStyles,
    ::testing::Values(
        // Tile: the picture at its own size from the top-left corner, again
        // and again; nothing of the colour shows where it repeats fully.
        StyleCase{"tile",
                  0,
                  1,
                  {40, 20},
                  {100, 50},
                  {{{5, 5}, kRed}, {{25, 5}, kGreen}, {{45, 5}, kRed}, {{65, 15}, kWhite}, {{85, 45}, kRed}}},
        // Centre, the picture fits: on the colour in the middle.
        StyleCase{"centre fits",
                  0,
                  0,
                  {40, 20},
                  {100, 60},
                  {{{5, 5}, kBackground},
                   {{35, 25}, kRed},
                   {{65, 25}, kGreen},
                   {{35, 35}, kBlue},
                   {{65, 35}, kWhite},
                   {{95, 55}, kBackground}}},
        // Centre, the picture is larger: its middle at full size.
        StyleCase{"centre larger",
                  0,
                  0,
                  {200, 100},
                  {40, 20},
                  {{{0, 0}, kRed}, {{39, 0}, kGreen}, {{0, 19}, kBlue}, {{39, 19}, kWhite}}},
        // Centre, larger in one direction only: its middle, the colour beside it.
        StyleCase{"centre wide",
                  0,
                  0,
                  {200, 20},
                  {40, 60},
                  {{{0, 5}, kBackground},
                   {{10, 25}, kRed},
                   {{30, 25}, kGreen},
                   {{10, 35}, kBlue},
                   {{30, 35}, kWhite},
                   {{20, 55}, kBackground}}},
        // Stretch: the quadrants become the target's quadrants.
        StyleCase{"stretch",
                  2,
                  0,
                  {40, 40},
                  {100, 20},
                  {{{5, 2}, kRed}, {{95, 2}, kGreen}, {{5, 18}, kBlue}, {{95, 18}, kWhite}}},
        // Fit: scaled to the height, bars of the colour at the sides.
        StyleCase{"fit",
                  6,
                  0,
                  {40, 40},
                  {100, 50},
                  {{{5, 25}, kBackground},
                   {{95, 25}, kBackground},
                   {{30, 5}, kRed},
                   {{70, 5}, kGreen},
                   {{30, 45}, kBlue},
                   {{70, 45}, kWhite}}},
        // Fill: scaled to the width, the top and bottom cut off evenly.
        StyleCase{"fill",
                  10,
                  0,
                  {40, 40},
                  {100, 50},
                  {{{5, 2}, kRed}, {{95, 2}, kGreen}, {{5, 48}, kBlue}, {{95, 48}, kWhite}}},
        // An unknown style and style 0 with another tile value fill too.
        StyleCase{"unknown style", 3, 0, {40, 40}, {100, 50}, {{{5, 2}, kRed}, {{95, 48}, kWhite}}},
        StyleCase{"odd tile value", 0, 2, {40, 40}, {100, 50}, {{{5, 2}, kRed}, {{95, 48}, kWhite}}}),
    [](const ::testing::TestParamInfo<StyleCase> &info) {
        std::string name = info.param.name;
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(WallpaperSpan, ThePrimaryScreenShowsItsPartOfOnePictureOverBothScreens)
{
    // Two screens side by side, primary on the left; the picture's left half
    // (red and blue quadrants) lands on the primary screen.
    const WallpaperScreens screens{QRect(0, 0, 100, 50), {QRect(0, 0, 100, 50), QRect(100, 0, 100, 50)}};
    const QPixmap out =
        renderWallpaper(quadrants(QSize(200, 50)), QSize(100, 50), WallpaperStyle{22, 0, kBackground}, screens);
    ASSERT_EQ(out.size(), QSize(100, 50));
    EXPECT_TRUE(near(at(out, 5, 5), kRed));
    EXPECT_TRUE(near(at(out, 95, 5), kRed));
    EXPECT_TRUE(near(at(out, 5, 45), kBlue));
    EXPECT_TRUE(near(at(out, 95, 45), kBlue));

    // The primary screen on the right gets the right half.
    const WallpaperScreens rightPrimary{QRect(100, 0, 100, 50), {QRect(0, 0, 100, 50), QRect(100, 0, 100, 50)}};
    const QPixmap right = renderWallpaper(quadrants(QSize(200, 50)), QSize(100, 50),
                                          WallpaperStyle{22, 0, kBackground}, rightPrimary);
    EXPECT_TRUE(near(at(right, 5, 5), kGreen));
    EXPECT_TRUE(near(at(right, 95, 45), kWhite));

    // A picture made in device pixels (twice the logical size) spans the
    // same way, scaled by target width / primary width.
    const QPixmap hiDpi =
        renderWallpaper(quadrants(QSize(200, 50)), QSize(200, 100), WallpaperStyle{22, 0, kBackground}, screens);
    ASSERT_EQ(hiDpi.size(), QSize(200, 100));
    EXPECT_TRUE(near(at(hiDpi, 190, 10), kRed));
    EXPECT_TRUE(near(at(hiDpi, 190, 90), kBlue));
}

TEST(WallpaperSpan, UnusableScreensFallBackToFill)
{
    const QPixmap out = renderWallpaper(quadrants(QSize(40, 40)), QSize(100, 50),
                                        WallpaperStyle{22, 0, kBackground}, WallpaperScreens{QRect(), {}});
    ASSERT_EQ(out.size(), QSize(100, 50));
    EXPECT_TRUE(near(at(out, 5, 2), kRed));
    EXPECT_TRUE(near(at(out, 95, 48), kWhite));
}

TEST(WallpaperRender, BadInputGivesNothing)
{
    const WallpaperStyle style;
    EXPECT_TRUE(renderWallpaper(QPixmap(), QSize(10, 10), style, oneScreen(QSize(10, 10))).isNull());
    EXPECT_TRUE(renderWallpaper(quadrants(QSize(4, 4)), QSize(0, 10), style, oneScreen(QSize(10, 10))).isNull());
    EXPECT_TRUE(renderWallpaper(quadrants(QSize(4, 4)), QSize(10, -1), style, oneScreen(QSize(10, 10))).isNull());
}

TEST(WallpaperHelpers, CentreCropAndCanvas)
{
    const QPixmap p = quadrants(QSize(40, 20));
    EXPECT_EQ(centerCropPixmap(p, QSize(40, 20)).cacheKey(), p.cacheKey()) << "an exact fit is used as it is";
    const QPixmap crop = centerCropPixmap(p, QSize(20, 10));
    ASSERT_EQ(crop.size(), QSize(20, 10));
    EXPECT_TRUE(near(at(crop, 0, 0), kRed));
    EXPECT_TRUE(near(at(crop, 19, 9), kWhite));

    const QPixmap canvas = centerOnCanvas(QSize(60, 40), kBackground, p);
    ASSERT_EQ(canvas.size(), QSize(60, 40));
    EXPECT_TRUE(near(at(canvas, 9, 9), kBackground));
    EXPECT_TRUE(near(at(canvas, 10, 10), kRed));
    EXPECT_TRUE(near(at(canvas, 49, 29), kWhite));
    EXPECT_TRUE(near(at(canvas, 50, 30), kBackground));
}

} // namespace
