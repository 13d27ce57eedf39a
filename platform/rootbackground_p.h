#pragma once

// Test seam of platform/rootbackground.h.

#include "platform/rootbackground.h"

#include <functional>

namespace platform {

// While set, rootBackgroundImage answers from `source` instead of the X
// server; an empty function restores the real one.
void setRootBackgroundSource(std::function<QImage()> source);

} // namespace platform
