// The window list of the catch overlay: what lies under the mouse, over a
// made-up list of windows.

#include "tools/catcher/CatchWindowList.h"
#include "tests/support/FakeForeignWindows.h"

#include <gtest/gtest.h>

namespace {

const QRect kScreen(0, 0, 1920, 1080);

// Topmost first: a dialog over a browser over a full-screen desktop window
// that reaches past the screen, with this program's own window on top.
CatchWindowList sampleList()
{
    CatchWindowList list;
    list.setEntries({
        {QRect(QPoint(1200, 100), QPoint(1399, 299)), 5, false}, // this program's, over the browser
        {QRect(QPoint(200, 150), QPoint(600, 450)), 4, true},    // a pop-up, 401 x 301
        {QRect(QPoint(100, 100), QPoint(1299, 899)), 3, true},   // a browser under it
        {QRect(QPoint(-8, -8), QPoint(1927, 1087)), 2, true},    // larger than the screen
    });
    return list;
}

struct HitCase
{
    const char *what;
    QPoint point;
    quint64 window;
    QRect highlight; // null: nothing highlighted
};

} // namespace

TEST(CatchWindowList, HitTestTakesTheTopmostWindowAndClampsItsHighlight)
{
    const CatchWindowList list = sampleList();
    const HitCase cases[] = {
        {"the top window of two", {300, 300}, 4, QRect(QPoint(200, 150), QPoint(601, 451))},
        {"its top-left corner is inside", {200, 150}, 4, QRect(QPoint(200, 150), QPoint(601, 451))},
        {"its bottom-right corner is inside", {600, 450}, 4, QRect(QPoint(200, 150), QPoint(601, 451))},
        {"just past it lies the window below", {601, 450}, 3, QRect(QPoint(100, 100), QPoint(1299, 899))},
        {"clamped to the screen, even already", {1500, 1000}, 2, QRect(QPoint(0, 0), QPoint(1919, 1079))},
        {"the mouse at rest highlights nothing", {0, 0}, 0, QRect()},
        {"next to the rest point counts", {1, 0}, 2, QRect(QPoint(0, 0), QPoint(1919, 1079))},
        {"this program's window cannot be caught", {1250, 200}, 0, QRect()},
        {"nor does it let the window below be caught", {1299, 299}, 0, QRect()},
    };
    for (const HitCase &c : cases) {
        const CatchWindowList::Hit hit = list.hitTest(c.point, kScreen);
        EXPECT_EQ(hit.window, c.window) << c.what;
        EXPECT_EQ(hit.highlight, c.highlight) << c.what;
        if (!hit.highlight.isNull()) {
            EXPECT_EQ(hit.highlight.width() % 2, 0) << c.what;
            EXPECT_EQ(hit.highlight.height() % 2, 0) << c.what;
        }
    }
}

TEST(CatchWindowList, OddSizesAfterClampingGrowByOnePixel)
{
    CatchWindowList list;
    // Off the left and bottom edges of a 1001 x 701 overlay.
    list.setEntries({{QRect(QPoint(-50, 300), QPoint(300, 900)), 7, true}});
    const QRect overlay(0, 0, 1001, 701);
    const CatchWindowList::Hit hit = list.hitTest(QPoint(10, 400), overlay);
    EXPECT_EQ(hit.window, 7u);
    // 0..300 is 301 wide and 300..700 401 high: both grow by one.
    EXPECT_EQ(hit.highlight, QRect(QPoint(0, 300), QPoint(301, 701)));
}

TEST(CatchWindowList, AnEmptyListOrABareSpotHitsNothing)
{
    CatchWindowList empty;
    EXPECT_TRUE(empty.hitTest(QPoint(50, 50), kScreen).highlight.isNull());
    CatchWindowList list;
    list.setEntries({{QRect(10, 10, 20, 20), 1, true}});
    const CatchWindowList::Hit hit = list.hitTest(QPoint(500, 500), kScreen);
    EXPECT_EQ(hit.window, 0u);
    EXPECT_TRUE(hit.highlight.isNull());
}

TEST(CatchWindowList, RebuildReadsTheWindowsInDeviceIndependentPixels)
{
    testsupport::FakeForeignWindows fake;
    fake.addWindow(1, QRect(0, 0, 3000, 1500), 10, QStringLiteral("bottom"));
    fake.addWindow(2, QRect(301, 151, 601, 451), 11, QStringLiteral("top"));
    fake.addWindow(3, QRect(30, 30, 90, 90), 12, QStringLiteral("own"), true);

    CatchWindowList list;
    list.rebuild(1.5);
    ASSERT_EQ(list.entries().size(), 3);
    // Topmost first, as the window system gives them.
    EXPECT_EQ(list.entries().at(0).window, 3u);
    EXPECT_FALSE(list.entries().at(0).catchable);
    EXPECT_EQ(list.entries().at(1).window, 2u);
    EXPECT_TRUE(list.entries().at(1).catchable);
    // 301 / 1.5 = 200.67 -> 200; (301 + 601) / 1.5 = 601.33 -> 601, exclusive.
    EXPECT_EQ(list.entries().at(1).rect, QRect(QPoint(200, 100), QPoint(600, 400)));
    EXPECT_EQ(list.entries().at(2).rect, QRect(QPoint(0, 0), QPoint(1999, 999)));

    list.rebuild(1.0);
    EXPECT_EQ(list.entries().at(1).rect, QRect(301, 151, 601, 451));

    fake.windows.clear();
    list.rebuild(1.0);
    EXPECT_TRUE(list.isEmpty());
}
