/*
 * Runs the free functions that look up, hide, restore and re-parent desktop windows, and the
 * capture helper, against a fake window layer. The helpers take no layer argument: a test
 * describes its windows in a FakeDesktopLayer, calls a helper, then checks the answer together
 * with the fake's call counters and log. Hidden icon views are remembered in a table that belongs
 * to the process, not to the fixture. That is why both its slots must be empty before a test and
 * are emptied after it.
 */
#include "core/DesktopWindowHelpers.h"
#include "tests/support/FakeDesktopLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using testsupport::FakeDesktopLayer;

namespace {

class DesktopHelpers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A handle left by an earlier test would shift every slot number expected below, so a
        // fatal check here keeps the test body from running.
        ASSERT_EQ(hiddenDesktopView(0), 0u);
        ASSERT_EQ(hiddenDesktopView(1), 0u);
    }
    void TearDown() override
    {
        // Leave the process-wide table empty for the next test.
        for (int slot = 0; slot < 2; ++slot) {
            // The windows have to be destroyed before the restore: it drops a dead handle, but
            // keeps a live one that is not the current icon view, and that entry would reach the
            // next test.
            if (const auto h = hiddenDesktopView(slot))
                d.destroy(h);
        }
        restoreDesktopIcons();
    }

    // The shell's desktop window 1 showing icon view 11.
    void shellWithIcons()
    {
        d.addDesktop(1, 11);
        d.shell = 1;
    }

    FakeDesktopLayer d;
};

} // namespace

TEST_F(DesktopHelpers, LookupsFollowTheDesktopLayout)
{
    struct Expect
    {
        // Zero stands for "no such window", so a lookup that finds nothing is compared like any
        // other.
        DesktopWindowHandle worker, progman, defView, behind;
        QVector<DesktopWindowHandle> layer;
    };
    const struct
    {
        const char *name;
        std::function<void(FakeDesktopLayer &)> build;
        Expect expect;
    } cases[] = {
        {"bare server", [](FakeDesktopLayer &) {}, {0, 0, 0, 0, {}}},
        {"shell holds the view",
         [](FakeDesktopLayer &f) {
             f.addDesktop(1, 11);
             f.shell = 1;
         },
         {0, 11, 1, 0, {1}}},
        {"view in a desktop window above the shell",
         [](FakeDesktopLayer &f) {
             f.addDesktop(2, 21);
             f.addDesktop(1, 11);
             // Without its view the shell no longer leads to icon view 11. The icons are then
             // found only through window 2, which is also the expected answer for the window
             // behind the shell.
             f.windows[1].view = 0;
             f.shell = 1;
         },
         {21, 0, 2, 2, {1}}},
        {"empty desktop windows above a shell with the view",
         [](FakeDesktopLayer &f) {
             f.addDesktop(3, 0);
             f.addDesktop(4, 0);
             f.addDesktop(1, 11);
             f.windows[3].view = 0;
             f.windows[4].view = 0;
             // Window 4 has no area and stands last in the stack. The expected layer is {3, 1}, so
             // it must not appear there.
             f.windows[4].rect = QRect(0, 0, 0, 0);
             f.stack = {3, 1, 4};
             f.shell = 1;
         },
         {0, 11, 1, 3, {3, 1}}},
    };
    for (const auto &c : cases) {
        // Each row gets a layer of its own, so windows of one row cannot turn up in the lookups of
        // the next.
        FakeDesktopLayer f;
        c.build(f);
        EXPECT_EQ(findDesktopListViewInWorkerW(), c.expect.worker) << c.name;
        EXPECT_EQ(findDesktopListViewInProgman(), c.expect.progman) << c.name;
        EXPECT_EQ(findDesktopDefView(), c.expect.defView) << c.name;
        EXPECT_EQ(findWorkerWBehindProgman(), c.expect.behind) << c.name;
        EXPECT_EQ(desktopLayerWindows(), c.expect.layer) << c.name;
    }
}

