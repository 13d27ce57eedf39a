#pragma once

// The picture the X root window shows behind every window: the background
// pixmap that a desktop or a wallpaper tool (xfdesktop, pcmanfm, feh,
// nitrogen, xsetroot-style tools) publishes in the root window's
// _XROOTPMAP_ID (else ESETROOT_PMAP_ID) property. Unlike a capture of the
// screen it holds no other program's windows and none of the desktop's
// icons: it is the composed wallpaper over the whole virtual screen.
//
// The backend has its own X connection under a lock: callable from any thread.

#include <QImage>

namespace platform {

// The root background as an opaque image of the root window's size (the
// whole virtual screen); a null image when no background pixmap is
// published, the one named is gone, or it cannot be read.
QImage rootBackgroundImage();

} // namespace platform
