#pragma once

// Test seam of platform/keystate.h.

namespace platform {

// While set, isAltKeyDown answers from `state` (false, true) instead of the
// window system; -1 clears it.
void setAltKeyDownOverride(int state);

} // namespace platform
