#pragma once

// A snapshot of one mouse event, taken by the to-do views' delegates, and the
// rule by which such an event changes a painted button. Button states are
// 0 normal, 1 hover, 2 pressed; a click is a left-button release inside the
// rectangle where the button was last painted.

#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QString>

class QMouseEvent;

struct ItemMouseState
{
    QPoint pos;       // in viewport coordinates
    QPoint globalPos; // on the screen
    QEvent::Type type = QEvent::None;
    Qt::MouseButton button = Qt::NoButton;

    ItemMouseState() = default;
    explicit ItemMouseState(const QMouseEvent *event);

    // Updates one button's `state` from the event and returns what happened:
    // 2 a click (left release inside), 1 hover or press inside, -1 anything
    // else. A move over the button shows `tip` (when not empty) for 1000 ms.
    // A rectangle with left > right or top > bottom is never hit.
    int hitButton(int &state, const QRect &rect, const QString &tip) const;
};
