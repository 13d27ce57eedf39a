#include "platform/power_p.h"

#include "platform/x11/applicationdisplay.h"
#include "platform/x11/connection.h"
#include "platform/x11/xcbreply.h"

#include <QMutex>
#include <QMutexLocker>

#include <xcb/screensaver.h>

namespace platform {

namespace {

bool queryIdle(xcb_connection_t *c, xcb_window_t root, qint64 *msec)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_screensaver_id);
    if (!extension || !extension->present)
        return false;
    const auto info = x11::reply(xcb_screensaver_query_info_reply, c, xcb_screensaver_query_info(c, root));
    if (!info)
        return false;
    // The server counts the time since the last input itself, as an unsigned
    // 32-bit number of milliseconds (good for 49 days); widened, it never
    // turns negative.
    *msec = qint64(info->ms_since_user_input);
    return true;
}

} // namespace

bool x11UserIdleTime(qint64 *msec)
{
    const x11::ApplicationDisplay display = x11::applicationDisplay();
    if (display)
        return queryIdle(display.connection, display.root, msec);
    // No X connection of Qt's (another platform plugin, no GUI application):
    // one of our own to $DISPLAY.
    static QMutex lock;
    static x11::Connection own;
    QMutexLocker locker(&lock);
    if (!own.ensure())
        return false;
    return queryIdle(own.get(), own.root(), msec);
}

} // namespace platform
