#pragma once

// The state of the pointer's buttons as the window system sees it right now,
// independent of which widget gets the mouse events. Resize and move drags
// poll it to end a drag whose button release never reached them (released
// over another application, or the grab was taken away).

namespace platform {

// True while the primary button is held. The primary button is the one the
// user set up as such: the right button when the buttons are swapped for a
// left-handed user, else the left one.
bool isPrimaryMouseButtonDown();

} // namespace platform
