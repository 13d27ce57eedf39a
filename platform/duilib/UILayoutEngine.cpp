/*
 * Places items one after another, down or across, with small helpers that swap width and height so
 * one routine serves both directions. A first pass sums fixed lengths, paddings and gaps and
 * counts the items that ask for no length; a second pass shares the rest among those and calls
 * SetPos. Both passes call EstimateSize, and the sums fit only if it answers the same each time.
 */
#include "UILayoutEngine_p.h"

#include "UIControl.h"
#include "UIManager.h"

namespace DuiLib {

namespace {

// Length along the line and across it, for either orientation.
int along(const QSize &s, Qt::Orientation o)
{
    return o == Qt::Vertical ? s.height() : s.width();
}
int across(const QSize &s, Qt::Orientation o)
{
    return o == Qt::Vertical ? s.width() : s.height();
}
int before(const QMargins &m, Qt::Orientation o)
{
    return o == Qt::Vertical ? m.top() : m.left();
}
int after(const QMargins &m, Qt::Orientation o)
{
    return o == Qt::Vertical ? m.bottom() : m.right();
}
int side1(const QMargins &m, Qt::Orientation o)
{
    return o == Qt::Vertical ? m.left() : m.top();
}
int side2(const QMargins &m, Qt::Orientation o)
{
    return o == Qt::Vertical ? m.right() : m.bottom();
}

} // namespace

void layoutLine(const QList<CControlUI *> &items, CPaintManagerUI *manager, const QRect &inner, int childPadding,
                Qt::Orientation o)
{
    const auto scale = [manager](int v) { return manager ? manager->Scale(v) : v; };
    const auto scaleM = [manager](const QMargins &m) { return manager ? manager->Scale(m) : m; };
    const int gap = scale(childPadding);
    const int total = o == Qt::Vertical ? inner.height() : inner.width();
    const int breadth = o == Qt::Vertical ? inner.width() : inner.height();

    QList<CControlUI *> shown;
    for (CControlUI *item : items) {
        if (item->IsVisible() && !item->IsFloat())
            shown.append(item);
    }
    int fixed = 0;
    int stretch = 0;
    for (CControlUI *item : shown) {
        const QSize want = item->EstimateSize(inner.size());
        const QMargins pad = scaleM(item->GetPadding());
        fixed += before(pad, o) + after(pad, o);
        if (along(want, o) > 0)
            fixed += along(want, o);
        else
            ++stretch;
    }
    // Gaps lie only between items; the check keeps an empty line from adding a negative gap.
    if (!shown.isEmpty())
        fixed += gap * (shown.size() - 1);
    // With a total of 301, a fixed sum of 100 and two stretching items, share is 100 and leftover
    // 1, so they get 101 and 100. If the fixed part exceeds the total, stretching items get 0.
    const int share = stretch > 0 ? qMax(0, total - fixed) / stretch : 0;
    int leftover = stretch > 0 ? qMax(0, total - fixed) - share * stretch : 0;

    int pos = o == Qt::Vertical ? inner.top() : inner.left();
    for (CControlUI *item : shown) {
        const QSize want = item->EstimateSize(inner.size());
        const QMargins pad = scaleM(item->GetPadding());
        int length = along(want, o);
        if (length <= 0) {
            length = share;
            if (leftover > 0) {
                ++length;
                --leftover;
            }
        }
        pos += before(pad, o);
        const int room = qMax(0, breadth - side1(pad, o) - side2(pad, o));
        // Across the line, a size of 0 or one larger than the room takes the whole room.
        int width = across(want, o);
        if (width <= 0 || width > room)
            width = room;
        const int start = (o == Qt::Vertical ? inner.left() : inner.top()) + side1(pad, o);
        const QRect rc = o == Qt::Vertical ? QRect(start, pos, width, length) : QRect(pos, start, length, width);
        item->SetPos(rc);
        pos += length + after(pad, o) + gap;
    }
}

} // namespace DuiLib
