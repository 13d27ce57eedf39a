// The power backend against a stand-in login manager: a private message bus
// (a dbus-daemon of the test's own) on which a thread of the test answers
// under the login manager's name and records every call. Nothing reaches the
// machine's own login manager.

#include "platform/power.h"
#include "platform/power_p.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// One entry of the ListInhibitors reply. The ids have defaults so that a test can give just the
// four strings.
struct FakeInhibitor
{
    QString what, who, why, mode;
    uint uid = 1000, pid = 4242;
};

// The value of a user's Display property: a session id together with its object path.
struct FakeSessionRef
{
    QString id;
    QDBusObjectPath path;
};

} // namespace

// QVariant::fromValue needs these declarations; the D-Bus marshalling is registered separately in
// SetUp.
Q_DECLARE_METATYPE(FakeInhibitor)
Q_DECLARE_METATYPE(QList<FakeInhibitor>)
Q_DECLARE_METATYPE(FakeSessionRef)

QDBusArgument &operator<<(QDBusArgument &a, const FakeInhibitor &i)
{
    // The brackets make the six fields one D-Bus structure; without them they would go out as
    // separate values. The order is part of the wire format: four strings, then two unsigned
    // numbers.
    a.beginStructure();
    a << i.what << i.who << i.why << i.mode << i.uid << i.pid;
    a.endStructure();
    return a;
}
// Registering a type with QtDBus takes both directions, so the reading operator has to exist
// although the fake only sends. It must follow the order of the writing one.
const QDBusArgument &operator>>(const QDBusArgument &a, FakeInhibitor &i)
{
    a.beginStructure();
    a >> i.what >> i.who >> i.why >> i.mode >> i.uid >> i.pid;
    a.endStructure();
    return a;
}
QDBusArgument &operator<<(QDBusArgument &a, const FakeSessionRef &s)
{
    a.beginStructure();
    a << s.id << s.path;
    a.endStructure();
    return a;
}
const QDBusArgument &operator>>(const QDBusArgument &a, FakeSessionRef &s)
{
    a.beginStructure();
    a >> s.id >> s.path;
    a.endStructure();
    return a;
}

namespace {

// Two different paths let a test see which session was acted on: this one answers GetSessionByPID,
// the other is the user's display session.
const QString kOwnSession = QStringLiteral("/org/freedesktop/login1/session/_31");
const QString kDisplaySession = QStringLiteral("/org/freedesktop/login1/session/_32");

// One call as it arrived. interactive starts as true, the value the tests reject, so a record that
// was never filled in cannot pass for a call without a prompt.
struct Received
{
    QString path;
    QString member;
    QVariantList arguments;
    bool interactive = true;
};

// The stand-in login manager; it lives on a thread of its own, so that the
// backend's blocking calls from the test's thread get their answers.
class FakeLoginManager : public QDBusVirtualObject
{
public:
    // A virtual object gets its calls through handleMessage, whatever their interface, so there is
    // nothing to describe.
    QString introspect(const QString &) const override { return QString(); }

