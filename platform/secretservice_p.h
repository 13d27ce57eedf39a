#pragma once

// The client side of the freedesktop secret service (org.freedesktop.secrets)
// that the data protection keeps its key in: one item, found by its
// attributes, in the default collection. It never starts the service (no
// bus activation), never unlocks anything and never follows a prompt: a
// service that is absent, locked or asks for a prompt counts as unavailable.
// Secrets travel in the "plain" session algorithm, on the user's own bus.

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

namespace platform {

class SecretServiceKeyStore
{
public:
    // busAddress empty: the session bus.
    explicit SecretServiceKeyStore(const QString &busAddress);
    ~SecretServiceKeyStore();
    SecretServiceKeyStore(const SecretServiceKeyStore &) = delete;
    SecretServiceKeyStore &operator=(const SecretServiceKeyStore &) = delete;

    // The service has an owner on the bus right now.
    bool isRunning();
    // The stored key; false when there is none or it cannot be read now.
    bool readKey(QByteArray *key, QString *error);
    // Stores the key (replacing an item with the same attributes) in the
    // unlocked default collection; false when that cannot be done without
    // a prompt.
    bool storeKey(const QByteArray &key, QString *error);

private:
    QDBusConnection bus() const;
    // Running, with a session open.
    bool ready(QString *error);
    bool openSession(QString *error);

    QString m_connectionName;
    QString m_session; // object path of the open session, empty when none
};

} // namespace platform
