/*
 * Keeps a snapshot of the top-level windows and finds the one under a point. rebuild stores them
 * in the order the platform layer delivers, and hitTest takes the first rectangle holding the
 * point, so that order decides between overlapping windows.
 */
#include "CatchWindowList.h"

#include "platform/foreignwindows.h"

namespace {

int scaledDown(int value, qreal ratio)
{
    return int(value / ratio);
}

} // namespace

void CatchWindowList::rebuild(qreal ratio)
{
    m_entries.clear();
    const QVector<platform::ForeignWindow> windows = platform::foreignWindows().topLevelWindows();
    m_entries.reserve(windows.size());
    for (const platform::ForeignWindow &w : windows)
        m_entries.append({toLogical(w.rect, ratio), w.id, !w.ownProcess});
}

QRect CatchWindowList::toLogical(const QRect &deviceRect, qreal ratio)
{
    // A ratio of 0 would divide by zero, and a negative one would mirror the rectangle.
    if (ratio <= 0)
        ratio = 1;
    // The far edges are exclusive while they are scaled, so that a window
    // keeps its size at a ratio of 1.
    const int right = scaledDown(deviceRect.x() + deviceRect.width(), ratio);
    const int bottom = scaledDown(deviceRect.y() + deviceRect.height(), ratio);
    // For y 3 and height 10 at a ratio of 1.5, top is 2, the exclusive edge 13 becomes 8, and the
    // inclusive bottom is 7.
    return QRect(QPoint(scaledDown(deviceRect.x(), ratio), scaledDown(deviceRect.y(), ratio)),
                 QPoint(right - 1, bottom - 1));
}

CatchWindowList::Hit CatchWindowList::hitTest(const QPoint &pos, const QRect &bounds) const
{
    Hit hit;
    if (pos == QPoint(0, 0) || m_entries.isEmpty())
        return hit;
    for (const Entry &entry : m_entries) {
        if (!entry.rect.contains(pos))
            continue;
        if (!entry.catchable)
            return hit;
        QRect r = entry.rect;
        r.setLeft(qMax(r.left(), 0));
        r.setTop(qMax(r.top(), 0));
        r.setRight(qMin(r.right(), bounds.right()));
        r.setBottom(qMin(r.bottom(), bounds.bottom()));
        // Growing follows clamping, so an edge may end one pixel past `bounds`: columns 0 to 100
        // are 101 wide and become 0 to 101.
        if (r.width() % 2 != 0)
            r.setRight(r.right() + 1);
        if (r.height() % 2 != 0)
            r.setBottom(r.bottom() + 1);
        hit.window = entry.window;
        hit.highlight = r;
        return hit;
    }
    return hit;
}
