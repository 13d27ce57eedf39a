#include "platform/mousestate.h"

#include <QGuiApplication>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {
int g_override = -1;

// -1 when the X server cannot be asked (another platform plugin).
int x11PrimaryButtonDown()
{
    if (!QX11Info::isPlatformX11())
        return -1;
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection)
        return -1;
    xcb_query_pointer_cookie_t cookie = xcb_query_pointer(connection, QX11Info::appRootWindow());
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(connection, cookie, nullptr);
    if (!reply)
        return -1;
    // The server's pointer mapping already swaps the buttons for left-handed
    // users, so logical button 1 is the primary one.
    const bool down = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
    return down ? 1 : 0;
}
} // namespace

bool isPrimaryMouseButtonDown()
{
    if (g_override >= 0)
        return g_override != 0;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const int x11 = x11PrimaryButtonDown();
    if (x11 >= 0)
        return x11 != 0;
    // Other window systems: the state Qt last saw in its own event stream.
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

void setPrimaryMouseButtonOverride(int state)
{
    g_override = state < 0 ? -1 : (state != 0 ? 1 : 0);
}

} // namespace platform
