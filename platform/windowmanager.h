#pragma once

// Requests to the window manager about this program's own top-level windows
// and the desktop as a whole, made on the GUI thread over the application's
// connection to the window system.
//
// Each call only asks; the window manager decides (a desktop without one
// changes nothing). Every call answers false where no window system can be
// asked: another platform plugin (offscreen, Wayland), no GUI application,
// or a window id of 0.

#include <QtGlobal>

namespace platform {

// Keeps the top-level window `windowId` (QWidget::winId) above the normal
// windows, or puts it back among them.
bool setWindowKeepAbove(quint64 windowId, bool above);

// Asks for the desktop to be shown with every window out of the way (on),
// or for the windows to come back (off).
bool setShowingDesktop(bool on);
// Whether the window manager reports the desktop as shown; false when it
// reports nothing.
bool isShowingDesktop();

// Where the top-left corner of the top-level window `windowId` is on the
// screen now, in the window system's pixels, as the window system has it
// (a toolkit may still hold an older place for a window that the window
// manager has just framed). False where no window system can be asked or
// the window is unknown to it.
bool windowScreenPosition(quint64 windowId, int *x, int *y);

} // namespace platform
