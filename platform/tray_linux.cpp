/*
 * Finds out which kind of notification area the desktop offers and sends desktop notifications.
 * Tray queries look at the test override first, then at the StatusNotifier watcher over D-Bus and
 * at the X11 tray selection. Nothing found is cached, so each query reflects the desktop at that
 * moment. The D-Bus side uses the bus that the environment names now.
 */
#include "tray.h"

#include "platform/base/platformlog.h"
#include "sessionbus_p.h"
#include "x11/applicationdisplay.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include <optional>

namespace platform {

namespace {

std::optional<TrayHost> g_override;

// The watcher's service name is also the name of its interface, so it serves for both in the
// property call.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// Whether `service` runs, or would be started by the bus on a call.
bool serviceAvailable(const QDBusConnection &bus, const QString &service, bool activatable)
{
    QDBusConnectionInterface *daemon = bus.interface();
    if (!bus.isConnected() || !daemon)
        return false;
    if (daemon->isServiceRegistered(service))
        return true;
    // Asking for the activatable names is a further bus call, made only when the service is not
    // running and the caller would accept it being started.
    return activatable && daemon->activatableServiceNames().value().contains(service);
}

// A watcher can run without any host that displays items, so its presence is not enough and the
// property is read too.
bool statusNotifierHostRegistered()
{
    const QDBusConnection bus = dbusinternal::currentSessionBus();
    if (!serviceAvailable(bus, kWatcherService, false))
        return false;
    QDBusMessage get =
        QDBusMessage::createMethodCall(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

bool xembedTrayRunning()
{
    return x11::selectionHasOwner(x11::applicationDisplay(), x11::Atom::NetSystemTrayS0);
}

} // namespace

void setTrayHostOverride(const TrayHost *kind)
{
    // The value is copied, so the caller's variable need not outlive the call.
    g_override = kind ? std::optional<TrayHost>(*kind) : std::nullopt;
}

bool trayHostPresent(TrayHost kind)
{
    // With an override of None, asking for None gives true and asking for the other two gives
    // false.
    if (g_override)
        return kind == *g_override;
    switch (kind) {
    case TrayHost::StatusNotifier: return statusNotifierHostRegistered();
    case TrayHost::XEmbed: return xembedTrayRunning();
    // None is present exactly when both real kinds are absent.
    case TrayHost::None: return !statusNotifierHostRegistered() && !xembedTrayRunning();
    }
    return false;
}

TrayHost trayHost()
{
    if (g_override)
        return *g_override;
    if (statusNotifierHostRegistered())
        return TrayHost::StatusNotifier;
    return xembedTrayRunning() ? TrayHost::XEmbed : TrayHost::None;
}

// True means that the message was queued for sending, not that the notification was shown.
bool showDesktopNotification(const QString &desktopEntry, const QString &title, const QString &body, int timeoutMs)
{
    const QDBusConnection bus = dbusinternal::currentSessionBus();
    // A server that the bus can start is enough, since the Notify call itself will start it.
    if (!serviceAvailable(bus, kNotifications, true)) {
        qCInfo(lcPlatform, "no notification server for \"%s\"", qUtf8Printable(title));
        return false;
    }
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kNotifications, QStringLiteral("/org/freedesktop/Notifications"),
                                       kNotifications, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    notify << desktopEntry << uint(0) << desktopEntry << title << body << QStringList() << hints
           << qint32(timeoutMs < 0 ? -1 : timeoutMs);
    // The notification id of the reply is not needed.
    return bus.send(notify);
}

} // namespace platform
