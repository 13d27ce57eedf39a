/*
 * Gives a QWindow's X window id, testing handle() first because winId() would itself create the
 * native window.
 */
#include "platform/nativewindow.h"

#include "platform/x11/applicationdisplay.h"

#include <QWindow>

namespace platform {

DesktopWindow nativeWindowOf(const QWindow *window)
{
    if (!window || !window->handle() || !x11::applicationDisplay())
        return 0;
    return DesktopWindow(window->winId());
}

} // namespace platform
