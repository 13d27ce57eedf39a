#include "platform/power_p.h"
#include "platform/x11/xcbreply.h"

#include <QTest>
#include <QX11Info>

#include <gtest/gtest.h>

#include <xcb/xtest.h>

// The idle time comes from the X server: it grows while nobody touches the
// keyboard or the pointer and starts again at the next input, whichever
// client it came through.
TEST(X11UserIdle, GrowsWithoutInputAndRestartsAtInput)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    // Input in another client: a pointer motion through XTest.
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, 17, 23, 0);
    platform::x11::roundTrip(c);
    qint64 afterInput = -1;
    ASSERT_TRUE(platform::x11UserIdleTime(&afterInput));
    EXPECT_GE(afterInput, 0);
    EXPECT_LT(afterInput, 200);

    QTest::qWait(400);
    qint64 later = -1;
    ASSERT_TRUE(platform::x11UserIdleTime(&later));
    EXPECT_GE(later, afterInput + 300);

    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, 40, 40, 0);
    platform::x11::roundTrip(c);
    qint64 again = -1;
    ASSERT_TRUE(platform::x11UserIdleTime(&again));
    EXPECT_LT(again, later);
    xcb_disconnect(c);
}