    // Records the call first and answers it afterwards, so refused and unknown calls show up in
    // take() as well. The lock is held for the whole call because the record is read from the
    // test's thread. Tests assign the answer fields directly, between the backend's blocking
    // calls.
    bool handleMessage(const QDBusMessage &m, const QDBusConnection &connection) override
    {
        QMutexLocker locker(&mutex);
        received.append({m.path(), m.member(), m.arguments(), m.isInteractiveAuthorizationAllowed()});
        const QString member = m.member();
        // Checked ahead of the normal answers, so a test can make any method fail by listing its
        // name, including those answered below. A name in both lists counts as unknown.
        if (unknownMethods.contains(member))
            return connection.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                      QStringLiteral("Unknown method")));
        if (refusedMethods.contains(member))
            return connection.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                      QStringLiteral("Access denied")));
        if (member == QLatin1String("GetSessionByPID")) {
            if (!processInSession)
                return connection.send(
                    m.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                                       QStringLiteral("PID does not belong to any known session")));
            return connection.send(m.createReply(QVariant::fromValue(QDBusObjectPath(kOwnSession))));
        }
        if (member == QLatin1String("GetUser"))
            return connection.send(m.createReply(
                QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/user/_1000")))));
        // Replies with the Display property whatever was asked for; the test that depends on it
        // checks the arguments itself. With no display session the reply is an empty id and the
        // path "/", since a D-Bus object path cannot be empty.
        if (member == QLatin1String("Get")) {
            const FakeSessionRef ref{
                displaySession.isEmpty() ? QString() : QStringLiteral("c2"),
                QDBusObjectPath(displaySession.isEmpty() ? QStringLiteral("/") : displaySession)};
            // The Get call of the properties interface returns its value inside a variant, hence
            // the extra wrapping.
            return connection.send(m.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(ref)))));
        }
        if (member == QLatin1String("ListInhibitors"))
            return connection.send(m.createReply(QVariant::fromValue(inhibitors)));
        if (member.startsWith(QLatin1String("Can")))
            return connection.send(m.createReply(canAnswers.value(member, QStringLiteral("yes"))));
        // Any other method succeeds with an empty reply, even one that does not exist in a real
        // login manager. That is why the tests compare the recorded names and do not rely on
        // success alone.
        return connection.send(m.createReply());
    }

    // Hands over the record and empties it in one step, so each case sees just the calls made
    // since the last take().
    QList<Received> take()
    {
        QMutexLocker locker(&mutex);
        return std::exchange(received, {});
    }

    QMutex mutex;
    QList<Received> received;
    QStringList unknownMethods;
    QStringList refusedMethods;
    QList<FakeInhibitor> inhibitors;
    QMap<QString, QString> canAnswers; // CanPowerOff and the like; "yes" unless set
    bool processInSession = true;
    QString displaySession = kDisplaySession;
};

// Gives each test its own bus, fake and backend. They are built in the order of their
// dependencies, and the backend, which talks to all the others, comes last and goes first.
class PowerLoginManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The structure and the list of it are separate types to QtDBus, and each needs
        // registering before it can be sent.
        qDBusRegisterMetaType<FakeInhibitor>();
        qDBusRegisterMetaType<QList<FakeInhibitor>>();
        qDBusRegisterMetaType<FakeSessionRef>();
        // A skip or a failed ASSERT leaves SetUp early, but TearDown still runs and has to cope
        // with whatever was not created.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // --nofork keeps the daemon a direct child, so terminate() reaches it. --print-address=1
        // writes the address of the new bus to standard output, where it is read below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        // Output may arrive in pieces, so this waits for a full line. Five seconds of silence fail
        // the test instead of hanging it.
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(5000));
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        ASSERT_FALSE(m_address.isEmpty());

        // The thread must be running before the blocking call below, which waits until the
        // thread's event loop has executed it.
        m_thread.start();
        // Created without a parent, because moveToThread does not move an object that has one.
        m_fake = new FakeLoginManager;
        m_fake->moveToThread(&m_thread);
        // The connection is found again by this name, both in TearDown and in tests that send
        // signals or drop the service.
        QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-login-manager"));
        ASSERT_TRUE(service.isConnected());
        // Registered from the object's own thread, where its calls arrive.
        bool registered = false;
        QMetaObject::invokeMethod(
            m_fake,
            [&] {
                // SubPath makes the one object answer for the session and user paths below the
                // manager's as well.
                registered = service.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), m_fake,
                                                           QDBusConnection::SubPath);
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(registered);
        // The name is claimed after the object is in place, so whoever finds the login manager on
        // the bus also gets answers.
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
        // Passing the address ties the backend to the private bus.
        m_backend = platform::createLoginManagerBackend(m_address);
    }

    void TearDown() override
    {
        // The backend goes while the bus and the fake are still there.
        m_backend.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-login-manager"));
        if (m_fake)
            m_fake->deleteLater(); // on its own thread, as that finishes
        m_thread.quit();
        // A QThread must not be destroyed while it runs, so its end is awaited before the
        // fixture's members go.
        m_thread.wait();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    // Keeps the order of the calls, so comparing the result checks the sequence as well as the
    // names.
    QStringList members(const QList<Received> &calls) const
    {
        QStringList names;
        for (const Received &r : calls)
            names.append(r.member);
        return names;
    }

    QProcess m_daemon;
    QString m_address;
    QThread m_thread;
    FakeLoginManager *m_fake = nullptr;
    std::unique_ptr<platform::PowerBackend> m_backend;
};

