#pragma once

// Whether the window system blends translucent windows over what lies
// behind them. On X11 that takes a compositing manager, the client that owns
// the selection "_NET_WM_CM_S<screen>" of the application's screen; without
// one a translucent window shows black wherever it is not painted opaque.
// GUI thread.

namespace platform {

// Asks the X server on every call (one round trip), so a compositing
// manager that starts or stops is seen the next time a window asks. True
// where no X server is asked: other platform plugins (offscreen, Wayland)
// compose translucent windows themselves.
bool compositingActive();

} // namespace platform
