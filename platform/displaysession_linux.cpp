/*
 * Settles the Qt platform through environment variables, which Qt reads when the QGuiApplication
 * is constructed, so choosing and applying must both come before that; the notification goes
 * separately over the session bus.
 */
#include "displaysession.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace platform {

DisplayStart chooseDisplayStart()
{
    // An empty variable counts as unset, so WAYLAND_DISPLAY="" is handled as an X11 session.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return DisplayStart::AsChosen;
    return qEnvironmentVariableIsEmpty("DISPLAY") ? DisplayStart::NoX11Display : DisplayStart::X11ThroughXWayland;
}

void applyDisplayStart(DisplayStart start)
{
    if (start == DisplayStart::X11ThroughXWayland)
        qputenv("QT_QPA_PLATFORM", "xcb");
}

bool notifyWithoutWindow(const QString &title, const QString &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface notifications(QStringLiteral("org.freedesktop.Notifications"),
                                 QStringLiteral("/org/freedesktop/Notifications"),
                                 QStringLiteral("org.freedesktop.Notifications"), bus);
    if (!notifications.isValid())
        return false;
    // The call below blocks its thread; this caps the wait at 3 seconds.
    notifications.setTimeout(3000);
    // Argument types must match the D-Bus signature: 0u, a uint32, replaces no earlier
    // notification, and -1 leaves the expiry to the server.
    const QDBusReply<uint> reply =
        notifications.call(QStringLiteral("Notify"), QStringLiteral("norvo"), 0u, QStringLiteral("norvo"), title,
                           text, QStringList(), QVariantMap(), -1);
    return reply.isValid();
}

} // namespace platform