using platform::PowerAction;

} // namespace

TEST_F(PowerLoginManager, ActionsAreNotForcedByDefault)
{
    struct Case
    {
        PowerAction action;
        QStringList calls;
        QString path;
        QVariantList arguments;
    };
    const QString manager = QStringLiteral("/org/freedesktop/login1");
    const QVariantList flags{QVariant::fromValue<qulonglong>(1)};
    // Power actions ask for inhibitors before they act. Lock and LogOff do not; they first look up
    // the session and then address its object path instead of the manager's.
    const Case cases[] = {
        {PowerAction::Shutdown, {"ListInhibitors", "PowerOffWithFlags"}, manager, flags},
        {PowerAction::PowerOff, {"ListInhibitors", "PowerOffWithFlags"}, manager, flags},
        {PowerAction::Restart, {"ListInhibitors", "RebootWithFlags"}, manager, flags},
        {PowerAction::Suspend, {"ListInhibitors", "SuspendWithFlags"}, manager, flags},
        {PowerAction::Lock, {"GetSessionByPID", "Lock"}, kOwnSession, {}},
        // Every program of the session is asked to end (SIGTERM), none killed.
        {PowerAction::LogOff, {"GetSessionByPID", "Kill"}, kOwnSession, {QStringLiteral("all"), 15}},
    };
    for (const Case &c : cases) {
        // c refers into the array, so the pointer difference is the index of the case.
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        QString error;
        EXPECT_TRUE(m_backend->perform(c.action, false, &error)) << qPrintable(error);
        const QList<Received> calls = m_fake->take();
        // Has to stop the test on a mismatch, since last() needs a list that is not empty.
        ASSERT_EQ(members(calls), c.calls) << int(c.action);
        EXPECT_EQ(calls.last().path, c.path);
        EXPECT_EQ(calls.last().arguments, c.arguments) << int(c.action);
        for (const Received &r : calls)
            EXPECT_FALSE(r.interactive) << qPrintable(r.member) << ": no password prompt";
    }
    // The process's own id picks its session.
    m_backend->perform(PowerAction::Lock, false, nullptr);
    // The loop compares only the arguments of the last call in each case, so the lookup that
    // precedes Lock is checked here.
    EXPECT_EQ(m_fake->take().first().arguments, QVariantList{uint(::getpid())});
}

