#pragma once

// Reading pixels from the X server: a rectangle of a window or a pixmap into
// a QImage, for the concerns that capture windows and the root background.

#include <xcb/xcb.h>

#include <QImage>
#include <QPoint>

namespace platform::x11 {

// Copies the area of `drawable` at `topLeft` with the size of `image` into
// `image` (made Format_RGB32 when it is not, opaque). Only the true-colour
// layouts of today's servers (depth 24 or 32, 32 bits a pixel) are read;
// false for another layout, an empty size or an area the server refuses.
bool readImage(xcb_connection_t *connection, xcb_drawable_t drawable, const QPoint &topLeft, QImage *image);

} // namespace platform::x11
