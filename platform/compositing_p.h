#pragma once

// Test seam of platform/compositing.h.

namespace platform {

// While set, compositingActive answers from `state` (false, true) instead of
// the window system; -1 clears it.
void setCompositingActiveOverride(int state);

} // namespace platform