TEST_F(DesktopHelpers, HiddenIconsAreRestoredOnce)
{
    shellWithIcons();
    // Both lookups see the same view: it is hidden once.
    d.addDesktop(2, 0);
    // Window 2 now leads to the same icon view as the shell. Without a check for duplicates, view
    // 11 would be hidden twice and fill both slots.
    d.windows[2].iconView = 11;
    ASSERT_EQ(findDesktopListViewInWorkerW(), findDesktopListViewInProgman());
    hideDesktopIcons();
    EXPECT_EQ(d.hideCalls, 1);
    EXPECT_FALSE(d.windows[11].mapped);
    EXPECT_EQ(hiddenDesktopView(0), 11u);
    EXPECT_EQ(hiddenDesktopView(1), 0u);

    // Hiding it again changes nothing: it is not visible, or already recorded.
    hideDesktopListView(11);
    EXPECT_EQ(d.hideCalls, 1);
    // Showing the view by hand gets the next call past the visibility check. Slot 0 still holds
    // 11, so only the check against the table can keep slot 1 empty.
    d.windows[11].mapped = true;
    hideDesktopListView(11);
    EXPECT_EQ(hiddenDesktopView(1), 0u);

    restoreDesktopIcons();
    EXPECT_TRUE(d.windows[11].mapped);
    EXPECT_EQ(hiddenDesktopView(0), 0u);

    // Nothing recorded: not a single window call.
    const int before = d.calls;
    restoreDesktopIcons();
    // The counter is compared with its value from just before, so even a harmless query about a
    // window would fail the test.
    EXPECT_EQ(d.calls, before);
}

TEST_F(DesktopHelpers, AViewThatCannotBeRecordedIsNeverLeftHidden)
{
    // Three views compete for two slots: 11 and 21 take them, and 31 finds the table full.
    d.add(11);
    d.add(21);
    d.add(31);
    hideDesktopListView(11);
    hideDesktopListView(21);
    ASSERT_EQ(hiddenDesktopView(0), 11u);
    ASSERT_EQ(hiddenDesktopView(1), 21u);

    hideDesktopListView(31);
    EXPECT_TRUE(d.windows[31].mapped);
    // The last logged call must be a show. A hidden view without a slot could not be found again
    // by the restore, so it has to end up visible.
    EXPECT_EQ(d.log.last(), QStringLiteral("show 31"));
    EXPECT_EQ(hiddenDesktopView(0), 11u);
    EXPECT_EQ(hiddenDesktopView(1), 21u);

    // A slot whose window died is taken again.
    d.destroy(11);
    hideDesktopListView(31);
    EXPECT_FALSE(d.windows[31].mapped);
    // Only slot 0 is free again, because 21 is still alive in slot 1. The new view therefore takes
    // the place of the dead handle 11.
    EXPECT_EQ(hiddenDesktopView(0), 31u);
}

TEST_F(DesktopHelpers, RestoreDropsDeadHandlesAndLeavesForeignWindows)
{
    shellWithIcons();
    d.add(21); // a live window that is no desktop icon view
    d.add(31); // a view whose window will die
    // The order decides the slots: 31 goes into slot 0 and 21 into slot 1, which the checks after
    // the restore rely on.
    hideDesktopListView(31);
    hideDesktopListView(21);
    d.destroy(31);
    // Counting starts again here, so that the zero expected below speaks for the restores alone.
    d.showCalls = 0;

    restoreDesktopIcons();
    EXPECT_EQ(hiddenDesktopView(0), 0u) << "the dead handle is dropped";
    EXPECT_EQ(hiddenDesktopView(1), 21u) << "a live foreign window stays recorded";
    EXPECT_EQ(d.showCalls, 0);
    EXPECT_FALSE(d.windows[21].mapped);

    // A recorded current icon view that someone showed already is cleared
    // without showing it again.
    d.destroy(21);
    // With 21 destroyed this call frees slot 1 too. The next view hidden then lands in slot 0 of
    // an empty table.
    restoreDesktopIcons();
    hideDesktopListView(11);
    d.windows[11].mapped = true;
    restoreDesktopIcons();
    EXPECT_EQ(hiddenDesktopView(0), 0u);
    EXPECT_EQ(d.showCalls, 0);
}

