#include "applicationdisplay.h"

#include <QGuiApplication>
#include <QX11Info>

namespace platform::x11 {

ApplicationDisplay applicationDisplay()
{
    ApplicationDisplay d;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || !QX11Info::isPlatformX11())
        return d;
    xcb_connection_t *c = QX11Info::connection();
    if (!c || xcb_connection_has_error(c))
        return d;
    d.connection = c;
    d.root = QX11Info::appRootWindow();
    return d;
}

} // namespace platform::x11
