/*
 * Tells whether either key of a modifier pair is held, asking the X server afresh on each call.
 * The three public queries share one path: an override answers first, then the server's key map,
 * and Qt's own modifier state only when the server cannot be asked. The overrides are plain
 * process-wide variables without locking, and each stays in force until it is set to a negative
 * value.
 */
#include "platform/keystate.h"
#include "platform/keystate_p.h"

#include "platform/x11/applicationdisplay.h"
#include "platform/x11/xcbreply.h"

#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <memory>

namespace platform {

namespace {
// -1 means no override, 0 reports the key as up and 1 as down.
int g_altOverride = -1;
int g_controlOverride = -1;
int g_shiftOverride = -1;

struct KeySymbolsDeleter
{
    void operator()(xcb_key_symbols_t *s) const { xcb_key_symbols_free(s); }
};

// Whether one of the key codes of `sym` is down in the server's key map.
bool anyCodeDown(xcb_key_symbols_t *symbols, xcb_keysym_t sym, const uint8_t *keys)
{
    const x11::XcbReply<xcb_keycode_t> codes{xcb_key_symbols_get_keycode(symbols, sym)};
    if (!codes)
        return false;
    // A symbol can sit on several key codes; the list ends with XCB_NO_SYMBOL.
    for (const xcb_keycode_t *code = codes.get(); *code != XCB_NO_SYMBOL; ++code) {
        // The map holds one bit per key code, lowest bit first: code 64 is bit 0 of byte 8, code
        // 37 is bit 5 of byte 4.
        if (keys[*code / 8] & (1 << (*code % 8)))
            return true;
    }
    return false;
}

// Whether the left or right key of a pair is down; -1 when the X server
// cannot be asked (another platform plugin).
int x11PairDown(xcb_keysym_t left, xcb_keysym_t right)
{
    const x11::ApplicationDisplay display = x11::applicationDisplay();
    if (!display)
        return -1;
    const auto keymap =
        x11::reply(xcb_query_keymap_reply, display.connection, xcb_query_keymap(display.connection));
    if (!keymap)
        return -1;
    // Built anew for each query, so a changed keyboard layout is picked up without watching for
    // mapping events.
    const std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(xcb_key_symbols_alloc(display.connection));
    if (!symbols)
        return -1;
    return anyCodeDown(symbols.get(), left, keymap->keys) || anyCodeDown(symbols.get(), right, keymap->keys) ? 1
                                                                                                             : 0;
}

bool keyPairDown(int override, xcb_keysym_t left, xcb_keysym_t right, Qt::KeyboardModifier modifier)
{
    // Comes before the application check, so an override works without a QGuiApplication.
    if (override >= 0)
        return override != 0;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // A 0 from the server is a final "not held"; only -1 goes on to Qt's state.
    const int x11 = x11PairDown(left, right);
    if (x11 >= 0)
        return x11 != 0;
    // Other window systems: what Qt last saw in its own event stream.
    return QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
}

int normalisedOverride(int state)
{
    // Folds any int into the three states: -5 becomes -1, 7 becomes 1.
    return state < 0 ? -1 : (state != 0 ? 1 : 0);
}
} // namespace

bool isAltKeyDown()
{
    return keyPairDown(g_altOverride, XK_Alt_L, XK_Alt_R, Qt::AltModifier);
}

bool isControlKeyDown()
{
    return keyPairDown(g_controlOverride, XK_Control_L, XK_Control_R, Qt::ControlModifier);
}

bool isShiftKeyDown()
{
    return keyPairDown(g_shiftOverride, XK_Shift_L, XK_Shift_R, Qt::ShiftModifier);
}

void setAltKeyDownOverride(int state)
{
    g_altOverride = normalisedOverride(state);
}

void setControlKeyDownOverride(int state)
{
    g_controlOverride = normalisedOverride(state);
}

void setShiftKeyDownOverride(int state)
{
    g_shiftOverride = normalisedOverride(state);
}

} // namespace platform
