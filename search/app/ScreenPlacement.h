#pragma once

// The rules that keep the search window on a screen, over plain rectangles
// (the screens' available areas), so that they hold for any screen layout.
//
// A window is "reachable" when one area overlaps its frame by at least
// clamp(frame width / 3, 80, 160) pixels across and 36 pixels down (enough
// of the title bar to grab it). A reachable window is only pushed fully
// inside its screen; an unreachable one is centred on another screen.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace searchapp::placement {

// The horizontal overlap a frame of this width needs to count as reachable.
int requiredOverlapWidth(int frameWidth);
constexpr int kRequiredOverlapHeight = 36;

bool isReachable(const QRect &frame, const QList<QRect> &areas);

// The index of the area that overlaps `frame` most, starting from
// `primaryIndex` with an overlap of 0 (an area wins only with a strictly
// larger overlap area); -1 when `areas` is empty.
int areaWithLargestOverlap(const QRect &frame, const QList<QRect> &areas, int primaryIndex);

// The top-left that puts `frame` inside `area`: in each direction a frame
// that fits is clamped between the area's edges, one that does not fit is
// aligned with the area's left (top) edge.
QPoint clampedInto(const QRect &frame, const QRect &area);

// The top-left of a rectangle of `size` centred on `area`:
// ((left + right) / 2 - width / 2, (top + bottom) / 2 - height / 2).
QPoint centredOn(const QRect &area, const QSize &size);

// The top-left that centres `frame` in `area` without letting it start left
// of or above the area: left + max(0, (area width - frame width) / 2), and
// likewise for y.
QPoint centredInside(const QRect &area, const QSize &frame);

} // namespace searchapp::placement
