#pragma once

// The desktop-layer handle (platform/desktoplayer.h) of one of the
// application's own windows, for the calls that re-parent or place it.

#include "platform/desktoplayer.h"

class QWindow;

namespace platform {

// The window system's handle of `window`, or 0 when it has none yet or when
// the application's windows are not windows of the desktop (another platform
// plugin, such as the offscreen one of the widget tests).
DesktopWindow nativeWindowOf(const QWindow *window);

} // namespace platform