TEST_F(PowerLoginManager, ForcedActionsSkipTheInhibitorCheck)
{
    struct Case
    {
        PowerAction action;
        QStringList calls;
        QVariantList arguments;
    };
    // No ListInhibitors appears, and the plain methods replace those with flags. Their single
    // argument says whether the user may be asked for authorization. LogOff still needs its
    // session, but ends it with Terminate instead of signalling its programs.
    const Case cases[] = {
        {PowerAction::Shutdown, {"PowerOff"}, {false}},
        {PowerAction::Restart, {"Reboot"}, {false}},
        {PowerAction::Suspend, {"Suspend"}, {false}},
        {PowerAction::LogOff, {"GetSessionByPID", "Terminate"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        EXPECT_TRUE(m_backend->perform(c.action, true, nullptr));
        const QList<Received> calls = m_fake->take();
        ASSERT_EQ(members(calls), c.calls);
        EXPECT_EQ(calls.last().arguments, c.arguments);
    }
}

TEST_F(PowerLoginManager, WhetherAnActionCanBeForcedIsTheLoginManagersAnswer)
{
    struct Case
    {
        PowerAction action;
        const char *answer;
        QStringList calls;
        bool can;
        QString reason;
    };
    // Only a plain "yes" allows forcing. "challenge" would need someone to enter a password, so it
    // counts as no, with its own reason. Lock can be forced without asking anyone.
    const Case cases[] = {
        {PowerAction::Shutdown, "yes", {"CanPowerOff"}, true, {}},
        {PowerAction::PowerOff, "challenge", {"CanPowerOff"}, false, "系统要求管理员授权，无法在无人值守时执行"},
        {PowerAction::Restart, "no", {"CanReboot"}, false, "系统不允许强制重启（有程序阻止且没有忽略的权限）"},
        {PowerAction::Suspend, "na", {"CanSuspend"}, false, "此系统不支持休眠"},
        {PowerAction::LogOff, "", {"GetSessionByPID"}, true, {}},
        {PowerAction::Lock, "", {}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.action));
        m_fake->canAnswers.clear();
        // For LogOff this stores an entry under GetSessionByPID, which has no effect: the fake
        // looks up answers only for names starting with "Can".
        if (!c.calls.isEmpty())
            m_fake->canAnswers.insert(c.calls.first(), QLatin1String(c.answer));
        // New in each round, so an action that can be forced is also shown to leave the reason
        // empty.
        QString reason;
        EXPECT_EQ(m_backend->canForce(c.action, &reason), c.can);
        EXPECT_EQ(reason, c.reason);
        const QList<Received> calls = m_fake->take();
        EXPECT_EQ(members(calls), c.calls);
        for (const Received &r : calls)
            EXPECT_FALSE(r.interactive);
    }
    // A log-off without any session of the user's cannot be forced.
    m_fake->processInSession = false;
    m_fake->displaySession.clear();
    QString reason;
    EXPECT_FALSE(m_backend->canForce(PowerAction::LogOff, &reason));
    EXPECT_EQ(reason, QStringLiteral("找不到当前用户的登录会话"));
    // Refused by the bus itself: its reason.
    m_fake->refusedMethods = QStringList{QStringLiteral("CanPowerOff")};
    EXPECT_FALSE(m_backend->canForce(PowerAction::Shutdown, &reason));
    EXPECT_EQ(reason, QStringLiteral("系统拒绝了此操作（没有权限）"));
}

TEST_F(PowerLoginManager, WakingUpIsTheLoginManagersPrepareForSleepFalse)
{
    QObject context;
    int resumed = 0;
    ASSERT_TRUE(m_backend->watchResume(&context, [&resumed]() { ++resumed; }));
    // This is the connection that owns the login manager's name, so its signals come from the
    // expected sender.
    QDBusConnection service(QStringLiteral("fake-login-manager"));
    const auto emitPrepareForSleep = [&](bool starting) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << starting;
        ASSERT_TRUE(service.send(signal));
    };
    emitPrepareForSleep(true); // going to sleep: nothing yet
    emitPrepareForSleep(false);
    // qWaitFor keeps the event loop running, so that signals can be delivered while the test
    // waits.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return resumed == 1; }, 5000));

    // The same signal from any other peer on the bus is not the login manager's.
    QDBusConnection other = QDBusConnection::connectToBus(m_address, QStringLiteral("another-peer"));
    // Path, interface and member are those of the real signal; only the sender differs.
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    forged << false;
    ASSERT_TRUE(other.send(forged));
    emitPrepareForSleep(false); // sent after the forged one, so both have arrived once it has
    EXPECT_TRUE(QTest::qWaitFor([&]() { return resumed == 2; }, 5000));
    // Four signals were sent and two count: those with false from the owner of the login manager's
    // name.
    EXPECT_EQ(resumed, 2);
    QDBusConnection::disconnectFromBus(QStringLiteral("another-peer"));
}

TEST_F(PowerLoginManager, AnOlderLoginManagerGetsThePlainCall)
{
    // Only the variant with flags is missing. The inhibitors are asked for before it is tried, so
    // falling back to Reboot does not bypass that check, and the plain call still rules out a
    // prompt.
    m_fake->unknownMethods = QStringList{QStringLiteral("RebootWithFlags")};
    EXPECT_TRUE(m_backend->perform(PowerAction::Restart, false, nullptr));
    const QList<Received> calls = m_fake->take();
    ASSERT_EQ(members(calls), (QStringList{"ListInhibitors", "RebootWithFlags", "Reboot"}));
    EXPECT_EQ(calls.last().arguments, QVariantList{false});
}

