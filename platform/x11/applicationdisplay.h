#pragma once

// The X connection of the running Qt application, for the concerns that act
// on the GUI thread together with Qt's own windows (hot-key grabs, the
// pointer state). Empty when the application runs on another platform
// plugin (offscreen, Wayland) or no GUI application exists.

#include <xcb/xcb.h>

namespace platform::x11 {

struct ApplicationDisplay
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;

    explicit operator bool() const { return connection != nullptr && root != 0; }
};

ApplicationDisplay applicationDisplay();

} // namespace platform::x11
