#pragma once

// Test seam of platform/mousestate.h.

namespace platform {

// While set, isPrimaryMouseButtonDown answers from `state` (false, true)
// instead of the window system; -1 clears it.
void setPrimaryMouseButtonOverride(int state);

} // namespace platform
