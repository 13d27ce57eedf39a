// Requests to the window manager: the test plays the window manager (it
// redirects the root window's structure requests, which only one client may
// do) and reads the client messages the program sends.
#include "platform/windowmanager.h"
#include "tests/platform/x11/X11WindowManagerScope.h"
#include "tests/support/x11/X11TestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QX11Info>

#include <gtest/gtest.h>

#include <memory>

using testsupport::RootMessage;
using testsupport::WindowManagerScope;

TEST(X11WindowManager, KeepAboveAndShowingDesktopAreAskedOfTheWindowManager)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    testsupport::X11TestClient client;
    ASSERT_TRUE(client.isValid());
    WindowManagerScope wm(client);
    if (!wm.isValid())
        GTEST_SKIP() << "a window manager runs on the test display";

    QWidget window;
    const quint64 id = window.winId();
    const xcb_atom_t state = client.atom("_NET_WM_STATE");
    const xcb_atom_t above = client.atom("_NET_WM_STATE_ABOVE");
    ASSERT_TRUE(platform::setWindowKeepAbove(id, true));
    RootMessage m;
    ASSERT_TRUE(wm.next(&m, state, above));
    EXPECT_EQ(m.window, xcb_window_t(id));
    EXPECT_EQ(m.data[0], 1u); // add

    ASSERT_TRUE(platform::setWindowKeepAbove(id, false));
    ASSERT_TRUE(wm.next(&m, state, above));
    EXPECT_EQ(m.window, xcb_window_t(id));
    EXPECT_EQ(m.data[0], 0u); // remove
    EXPECT_FALSE(platform::setWindowKeepAbove(0, true));

    ASSERT_TRUE(platform::setShowingDesktop(true));
    ASSERT_TRUE(wm.next(&m, client.atom("_NET_SHOWING_DESKTOP")));
    EXPECT_EQ(m.window, client.root());
    EXPECT_EQ(m.data[0], 1u);

    // The state is what the window manager publishes on the root.
    const uint32_t shown = 1;
    client.setProperty(client.root(), "_NET_SHOWING_DESKTOP", XCB_ATOM_CARDINAL, 32, 1, &shown);
    EXPECT_TRUE(platform::isShowingDesktop());
    const uint32_t hidden = 0;
    client.setProperty(client.root(), "_NET_SHOWING_DESKTOP", XCB_ATOM_CARDINAL, 32, 1, &hidden);
    EXPECT_FALSE(platform::isShowingDesktop());
}
