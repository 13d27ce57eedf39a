#pragma once

// A message bus of the test's own: a dbus-daemon started for the test, made
// the session bus (DBUS_SESSION_BUS_ADDRESS) while the object lives, and
// services a test stands up on it. A service answers on a thread of its own,
// so that blocking calls from the test's thread get their answers, and
// records every call it receives. Nothing reaches the machine's own bus, and
// the bus starts none of the machine's services (its configuration names no
// service folder of the machine).

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <functional>
#include <memory>

namespace testsupport {

class RecordingBusObject;

class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // False when dbus-daemon is missing or did not start.
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

    // How a service answers a call: the reply to send (an empty
    // QDBusMessage sends a plain empty reply).
    using Answer = std::function<QDBusMessage(const QDBusMessage &call)>;

    // Registers `serviceName` with an object at `path` (and below it) that
    // records each call and answers it by `answer`; `introspection` is the
    // object's <interface> elements, for callers that introspect first.
    // False on failure.
    bool addService(const QString &serviceName, const QString &path, Answer answer = {},
                    const QString &introspection = QString());

    // The calls received so far by every service, oldest first.
    QList<QDBusMessage> calls() const;
    // The calls of one member ("Notify"), oldest first.
    QList<QDBusMessage> callsOf(const QString &member) const;

private:
    QProcess m_daemon;
    QString m_address;
    QByteArray m_previousAddress;
    bool m_hadPreviousAddress = false;
    QThread m_thread;
    QList<RecordingBusObject *> m_objects;
    QStringList m_connections;
    mutable QMutex m_mutex;
    QList<QDBusMessage> m_calls;

    friend class RecordingBusObject;
};

// Where a test process gets its session bus: a bus of its own for as long as
// the returned object lives, made the session bus of the process and of every
// program it starts, so that no test reaches the machine's bus or has one
// started (autolaunched) for it. None when the session bus already is the
// one that scripts/test.sh runs the suite under (named in
// NORVO_TEST_SESSION_BUS). Without dbus-daemon the session bus is an address
// no bus listens at.
std::unique_ptr<PrivateSessionBus> processSessionBus();

} // namespace testsupport
