/*
 * Presses modifier keys through XTest on a separate xcb connection and checks that the platform's
 * key queries see them, so the answers cannot come from key events delivered to Qt. Each key goes
 * through keycodeOf to find its code, then fakeKey to press it, a query, fakeKey to release it and
 * a second query. After the real keys, the overrides are set to 1 and back to -1.
 */
#include "platform/keystate.h"
#include "platform/keystate_p.h"
#include "platform/x11/xcbreply.h"

#include <QX11Info>

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

// Presses or releases the key of `sym` on the test's X server through XTest.
void fakeKey(xcb_connection_t *c, xcb_keycode_t code, bool down)
{
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, screen->root, 0, 0, 0);
    // xcb only buffers the request. Without the round trip, the query that follows could be
    // answered before the server has seen the key change.
    platform::x11::roundTrip(c);
}

// Returns the first keycode that produces the keysym, or 0 when no key does, which callers must
// check before faking a key. The list is a separate allocation, so it can still be read after the
// symbol table is freed.
xcb_keycode_t keycodeOf(xcb_connection_t *c, xcb_keysym_t sym)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    const platform::x11::XcbReply<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(symbols, sym)};
    xcb_key_symbols_free(symbols);
    return codes ? codes.get()[0] : 0;
}

} // namespace

TEST(X11KeyState, ControlAndShiftAreReadFromTheServer)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    struct Key
    {
        const char *name;
        xcb_keysym_t left, right;
        bool (*isDown)();
        void (*setOverride)(int);
    };
    const Key keys[] = {
        {"Control", XK_Control_L, XK_Control_R, &platform::isControlKeyDown, &platform::setControlKeyDownOverride},
        {"Shift", XK_Shift_L, XK_Shift_R, &platform::isShiftKeyDown, &platform::setShiftKeyDownOverride},
    };
    for (const Key &key : keys) {
        EXPECT_FALSE(key.isDown()) << key.name;
        for (xcb_keysym_t sym : {key.left, key.right}) {
            const xcb_keycode_t code = keycodeOf(c, sym);
            if (!code)
                continue; // this keyboard map has no such key
            fakeKey(c, code, true);
            // Pressed in another client: only the server knows.
            EXPECT_TRUE(key.isDown()) << key.name << " " << sym;
            // Released before the next keysym is tried, so a true answer for the right key cannot
            // come from the left one still being held.
            fakeKey(c, code, false);
            EXPECT_FALSE(key.isDown()) << key.name << " " << sym;
        }
        // Both keys are up by now, so only the override can make this answer true.
        key.setOverride(1);
        EXPECT_TRUE(key.isDown()) << key.name;
        key.setOverride(-1);
        EXPECT_FALSE(key.isDown()) << key.name;
    }
    xcb_disconnect(c);
}

TEST(X11KeyState, AltIsReadFromTheServer)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    EXPECT_FALSE(platform::isAltKeyDown());
    for (xcb_keysym_t sym : {xcb_keysym_t(XK_Alt_L), xcb_keysym_t(XK_Alt_R)}) {
        const xcb_keycode_t code = keycodeOf(c, sym);
        if (!code)
            continue; // this keyboard map has no such key
        fakeKey(c, code, true);
        // Pressed in another client: only the server knows.
        EXPECT_TRUE(platform::isAltKeyDown()) << sym;
        fakeKey(c, code, false);
        EXPECT_FALSE(platform::isAltKeyDown()) << sym;
    }
    // As with Control and Shift, no key is held here, and -1 must end the forced answer or it
    // would carry over into later tests.
    platform::setAltKeyDownOverride(1);
    EXPECT_TRUE(platform::isAltKeyDown());
    platform::setAltKeyDownOverride(-1);
    EXPECT_FALSE(platform::isAltKeyDown());
    xcb_disconnect(c);
}
