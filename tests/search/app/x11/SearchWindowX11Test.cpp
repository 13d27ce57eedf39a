// The search program's main window on the test display, which runs no
// compositing manager: the moment above other windows when it is brought
// forward, and its shadow margin cut away in both view modes.
#include "tests/platform/x11/X11TestClient.h"
#include "tests/platform/x11/X11WindowManagerScope.h"
#include "tests/search/app/SearchAppFixture.h"
#include "tests/support/Screenshots.h"

#include "search/app/MainWindow.h"
#include "search/app/QTextSwitchKx.h"
#include "search/app/QViewQuickSearch.h"
#include "widgets/TranslucentWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QX11Info>

using searchapp::MainWindow;
using testsupport::RootMessage;
using testsupport::WindowManagerScope;

namespace {

class SearchWindowX11 : public SearchAppTest
{};

} // namespace

TEST_F(SearchWindowX11, BroughtForwardItIsAboveOtherWindowsForAMoment)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    testsupport::X11TestClient client;
    ASSERT_TRUE(client.isValid());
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
    ASSERT_TRUE(wm.next(&m, state, above));
    EXPECT_EQ(m.window, xcb_window_t(window.winId()));
    EXPECT_EQ(m.data[0], 0u); // and removed again
    window.hide();
}

TEST_F(SearchWindowX11, WithoutACompositorTheShadowMarginIsCutAwayInBothModes)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    constexpr uint32_t kBehind = 0x30A050;
    testsupport::X11TestClient other;
    ASSERT_TRUE(other.isValid());
    const xcb_window_t behind = other.createWindow(QGuiApplication::primaryScreen()->geometry(), kBehind);
    other.map(behind);

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const TranslucentWindow *shape = TranslucentWindow::of(&window);
    ASSERT_NE(shape, nullptr);
    ASSERT_FALSE(shape->composited());
    struct Mode
    {
        const char *what;
        int viewMode;
    };
    for (const Mode &mode : {Mode{"compact", 0}, Mode{"detail", 1}}) {
        SCOPED_TRACE(mode.what);
        window.quickSearchView()->viewSwitch()->setCurrentIndex(mode.viewMode);
        ASSERT_TRUE(waitFor([&] { return window.isCompact() == (mode.viewMode == 0); }));
        window.raise();
        const int margin = MainWindow::kShadowMargin;
        const QRect panel = window.rect().adjusted(margin, margin, -margin, -margin);
        ASSERT_TRUE(waitFor([&] { return window.mask() == shape->panelRegion() && !window.mask().isEmpty(); }));
        EXPECT_EQ(window.mask().boundingRect(), panel);
        QTest::qWait(100); // a frame for the X server to show the shape
        const QRect g = window.geometry();
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        testsupport::saveScreenshot(
            shot.copy(g.adjusted(-10, -10, 10, 10)),
            (std::string("search-window-") + mode.what + "-without-compositor.png").c_str());
        const QPoint inMargin(g.center().x(), g.top() + 2);
        const QPoint inLeftMargin(g.left() + 2, g.center().y());
        EXPECT_EQ(shot.pixel(inMargin) & 0xFFFFFF, kBehind) << "top shadow margin";
        EXPECT_EQ(shot.pixel(inLeftMargin) & 0xFFFFFF, kBehind) << "left shadow margin";
    }
    window.hide();
}
