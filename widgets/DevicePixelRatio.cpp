#include "DevicePixelRatio.h"

#include "widgets/WidgetOptions.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

float atLeastOne(const QScreen *screen)
{
    return std::max(float(screen->devicePixelRatio()), 1.0f);
}

} // namespace

namespace {

// The search program's rule: the active window (or the first visible
// top-level window) decides, and screens are not raised to 1.
float activeWindowRatio()
{
    const QWidget *window = QApplication::activeWindow();
    if (!window) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->isWindow()) {
                window = w;
                break;
            }
        }
    }
    if (window && window->windowHandle() && window->windowHandle()->screen())
        return float(window->windowHandle()->screen()->devicePixelRatio());
    if (const QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return float(screen->devicePixelRatio());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return float(screen->devicePixelRatio());
    return 1.0f;
}

} // namespace

float devicePixelRatioFor(QWidget *widget)
{
    if (widgetOptions().activeWindowRatio)
        return activeWindowRatio();
    if (widget) {
        if (const QScreen *screen = widget->screen())
            return atLeastOne(screen);
        // A widget not yet on a screen: its top-level window may already know
        // one (a window that was shown once keeps its screen).
        const QWidget *top = widget->window() ? widget->window() : widget;
        if (top->windowHandle() && top->windowHandle()->screen())
            return atLeastOne(top->windowHandle()->screen());
    }
    if (const QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return atLeastOne(screen);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return atLeastOne(screen);
    return 1.0f;
}

float primaryDevicePixelRatio()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return atLeastOne(screen);
    return 1.0f;
}
