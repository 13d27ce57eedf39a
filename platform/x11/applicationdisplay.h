#pragma once

// The X connection of the running Qt application, for the concerns that act
// on the GUI thread together with Qt's own windows (hot-key grabs, the
// pointer state). Empty when the application runs on another platform
// plugin (offscreen, Wayland) or no GUI application exists.

#include "atomtable.h"

#include <xcb/xcb.h>

namespace platform::x11 {

struct ApplicationDisplay
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;

    explicit operator bool() const { return connection != nullptr && root != 0; }
};

ApplicationDisplay applicationDisplay();

// The atom table of the application's connection, interned on first use
// (and again when Qt opened another connection). GUI thread.
const AtomTable *applicationAtoms(xcb_connection_t *connection);

// Whether a client owns the selection `selection` (a manager's selection such
// as _NET_WM_CM_S0) on the application's display. GUI thread.
bool selectionHasOwner(const ApplicationDisplay &display, Atom selection);

} // namespace platform::x11
