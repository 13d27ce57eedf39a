#pragma once

// Keeping a window rectangle on the primary screen's work area (the screen
// without panels and docks).

#include <QRect>

// Moves *rect, keeping its size, in four steps in this order: right to the
// work area's left edge if it starts left of it; down to its top edge if it
// starts above it; left until its right edge meets the work area's if it
// ends right of it; up until its bottom edge meets the work area's if it
// ends below it (a rectangle larger than the work area ends aligned to the
// right and bottom edges). Returns true when any step moved it. A null
// pointer, no screen or an empty rectangle return false and leave it as is.
bool clampRectToWorkArea(QRect *rect);

// The same rule against a given work area (false when the area is empty).
bool clampRectToArea(QRect *rect, const QRect &workArea);
