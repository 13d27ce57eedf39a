// The search program's main window on the test display, which runs no
// compositing manager: the moment above other windows when it is brought
// forward, and its shadow margin cut away in both view modes.
#include "tests/platform/x11/X11WindowManagerScope.h"
#include "tests/search/app/SearchAppFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/x11/X11TestClient.h"

#include "search/app/MainWindow.h"
#include "search/app/QTextSwitchKx.h"
#include "search/app/QViewQuickSearch.h"
#include "widgets/QLineEditKx.h"
#include "widgets/TranslucentWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QX11Info>

using searchapp::MainWindow;
using testsupport::RootMessage;
using testsupport::WindowManagerScope;

namespace {

// Gives the X11 tests a suite of their own; the set-up is that of SearchAppTest.
class SearchWindowX11 : public SearchAppTest
{};

// One view form of a loop. `viewMode` is the index given to the view switch, where 0 is the
// compact form, and `what` names the form in messages and screenshot files.
struct Mode
{
    const char *what;
    int viewMode;
};

} // namespace

TEST_F(SearchWindowX11, BroughtForwardItIsAboveOtherWindowsForAMoment)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    testsupport::X11TestClient client;
    ASSERT_TRUE(client.isValid());
    // The test plays the window manager itself to receive the messages that windows send to the
    // root. X lets one client at a time have that role, so a display with a real window manager is
    // skipped.
    WindowManagerScope wm(client);
    if (!wm.isValid())
        GTEST_SKIP() << "a window manager runs on the test display";

    MainWindow window;
    window.showAndActivate();
    const xcb_atom_t state = client.atom("_NET_WM_STATE");
    const xcb_atom_t above = client.atom("_NET_WM_STATE_ABOVE");
    RootMessage m;
    ASSERT_TRUE(wm.next(&m, state, above));
    EXPECT_EQ(m.window, xcb_window_t(window.winId()));
    EXPECT_EQ(m.data[0], 1u); // added
    // The removal has to follow without any further call on the window, or it would stay above the
    // others for good.
    ASSERT_TRUE(wm.next(&m, state, above));
    EXPECT_EQ(m.window, xcb_window_t(window.winId()));
    EXPECT_EQ(m.data[0], 0u); // and removed again
    window.hide();
}

TEST_F(SearchWindowX11, WithoutACompositorTheShadowMarginIsCutAwayInBothModes)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    // The colour of a plain window that fills the screen behind the main one. Where the shadow
    // margin is cut away, this colour must show through.
    constexpr uint32_t kBehind = 0x30A050;
    testsupport::X11TestClient other;
    ASSERT_TRUE(other.isValid());
    const xcb_window_t behind = other.createWindow(QGuiApplication::primaryScreen()->geometry(), kBehind);
    // Mapped before the main window, so that it lies below it.
    other.map(behind);

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const TranslucentWindow *shape = TranslucentWindow::of(&window);
    ASSERT_NE(shape, nullptr);
    // The checks below hold only without compositing, as the margin is cut away just for that
    // case.
    ASSERT_FALSE(shape->composited());
    for (const Mode &mode : {Mode{"compact", 0}, Mode{"detail", 1}}) {
        SCOPED_TRACE(mode.what);
        window.quickSearchView()->viewSwitch()->setCurrentIndex(mode.viewMode);
        ASSERT_TRUE(waitFor([&] { return window.isCompact() == (mode.viewMode == 0); }));
        // The picture is taken from the screen, not from the widget, so a window lying above would
        // be in it.
        window.raise();
        const int margin = MainWindow::kShadowMargin;
        const QRect panel = window.rect().adjusted(margin, margin, -margin, -margin);
        // Qt reports an empty region for a window without a mask, and two empty regions are equal,
        // so the mask must also be shown to hold something.
        ASSERT_TRUE(waitFor([&] { return window.mask() == shape->panelRegion() && !window.mask().isEmpty(); }));
        EXPECT_EQ(window.mask().boundingRect(), panel);
        QTest::qWait(100); // a frame for the X server to show the shape
        const QRect g = window.geometry();
        // Window 0 is the whole screen, so the picture also holds the pixels of the other client's
        // window.
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        testsupport::saveScreenshot(
            shot.copy(g.adjusted(-10, -10, 10, 10)),
            (std::string("search-window-") + mode.what + "-without-compositor.png").c_str());
        // Two pixels inside the edge is within the shadow margin, and the middle of a side keeps
        // clear of the corners.
        const QPoint inMargin(g.center().x(), g.top() + 2);
        const QPoint inLeftMargin(g.left() + 2, g.center().y());
        // The top byte of a pixel is its alpha, so only the lower three are compared with the
        // colour.
        EXPECT_EQ(shot.pixel(inMargin) & 0xFFFFFF, kBehind) << "top shadow margin";
        EXPECT_EQ(shot.pixel(inLeftMargin) & 0xFFFFFF, kBehind) << "left shadow margin";
    }
    window.hide();
}

// Typing a query with one result, selecting it all and typing one with a
// page of results, in both view modes: the window settles on the new
// results (the event loop stays free to answer) and shows them.
TEST_F(SearchWindowX11, ANewQueryOverAnOldOneSettlesInBothModes)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    // One file for the query "usrs" and twelve for "doc", so that the second result needs much
    // more room than the first.
    ASSERT_TRUE(touch(QStringLiteral("usrs-notes.txt")));
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(touch(QStringLiteral("work/doc-%1.txt").arg(i)));
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    searchapp::QViewQuickSearch *view = window.quickSearchView();
    for (const Mode &mode : {Mode{"compact", 0}, Mode{"detail", 1}}) {
        SCOPED_TRACE(mode.what);
        view->viewSwitch()->setCurrentIndex(mode.viewMode);
        ASSERT_TRUE(waitFor([&] { return window.isCompact() == (mode.viewMode == 0); }));
        window.activateWindow();
        QWidget *edit = view->queryEdit();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("usrs"));
        // The text alone does not prove that the search is over: the result may still be missing
        // or belong to an earlier query. The pointer is tested before the count is read.
        ASSERT_TRUE(waitFor([&] {
            return view->queryText() == "usrs" && !view->isBusy() && view->currentResult()
                   && view->currentResult()->totalCount == 1;
        }));
        // With the old text selected, typing replaces it; otherwise the query would become
        // "usrsdoc".
        QTest::keySequence(edit, QKeySequence::SelectAll);
        QTest::keyClicks(edit, QStringLiteral("doc"));
        ASSERT_TRUE(waitFor([&] {
            // The old result has a count of 1, so it cannot pass for the new one.
            return view->queryText() == "doc" && !view->isBusy() && view->currentResult()
                   && view->currentResult()->totalCount >= 12;
        }));
        // What the screen shows once the relayouts the new rows asked for have run.
        QTest::qWait(300);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(window.geometry());
        testsupport::saveScreenshot(shot,
                                    (std::string("search-window-") + mode.what + "-after-new-query.png").c_str());
        // Empties the field, since the next form types into the same window.
        QTest::keySequence(edit, QKeySequence::SelectAll);
        QTest::keyClick(edit, Qt::Key_Delete);
    }
    window.hide();
}
