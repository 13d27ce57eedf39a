/*
 * Places a top-level window: the screen is chosen from the window's rectangle, then the window is
 * capped to that screen's available area and moved in from its edges.
 */
#include "QuickAccessScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QScreen *screenForRect(const QRect &rect)
{
    const QPoint centre((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        if (screen->geometry().contains(centre))
            return screen;
    QScreen *best = QGuiApplication::primaryScreen();
    long long bestArea = 0;
    for (QScreen *screen : screens) {
        const QRect overlap = screen->availableGeometry().intersected(rect);
        if (overlap.isEmpty())
            continue;
        // Qt's right and bottom edges are inclusive, hence the + 1; the cast keeps the product out
        // of int.
        const long long area =
            (long long)(overlap.bottom() - overlap.top() + 1) * (overlap.right() - overlap.left() + 1);
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

void keepOnScreen(QWidget *window)
{
    if (!window)
        return;
    const QScreen *screen = screenForRect(window->geometry());
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->setMaximumSize(area.size().expandedTo(window->minimumSize()));
    // Read again, because the new maximum may just have shrunk the window.
    const QRect g = window->geometry();
    // With an area of 0 to 1919 and a window 400 wide at 1700, the right limit is 1919 - 399 =
    // 1520, so it moves there.
    const int left = g.width() <= area.width()
                         ? std::max(area.left(), std::min(g.left(), area.right() - (g.width() - 1)))
                         : area.left();
    const int top = g.height() <= area.height()
                        ? std::max(area.top(), std::min(g.top(), area.bottom() - (g.height() - 1)))
                        : area.top();
    if (QPoint(left, top) != g.topLeft())
        window->move(left, top);
}