// Four threads restore the same recorded view at once. Exactly one may claim the entry and show
// the window; the others must find nothing to do. Many rounds give the threads a chance to
// overlap.
TEST_F(DesktopHelpers, ConcurrentRestoresShowAViewOnce)
{
    shellWithIcons();
    for (int round = 0; round < 200; ++round) {
        hideDesktopListView(11);
        ASSERT_EQ(hiddenDesktopView(0), 11u);
        const int shownBefore = d.showCalls;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([] { restoreDesktopIcons(); });
        // All threads are joined before the counter and the table are read, so these reads do not
        // race with a restore.
        for (std::thread &t : threads)
            t.join();
        ASSERT_EQ(d.showCalls - shownBefore, 1) << "round " << round;
        ASSERT_EQ(hiddenDesktopView(0), 0u);
    }
}

TEST_F(DesktopHelpers, AttachKeepsTheScreenPosition)
{
    d.add(5).rect = QRect(300, 200, 50, 40);
    d.add(6).rect = QRect(100, 150, 800, 600);
    d.add(7).parent = 6;

    // Missing handles and a window as its own parent are refused, while an existing child counts
    // as success. None of the four calls may touch a window, as the empty log shows.
    EXPECT_FALSE(attachWindowAsChild(0, 6));
    EXPECT_FALSE(attachWindowAsChild(5, 0));
    EXPECT_FALSE(attachWindowAsChild(5, 5));
    EXPECT_TRUE(attachWindowAsChild(7, 6)) << "already a child";
    EXPECT_TRUE(d.log.isEmpty());

    // The parent is known to the layer but dead, so there is no position to convert the child's
    // coordinates with.
    d.add(9).alive = false;
    EXPECT_FALSE(attachWindowAsChild(5, 9));
    EXPECT_TRUE(d.log.isEmpty()) << "no re-parenting without a position";

    ASSERT_TRUE(attachWindowAsChild(5, 6));
    // The new position is relative to the parent: 300 - 100 = 200 across and 200 - 150 = 50 down.
    // The size stays 50x40.
    EXPECT_EQ(d.log, QStringList({QStringLiteral("reparent 5 6 200,50"), QStringLiteral("place 5 200,50 50x40")}));
    EXPECT_EQ(d.windows[5].parent, 6u);
}

TEST_F(DesktopHelpers, CaptureChecksItsBuffersAndFallsBackToTheScreen)
{
    d.add(5).rect = QRect(10, 20, 4, 3);
    d.add(6).rect = QRect(0, 0, 0, 50);
    // At four bytes a pixel this needs 0x80040000 bytes, just more than a signed 32-bit size can
    // hold.
    d.add(7).rect = QRect(0, 0, 0x10000, 0x2001); // 0x20010000 pixels

    PrintCaptureHelper capture;
    // No window, one without width, one too large and one never added: each must leave the helper
    // detached, so that a capture yields a null pixmap.
    for (DesktopWindowHandle bad :
         {DesktopWindowHandle(0), DesktopWindowHandle(6), DesktopWindowHandle(7), DesktopWindowHandle(99)}) {
        EXPECT_FALSE(capture.attach(bad)) << bad;
        EXPECT_TRUE(capture.capture().isNull()) << bad;
        EXPECT_EQ(capture.window(), 0u);
    }

    ASSERT_TRUE(capture.attach(5));
    // 4 x 3 pixels at four bytes each make 48 bytes.
    EXPECT_EQ(capture.imageSize(), 48);
    EXPECT_EQ(capture.windowRect(), QRect(10, 20, 4, 3));
    QPixmap p = capture.capture();
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(p.size(), QSize(4, 3));
    EXPECT_EQ(p.toImage().pixelColor(0, 0), QColor(Qt::red));

    // Red pixels come from the window grab and blue ones from the screen grab, so the colour tells
    // which way was taken. Pixel (3, 2) is the last one of the 4x3 image.
    d.grabWindowWorks = false;
    EXPECT_EQ(capture.capture().toImage().pixelColor(3, 2), QColor(Qt::blue));
    d.grabScreenWorks = false;
    EXPECT_TRUE(capture.capture().isNull());

    capture.reset();
    EXPECT_EQ(capture.window(), 0u);
    EXPECT_EQ(capture.imageSize(), 0);
    EXPECT_TRUE(capture.capture().isNull());
}

