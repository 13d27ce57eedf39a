#pragma once

// The bitmap the menu entries carry: the suite's icon (24 x 24 pixels,
// compiled into the library) drawn at the small-icon size. Made once per
// process on first use and shared by every menu; never freed while the
// library is loaded.

#include "platform/com/menumodel.h"

namespace shellext {

// The shared bitmap; null when it could not be made (the entries then go
// without one, and the next call tries again).
const platform::MenuBitmap *menuBitmap();

// `source` (side `sourceSize`, premultiplied 0xAARRGGBB) scaled to
// `size` x `size`: each target pixel is the area-weighted mean of the source
// pixels it covers.
platform::MenuBitmap scaledBitmap(const std::uint32_t *source, int sourceSize, int size);

} // namespace shellext
