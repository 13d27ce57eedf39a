#include "platform/mousestate.h"
#include "platform/mousestate_p.h"
#include "platform/x11/xcbreply.h"

#include <QX11Info>

#include <gtest/gtest.h>

#include <xcb/xtest.h>

namespace {

// Presses or releases pointer button 1 on the test's X server through XTest.
void fakeButton(xcb_connection_t *c, bool down)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, screen->root, 0, 0,
                        0);
    platform::x11::roundTrip(c);
}

} // namespace

TEST(X11MouseState, PrimaryButtonIsReadFromTheServer)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));

    EXPECT_FALSE(platform::isPrimaryMouseButtonDown());
    fakeButton(c, true);
    // Pressed in another client: only the server knows, no Qt event came.
    EXPECT_TRUE(platform::isPrimaryMouseButtonDown());
    platform::setPrimaryMouseButtonOverride(0);
    EXPECT_FALSE(platform::isPrimaryMouseButtonDown());
    platform::setPrimaryMouseButtonOverride(-1);
    fakeButton(c, false);
    EXPECT_FALSE(platform::isPrimaryMouseButtonDown());
    xcb_disconnect(c);
}
