#pragma once

// Test seam of platform/keystate.h.

namespace platform {

// While set, isAltKeyDown answers from `state` (false, true) instead of the
// window system; -1 clears it.
void setAltKeyDownOverride(int state);
// The same for isControlKeyDown and isShiftKeyDown.
void setControlKeyDownOverride(int state);
void setShiftKeyDownOverride(int state);

} // namespace platform
