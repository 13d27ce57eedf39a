/*
 * Runs a dbus-daemon of its own for a test, points DBUS_SESSION_BUS_ADDRESS at it and puts made-up
 * services on it. Each service has its own connection and a recording object that lives in
 * `m_thread`; the object stores every message and replies with what the test's answer function
 * returns. The test reads the stored messages from its own thread, under the same mutex. The
 * address must be set before the tested code first opens the session bus, because Qt keeps that
 * connection.
 */
#include "tests/support/PrivateSessionBus.h"

#include <QDBusVirtualObject>
#include <QMutexLocker>
#include <QStandardPaths>

namespace testsupport {

class RecordingBusObject : public QDBusVirtualObject
{
public:
    RecordingBusObject(PrivateSessionBus *bus, PrivateSessionBus::Answer answer, QString introspection)
        : m_bus(bus)
        , m_answer(std::move(answer))
        , m_introspection(std::move(introspection))
    {}

    QString introspect(const QString &) const override { return m_introspection; }

    bool handleMessage(const QDBusMessage &m, const QDBusConnection &connection) override
    {
        {
            // Held for the append only, so the answer function runs unlocked and may itself call
            // calls().
            QMutexLocker locker(&m_bus->m_mutex);
            m_bus->m_calls.append(m);
        }
        // Without an introspection text the request goes to the answer function like any other
        // call.
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") && !m_introspection.isEmpty())
            return connection.send(m.createReply(QStringLiteral("<node>%1</node>").arg(m_introspection)));
        QDBusMessage reply = m_answer ? m_answer(m) : QDBusMessage();
        // A default-made QDBusMessage is invalid. It stands for "no special answer" and becomes an
        // empty reply, so the caller does not wait for its timeout.
        if (reply.type() == QDBusMessage::InvalidMessage)
            reply = m.createReply();
        return connection.send(reply);
    }

private:
    PrivateSessionBus *m_bus;
    PrivateSessionBus::Answer m_answer;
    QString m_introspection;
};

PrivateSessionBus::PrivateSessionBus()
{
    // qgetenv() gives an empty value both for an unset and for an empty variable; the flag lets
    // the destructor restore the right one.
    m_hadPreviousAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    m_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return;
    QStringList command = {
        QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=" NORVO_TEST_SESSION_BUS_CONFIG),
        QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")};
    // Through setpriv the bus ends with the test process, also when that is
    // killed (a test's time ran out) and never gets to end it.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (!setpriv.isEmpty())
        command = QStringList{setpriv, QStringLiteral("--pdeathsig"), QStringLiteral("TERM"), QStringLiteral("--")}
                  + command;
    // takeFirst() removes the program from the list before start() reads it, so the list then
    // holds the arguments only.
    m_daemon.start(command.takeFirst(), command);
    if (!m_daemon.waitForStarted(5000))
        return;
    // The daemon prints its address as one line once it listens. Until that line is complete the
    // environment stays untouched.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(5000))
            return;
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    // addService() needs this thread's event loop to register its objects.
    m_thread.start();
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString &name : qAsConst(m_connections))
        QDBusConnection::disconnectFromBus(name);
    for (RecordingBusObject *object : qAsConst(m_objects))
        delete object;
    m_thread.quit();
    // A QThread must have finished before it is destroyed; wait() returns at once if it was never
    // started.
    m_thread.wait();
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    if (m_hadPreviousAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

bool PrivateSessionBus::addService(const QString &serviceName, const QString &path, Answer answer,
                                   const QString &introspection)
{
    if (!isRunning())
        return false;
    // The name is stored even if connecting fails, so the count moves on (test-service-0,
    // test-service-1) and the destructor drops it too.
    const QString connectionName = QStringLiteral("test-service-%1").arg(m_connections.size());
    QDBusConnection connection = QDBusConnection::connectToBus(m_address, connectionName);
    m_connections.append(connectionName);
    if (!connection.isConnected())
        return false;
    auto *object = new RecordingBusObject(this, std::move(answer), introspection);
    object->moveToThread(&m_thread);
    m_objects.append(object);
    // Registered from the object's own thread, where its calls arrive.
    bool registered = false;
    // The blocking call keeps the captured locals alive until the lambda has run; made from
    // `m_thread` itself it would deadlock. SubPath lets the object answer for the paths below
    // `path` as well.
    QMetaObject::invokeMethod(
        object, [&] { registered = connection.registerVirtualObject(path, object, QDBusConnection::SubPath); },
        Qt::BlockingQueuedConnection);
    // The name is claimed last, so a client that sees the service also finds its object.
    return registered && connection.registerService(serviceName);
}

QList<QDBusMessage> PrivateSessionBus::calls() const
{
    QMutexLocker locker(&m_mutex);
    return m_calls;
}

std::unique_ptr<PrivateSessionBus> processSessionBus()
{
    const QByteArray suiteBus = qgetenv("NORVO_TEST_SESSION_BUS");
    // The suite already runs on a bus of its own. Null therefore means that none is needed, not
    // that starting one failed.
    if (!suiteBus.isEmpty() && suiteBus == qgetenv("DBUS_SESSION_BUS_ADDRESS"))
        return nullptr;
    auto bus = std::make_unique<PrivateSessionBus>();
    // Without a bus the address leads to a socket that does not exist, so the test cannot reach
    // the user's real session bus. The returned object puts the old address back when it is
    // destroyed.
    if (!bus->isRunning())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/norvo-test-session-bus");
    return bus;
}

QList<QDBusMessage> PrivateSessionBus::callsOf(const QString &member) const
{
    QList<QDBusMessage> out;
    for (const QDBusMessage &m : calls()) {
        // Only the member name is compared, so equal names on different interfaces or paths are
        // returned together, in order of arrival.
        if (m.member() == member)
            out.append(m);
    }
    return out;
}

} // namespace testsupport
