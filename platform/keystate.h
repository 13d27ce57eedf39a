#pragma once

// The state of keys as the window system sees it right now, independent of
// which window has the keyboard focus (the cards live on the desktop layer and
// rarely have it). Snapping while a card is dragged polls it to let the user
// hold Alt to place the card freely.

namespace platform {

// True while the left or the right Alt key is held.
bool isAltKeyDown();

// True while the left or the right Control key is held. Drops read it to
// copy instead of move.
bool isControlKeyDown();

// True while the left or the right Shift key is held. Drops read it to move
// instead of copy.
bool isShiftKeyDown();

} // namespace platform
