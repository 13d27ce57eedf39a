/*
 * Pushes a window rectangle back into an area by moving it, never resizing it; the primary-screen
 * variant only looks up the area.
 */
#include "WorkArea.h"

#include <QGuiApplication>
#include <QScreen>

bool clampRectToArea(QRect *rect, const QRect &work)
{
    if (!rect || work.isEmpty() || rect->width() <= 0 || rect->height() <= 0)
        return false;
    bool moved = false;
    if (rect->left() < work.left()) {
        rect->moveLeft(work.left());
        moved = true;
    }
    if (rect->top() < work.top()) {
        rect->moveTop(work.top());
        moved = true;
    }
    // Checked after left and top, so right and bottom win: 120 wide in an area from 0 to 99 ends
    // with left at -20.
    if (rect->right() > work.right()) {
        rect->moveRight(work.right());
        moved = true;
    }
    if (rect->bottom() > work.bottom()) {
        rect->moveBottom(work.bottom());
        moved = true;
    }
    return moved;
}

bool clampRectToWorkArea(QRect *rect)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!rect || !screen)
        return false;
    return clampRectToArea(rect, screen->availableGeometry());
}
