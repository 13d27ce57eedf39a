/*
 * Caches one connection per bus address, under a Qt connection name made from the address's hash.
 */
#include "sessionbus_p.h"

#include <QCryptographicHash>

namespace platform::dbusinternal {

QDBusConnection currentSessionBus()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    const QString name =
        QStringLiteral("norvo-session-")
        + QString::fromLatin1(QCryptographicHash::hash(address, QCryptographicHash::Sha1).toHex());
    // An unknown name gives an unconnected object, so the first call goes on to connect.
    QDBusConnection existing(name);
    if (existing.isConnected())
        return existing;
    return QDBusConnection::connectToBus(QString::fromUtf8(address), name);
}

} // namespace platform::dbusinternal