TEST_F(DesktopHelpers, TheHostLearnsWhereItMaySitAndWhoPaintsTheWallpaper)
{
    const struct
    {
        const char *name;
        std::function<void(FakeDesktopLayer &)> build;
        DesktopHostPlacement expect;
    } cases[] = {
        {"bare server", [](FakeDesktopLayer &) {}, {0, true, true}},
        {"icons and wallpaper in one window",
         [](FakeDesktopLayer &f) {
             f.addDesktop(1, 0);
             // The desktop window is its own icon view here. Nothing may be attached inside an
             // icon view, so no parent is expected.
             f.windows[1].iconView = 1;
             f.windows[1].holdsWallpaper = true;
             f.shell = 1;
         },
         {0, true, true}},
        {"an icon view of its own inside the view",
         [](FakeDesktopLayer &f) {
             f.addDesktop(1, 11);
             f.shell = 1;
         },
         {1, false, false}},
        {"an icon view of its own that draws the wallpaper",
         [](FakeDesktopLayer &f) {
             f.addDesktop(1, 11);
             f.windows[11].holdsWallpaper = true;
             f.shell = 1;
         },
         {1, true, true}},
        {"icons that cannot be hidden",
         [](FakeDesktopLayer &f) {
             f.addDesktop(1, 0);
             // There is no icon view handle in this layout, hence nothing that could be hidden
             // separately from the desktop window.
             f.shell = 1;
         },
         {1, false, true}},
    };
    for (const auto &c : cases) {
        FakeDesktopLayer f;
        c.build(f);
        const DesktopHostPlacement p = desktopHostPlacement();
        EXPECT_EQ(p.parent, c.expect.parent) << c.name;
        EXPECT_EQ(p.hostPaintsWallpaper, c.expect.hostPaintsWallpaper) << c.name;
        EXPECT_EQ(p.wallpaperFromFile, c.expect.wallpaperFromFile) << c.name;
    }
}

TEST_F(DesktopHelpers, NothingIsAttachedInsideAnIconView)
{
    shellWithIcons();
    d.add(12).parent = 11; // a window inside the icon view
    d.add(5).rect = QRect(300, 200, 50, 40);
    // The refusal covers the icon view itself and a window whose parent it is, so checking the
    // handle alone would not be enough.
    EXPECT_FALSE(attachWindowAsChild(5, 11));
    EXPECT_FALSE(attachWindowAsChild(5, 12));
    EXPECT_TRUE(d.log.isEmpty()) << "refused before any re-parenting";
    EXPECT_TRUE(attachWindowAsChild(5, 1)) << "the view around the icon view takes children";
}

TEST_F(DesktopHelpers, AHiddenWindowGivesNoCaptureOfTheScreen)
{
    d.add(5).rect = QRect(10, 20, 4, 3);
    // With the window grab switched off, the screen is the only source left for both captures.
    d.grabWindowWorks = false;
    PrintCaptureHelper capture;
    ASSERT_TRUE(capture.attach(5));
    EXPECT_FALSE(capture.capture().isNull()) << "shown: what the screen shows at its place";
    // The window is hidden after attaching, so the helper has to look at its visibility on each
    // capture and not just once.
    d.windows[5].mapped = false;
    EXPECT_TRUE(capture.capture().isNull()) << "hidden: the screen shows something else there";
}

TEST_F(DesktopHelpers, StartShowsWhatAKilledProcessLeftHidden)
{
    shellWithIcons();
    // This process has recorded nothing, since the table starts empty. The view must be recognised
    // by the state an earlier process left on the window.
    d.windows[11].mapped = false;
    d.windows[11].leftHidden = true;
    installDesktopIconRestore();
    EXPECT_TRUE(d.windows[11].mapped);
    EXPECT_EQ(d.log, QStringList{QStringLiteral("show 11")});
}