TEST_F(PowerLoginManager, ABlockLockStopsTheActionAndNamesTheProgram)
{
    // The first entry covers two operations in one colon-separated string, so "shutdown" must be
    // found inside it. It blocks, while the second merely delays.
    m_fake->inhibitors = {
        {QStringLiteral("sleep:shutdown"), QStringLiteral("刻录机"), QStringLiteral("正在刻录光盘"),
         QStringLiteral("block")},
        {QStringLiteral("shutdown"), QStringLiteral("editor"), QStringLiteral("saving"), QStringLiteral("delay")}};
    QString error;
    EXPECT_FALSE(m_backend->perform(PowerAction::Shutdown, false, &error));
    // The message is built from the who and why fields of the blocking entry.
    EXPECT_EQ(error, QStringLiteral("“刻录机”正在阻止关机：正在刻录光盘"));
    // The action itself was never sent.
    EXPECT_EQ(members(m_fake->take()), QStringList{"ListInhibitors"});

    // A delay lock only holds the action back while its program saves.
    m_fake->inhibitors.removeFirst();
    EXPECT_TRUE(m_backend->perform(PowerAction::Restart, false, &error));
    EXPECT_EQ(members(m_fake->take()), (QStringList{"ListInhibitors", "RebootWithFlags"}));
}

TEST_F(PowerLoginManager, RefusalsAreReportedWithAReason)
{
    // A refusal is not treated like an unknown method: the fake would accept a plain Suspend, so
    // falling back to it would make the action below succeed.
    m_fake->refusedMethods = QStringList{QStringLiteral("SuspendWithFlags"), QStringLiteral("Lock")};
    QString error;
    EXPECT_FALSE(m_backend->perform(PowerAction::Suspend, false, &error));
    EXPECT_EQ(error, QStringLiteral("系统拒绝了此操作（没有权限）"));
    // Cleared so that the message of the first refusal cannot satisfy the check on the second.
    error.clear();
    EXPECT_FALSE(m_backend->perform(PowerAction::Lock, false, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PowerLoginManager, AProcessOutsideASessionActsOnTheUsersDisplaySession)
{
    m_fake->processInSession = false;
    EXPECT_TRUE(m_backend->perform(PowerAction::Lock, false, nullptr));
    const QList<Received> calls = m_fake->take();
    // The failed lookup by process leads to the user's object, whose Display property names the
    // session to lock.
    ASSERT_EQ(members(calls), (QStringList{"GetSessionByPID", "GetUser", "Get", "Lock"}));
    EXPECT_EQ(calls.at(1).arguments, QVariantList{uint(::getuid())});
    EXPECT_EQ(calls.at(2).arguments,
              (QVariantList{QStringLiteral("org.freedesktop.login1.User"), QStringLiteral("Display")}));
    EXPECT_EQ(calls.last().path, kDisplaySession);

    // No graphical session at all ("/"): nothing to lock.
    m_fake->displaySession.clear();
    QString error;
    EXPECT_FALSE(m_backend->perform(PowerAction::Lock, false, &error));
    EXPECT_EQ(error, QStringLiteral("找不到当前用户的登录会话"));
    EXPECT_FALSE(members(m_fake->take()).contains(QStringLiteral("Lock")));
}

TEST_F(PowerLoginManager, NoLoginManagerOnTheBusIsAnError)
{
    // The bus and the object stay up and only the name disappears, so calls to it have no
    // receiver.
    QDBusConnection(QStringLiteral("fake-login-manager"))
        .unregisterService(QStringLiteral("org.freedesktop.login1"));
    QString error;
    EXPECT_FALSE(m_backend->perform(PowerAction::Shutdown, false, &error));
    EXPECT_EQ(error, QStringLiteral("登录管理器（systemd-logind）没有响应"));
}

TEST(PowerBackendGuard, TheRealBackendRefusesInsideTests)
{
    // Set by the test program's start; the real backend must not act here.
    ASSERT_TRUE(qEnvironmentVariableIsSet("NORVO_NO_POWER_ACTIONS"));
    // A null backend selects the built-in one. The ASSERT above has to come first: without the
    // variable the test ends there, before a real lock could be requested.
    platform::setPowerBackend(nullptr);
    QString error;
    EXPECT_FALSE(platform::performPowerAction(PowerAction::Lock, false, &error));
    EXPECT_EQ(error, QStringLiteral("此环境已关闭电源和会话操作"));
}
