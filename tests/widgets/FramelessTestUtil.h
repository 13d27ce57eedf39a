#pragma once

// Mouse input for the frameless-window tests: events carry explicit global
// positions, so drags do not depend on where the offscreen platform put the
// cursor.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace framelesstest {

inline void sendMouse(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void press(QWidget *target, const QPoint &local)
{
    sendMouse(target, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
}

// A move to `local + delta` where `local` is taken in the target's
// coordinates at the time of the press (the target may have moved since).
inline void moveGlobal(QWidget *target, const QPoint &global)
{
    QMouseEvent event(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void releaseGlobal(QWidget *target, const QPoint &global)
{
    QMouseEvent event(QEvent::MouseButtonRelease, target->mapFromGlobal(global), global, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Press at `local`, move by `delta`, release there.
inline void drag(QWidget *target, const QPoint &local, const QPoint &delta)
{
    const QPoint start = target->mapToGlobal(local);
    press(target, local);
    moveGlobal(target, start + delta);
    releaseGlobal(target, start + delta);
}

} // namespace framelesstest
