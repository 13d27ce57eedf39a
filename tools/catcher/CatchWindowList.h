#pragma once

// The windows the catch overlay can point at: the visible top-level windows
// of the screen in stacking order, topmost first, each with its rectangle in
// device-independent pixels. Taken once each time the overlay is shown, so
// that moving the mouse only searches this list.
//
// Windows of this process (the catcher dialog among them) stay in the list,
// because they cover what lies below them on the frozen screen, but they
// cannot be caught: pointing at one highlights nothing.

#include <QRect>
#include <QVector>

class CatchWindowList
{
public:
    struct Entry
    {
        QRect rect;         // right and bottom inclusive, device-independent pixels
        quint64 window = 0; // the window system's id of the window
        bool catchable = true;
    };

    // What lies under a point: the window and its highlight rectangle, or
    // no window and the null rectangle.
    struct Hit
    {
        quint64 window = 0;
        QRect highlight;
    };

    // Reads the windows again (platform/foreignwindows.h) and scales their
    // device-pixel rectangles down by `ratio`.
    void rebuild(qreal ratio);
    void clear() { m_entries.clear(); }
    void setEntries(const QVector<Entry> &entries) { m_entries = entries; }
    const QVector<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // The first window in list order whose rectangle holds `pos` (edges
    // included). Nothing at the point (0, 0), where the mouse rests before
    // its first move, nor on a window that cannot be caught. The highlight
    // is clamped into `bounds` (the overlay) and then made even in width and
    // height by growing it one pixel to the right or bottom.
    Hit hitTest(const QPoint &pos, const QRect &bounds) const;

    // A device-pixel rectangle in device-independent pixels: each edge
    // divided by `ratio` and truncated toward zero.
    static QRect toLogical(const QRect &deviceRect, qreal ratio);

private:
    QVector<Entry> m_entries;
};
