#pragma once

// The state of keys as the window system sees it right now, independent of
// which window has the keyboard focus (the cards live on the desktop layer and
// rarely have it). Snapping while a card is dragged polls it to let the user
// hold Alt to place the card freely.

namespace platform {

// True while the left or the right Alt key is held.
bool isAltKeyDown();

} // namespace platform
