/*
 * Plain arithmetic on screen areas and window frames: one part judges how much of a frame is
 * visible, the other computes a new top-left. Nothing here moves a window or keeps state.
 */
#include "ScreenPlacement.h"

#include <algorithm>

namespace searchapp::placement {

namespace {

qint64 overlapArea(const QRect &a, const QRect &b)
{
    const QRect i = a.intersected(b);
    // Widened before multiplying so that large areas cannot overflow an int.
    return i.isEmpty() ? 0 : qint64(i.width()) * i.height();
}

int clampAxis(int start, int length, int areaStart, int areaLength)
{
    // Must come before the clamp, whose upper bound would lie below its lower one, which
    // std::clamp does not allow.
    if (length > areaLength)
        return areaStart;
    // Start 1500 with length 800 in 0..1919 becomes 1120.
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

} // namespace

int requiredOverlapWidth(int frameWidth)
{
    // Width 300 needs 100 px, 900 needs 160 and 150 needs 80.
    return std::clamp(frameWidth / 3, 80, 160);
}

bool isReachable(const QRect &frame, const QList<QRect> &areas)
{
    const int needWidth = requiredOverlapWidth(frame.width());
    for (const QRect &area : areas) {
        const QRect i = frame.intersected(area);
        // One area must meet both limits, as overlaps are not added up; a frame under 80 px wide
        // never qualifies.
        if (!i.isEmpty() && i.width() >= needWidth && i.height() >= kRequiredOverlapHeight)
            return true;
    }
    return false;
}

int areaWithLargestOverlap(const QRect &frame, const QList<QRect> &areas, int primaryIndex)
{
    if (areas.isEmpty())
        return -1;
    // This stays the result when nothing overlaps; an invalid primary index falls back to 0.
    int best = primaryIndex >= 0 && primaryIndex < areas.size() ? primaryIndex : 0;
    qint64 bestArea = 0;
    for (int i = 0; i < areas.size(); ++i) {
        const qint64 a = overlapArea(frame, areas.at(i));
        if (a > bestArea) {
            best = i;
            bestArea = a;
        }
    }
    return best;
}

QPoint clampedInto(const QRect &frame, const QRect &area)
{
    return QPoint(clampAxis(frame.x(), frame.width(), area.x(), area.width()),
                  clampAxis(frame.y(), frame.height(), area.y(), area.height()));
}

QPoint centredOn(const QRect &area, const QSize &size)
{
    // The inclusive edges round down: 800 x 600 on 1920 x 1080 at the origin gives (559, 239),
    // where centredInside gives (560, 240).
    return QPoint((area.left() + area.right()) / 2 - size.width() / 2,
                  (area.top() + area.bottom()) / 2 - size.height() / 2);
}

QPoint centredInside(const QRect &area, const QSize &frame)
{
    return QPoint(area.left() + std::max(0, (area.width() - frame.width()) / 2),
                  area.top() + std::max(0, (area.height() - frame.height()) / 2));
}

} // namespace searchapp::placement
