#include "platform/mousestate.h"
#include "platform/mousestate_p.h"

#include "platform/x11/applicationdisplay.h"
#include "platform/x11/xcbreply.h"

#include <QGuiApplication>

namespace platform {

namespace {
int g_override = -1;

// -1 when the X server cannot be asked (another platform plugin).
int x11PrimaryButtonDown()
{
    const x11::ApplicationDisplay display = x11::applicationDisplay();
    if (!display)
        return -1;
    const auto reply = x11::reply(xcb_query_pointer_reply, display.connection,
                                  xcb_query_pointer(display.connection, display.root));
    if (!reply)
        return -1;
    // The server's pointer mapping already swaps the buttons for left-handed
    // users, so logical button 1 is the primary one.
    return (reply->mask & XCB_BUTTON_MASK_1) != 0 ? 1 : 0;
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
