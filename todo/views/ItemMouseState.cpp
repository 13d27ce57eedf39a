/*
 * Copies a mouse event by value, so the event need not outlive the copy, and tests that copy
 * against one painted button at a time.
 */
#include "todo/views/ItemMouseState.h"

#include "widgets/tips/QTooltipsEx.h"

#include <QMouseEvent>

ItemMouseState::ItemMouseState(const QMouseEvent *event)
    : pos(event->pos())
    , globalPos(event->globalPos())
    , type(event->type())
    , button(event->button())
{}

int ItemMouseState::hitButton(int &state, const QRect &rect, const QString &tip) const
{
    // QRect::contains can accept points in an inverted rectangle, so the order of the edges is
    // checked first.
    const bool inside = rect.left() <= rect.right() && rect.top() <= rect.bottom() && rect.contains(pos);
    switch (type) {
    case QEvent::MouseButtonRelease:
        if (button != Qt::LeftButton)
            return -1;
        state = 0;
        return inside ? 2 : -1;
    case QEvent::MouseButtonPress:
        if (button != Qt::LeftButton)
            return -1;
        state = inside ? 2 : 0;
        return inside ? 1 : -1;
    case QEvent::MouseMove:
        if (!inside) {
            state = 0;
            return -1;
        }
        // A move inside sets hover even while a mouse button is held, which ends the pressed
        // state.
        state = 1;
        if (!tip.isEmpty())
            QTooltipsEx::showText(tip, globalPos, QMargins(), 1000);
        return 1;
    default: return -1;
    }
}
