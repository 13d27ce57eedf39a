/*
 * Carries out power and session actions through blocking D-Bus calls to systemd-logind and words
 * each refusal for the user. The free functions go to g_backend if one is installed, else to a
 * LoginManagerBackend made on first use. Its perform and canForce wrap performOrExplain and
 * canForceOrExplain, which check the environment guard and the bus before they ask the manager
 * object or the user's session object. Resume signals travel the other way, through a
 * ResumeReceiver to the caller's handler.
 */
#include "platform/power.h"
#include "platform/power_p.h"

#include "platform/base/platformlog.h"

#include <QAtomicInteger>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

PowerBackend::~PowerBackend() = default;

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kUser = QStringLiteral("org.freedesktop.login1.User");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");

// Inhibitor locks count for privileged callers too (for others the login
// manager always honours them).
constexpr qulonglong kRootChecksInhibitors = 1;
// Bounds every call: the login manager answers at once or not at all.
constexpr int kCallTimeoutMs = 5000;

// The word is inserted into sentences for the user and into the log. Without a default case the
// compiler can warn when a new action is not handled here.
QString actionWord(PowerAction action)
{
    switch (action) {
    case PowerAction::Shutdown: return QStringLiteral("关机");
    case PowerAction::Restart: return QStringLiteral("重启");
    case PowerAction::LogOff: return QStringLiteral("注销");
    case PowerAction::Suspend: return QStringLiteral("休眠");
    case PowerAction::PowerOff: return QStringLiteral("关闭电源");
    case PowerAction::Lock: return QStringLiteral("锁屏");
    }
    return QString();
}

// The user's words for a refusal of the login manager.
QString describeError(const QDBusMessage &reply)
{
    // Matching goes by error name, as the message text is free-form. NoReply also covers a call
    // that ran into kCallTimeoutMs, so this reason does not prove that the request had no effect.
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
        return QStringLiteral("系统要求管理员授权，无法在无人值守时执行");
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return QStringLiteral("系统拒绝了此操作（没有权限）");
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return QStringLiteral("登录管理器（systemd-logind）没有响应");
    const QString message = reply.errorMessage().trimmed();
    // The name stands in for a missing message, so the user still gets some reason.
    return message.isEmpty() ? name : message;
}

// Receives the login manager's PrepareForSleep; a child of the context
// that subscribed, so it goes (and the bus forgets it) with that context.
class ResumeReceiver : public QObject
{
    Q_OBJECT

public:
    ResumeReceiver(std::function<void()> handler, QObject *context)
        : QObject(context)
        , m_handler(std::move(handler))
    {}

public Q_SLOTS:
    // watchResume connects this slot by its text signature, so a changed name or parameter shows
    // up only when connecting at run time. The signal arrives with true before the suspend and
    // with false after it; only the latter reaches the handler.
    void slotPrepareForSleep(bool starting)
    {
        if (!starting && m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

// An empty result means that there is no such question for the action, which canForceOrExplain
// takes as the sign of a session action.
QString canMethod(PowerAction action)
{
    switch (action) {
    case PowerAction::Shutdown:
    case PowerAction::PowerOff: return QStringLiteral("CanPowerOff");
    case PowerAction::Restart: return QStringLiteral("CanReboot");
    case PowerAction::Suspend: return QStringLiteral("CanSuspend");
    case PowerAction::LogOff:
    case PowerAction::Lock: break;
    }
    return QString();
}

class LoginManagerBackend final : public PowerBackend
{
public:
    // `connectionName` empty: the system bus; otherwise a connection of that
    // name to `address`, closed with the backend.
    LoginManagerBackend(const QString &address, const QString &connectionName)
        : m_connectionName(connectionName)
    {
        // Qt keeps the connection under this name and bus() looks it up there. A failed connection
        // is not reported here; it shows when isConnected() is tested later.
        if (!connectionName.isEmpty())
            QDBusConnection::connectToBus(address, connectionName);
    }
    ~LoginManagerBackend() override
    {
        // The system bus connection is shared by the whole process, so only a connection opened by
        // this object is closed.
        if (!m_connectionName.isEmpty())
            QDBusConnection::disconnectFromBus(m_connectionName);
    }

    bool perform(PowerAction action, bool force, QString *error) override
    {
        // A local string lets performOrExplain write its reason without a null test, and gives the
        // log a reason even when the caller wants none. *error is left alone on success.
        QString reason;
        const bool ok = performOrExplain(action, force, &reason);
        if (!ok) {
            qCWarning(lcPlatform, "power action %s failed: %s", qUtf8Printable(actionWord(action)),
                      qUtf8Printable(reason));
            if (error)
                *error = reason;
        }
        return ok;
    }

    bool idleTime(qint64 *msec) override { return x11UserIdleTime(msec); }

    bool canForce(PowerAction action, QString *reason) override
    {
        QString why;
        // A refusal here is an answer rather than a failure, so unlike in perform it is not
        // logged.
        const bool ok = canForceOrExplain(action, &why);
        if (!ok && reason)
            *reason = why;
        return ok;
    }

    bool watchResume(QObject *context, std::function<void()> handler) override
    {
        // Without a context the receiver would have no parent to end its life.
        if (!context || !bus().isConnected())
            return false;
        // A QObject's parent must live in the thread that creates the child, so call this on
        // `context`'s thread. Each call adds a receiver: two calls with the same handler run it
        // twice per wake-up.
        auto *receiver = new ResumeReceiver(std::move(handler), context);
        // Only the login manager's own signal counts: the bus matches the
        // sender against the owner of its name.
        return bus().connect(kService, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), receiver,
                             SLOT(slotPrepareForSleep(bool)));
    }

private:
    bool canForceOrExplain(PowerAction action, QString *reason) const
    {
        // The same guard, in the same place, as in performOrExplain. The two must stay in step, or
        // canForce would promise an action that perform refuses. An empty connection name marks
        // the default backend; one with its own bus passes.
        if (m_connectionName.isEmpty() && qEnvironmentVariableIsSet("NORVO_NO_POWER_ACTIONS")) {
            *reason = QStringLiteral("此环境已关闭电源和会话操作");
            return false;
        }
        if (!bus().isConnected()) {
            *reason = QStringLiteral("无法连接系统总线，找不到登录管理器（systemd-logind）");
            return false;
        }
        const QString method = canMethod(action);
        if (method.isEmpty()) {
            if (action == PowerAction::LogOff && sessionPath().isEmpty()) {
                *reason = QStringLiteral("找不到当前用户的登录会话");
                return false;
            }
            return true;
        }
        const QDBusMessage reply = call(kManagerPath, kManager, method);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            *reason = describeError(reply);
            return false;
        }
        const QString answer = reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
        // Only a plain "yes" counts. "challenge" means that a password would be needed, which
        // call() rules out, and an unexpected or empty answer ends in the last refusal below.
        if (answer == QLatin1String("yes"))
            return true;
        if (answer == QLatin1String("challenge"))
            *reason = QStringLiteral("系统要求管理员授权，无法在无人值守时执行");
        else if (answer == QLatin1String("na"))
            *reason = QStringLiteral("此系统不支持%1").arg(actionWord(action));
        else
            *reason = QStringLiteral("系统不允许强制%1（有程序阻止且没有忽略的权限）").arg(actionWord(action));
        return false;
    }

    QDBusConnection bus() const
    {
        return m_connectionName.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(m_connectionName);
    }

    // Blocks the calling thread for up to 5 seconds. Callers may chain calls: a log-off can need
    // three to find the session and one to act, so up to 20 seconds. Failures, timeouts included,
    // come back as an ErrorMessage. The D-Bus signature follows from the types in `arguments`,
    // hence the explicit uint and int casts at the call sites.
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        // Never a password prompt: nobody may be there to answer it.
        message.setInteractiveAuthorizationAllowed(false);
        return bus().call(message, QDBus::Block, kCallTimeoutMs);
    }

    bool performOrExplain(PowerAction action, bool force, QString *reason) const
    {
        if (m_connectionName.isEmpty() && qEnvironmentVariableIsSet("NORVO_NO_POWER_ACTIONS")) {
            *reason = QStringLiteral("此环境已关闭电源和会话操作");
            return false;
        }
        if (!bus().isConnected()) {
            *reason = QStringLiteral("无法连接系统总线，找不到登录管理器（systemd-logind）");
            return false;
        }
        switch (action) {
        case PowerAction::Shutdown:
        case PowerAction::PowerOff:
            // The second argument is the kind of inhibitor lock that blockedBy looks for: the
            // login manager keeps one kind, "shutdown", for both power-off and restart, and
            // "sleep" for suspend.
            return machineAction(QStringLiteral("PowerOff"), QStringLiteral("shutdown"), action, force, reason);
        case PowerAction::Restart:
            return machineAction(QStringLiteral("Reboot"), QStringLiteral("shutdown"), action, force, reason);
        case PowerAction::Suspend:
            return machineAction(QStringLiteral("Suspend"), QStringLiteral("sleep"), action, force, reason);
        case PowerAction::LogOff:
        case PowerAction::Lock: return sessionAction(action, force, reason);
        }
        return false;
    }

    // PowerOff, Reboot and Suspend. Unforced, the inhibitor locks decide:
    // a block lock on `what` refuses the action here, naming the program,
    // and the login manager waits for the programs that hold delay locks.
    bool machineAction(const QString &method, const QString &what, PowerAction action, bool force,
                       QString *reason) const
    {
        // This check is what gives the user the name of the blocking program. A lock taken just
        // after it is still weighed by the login manager in the call below.
        if (!force && blockedBy(what, action, reason))
            return false;
        QDBusMessage reply;
        if (!force) {
            // The flags are a 64-bit unsigned number on the bus; a plain int would produce a
            // signature the method does not have.
            reply = call(kManagerPath, kManager, method + QStringLiteral("WithFlags"),
                         {QVariant::fromValue<qulonglong>(kRootChecksInhibitors)});
            // A login manager older than the flags: the plain call honours
            // inhibitors for every unprivileged caller.
            if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == kUnknownMethod)
                reply = call(kManagerPath, kManager, method, {false});
        } else {
            // The argument is the method's "interactive" switch; false declines an authorisation
            // prompt, as call() does for the message itself.
            reply = call(kManagerPath, kManager, method, {false});
        }
        if (reply.type() == QDBusMessage::ErrorMessage) {
            *reason = describeError(reply);
            return false;
        }
        return true;
    }

    // False means that no blocking lock was found, but also that the list could not be read.
    // *reason is written only when the result is true.
    bool blockedBy(const QString &what, PowerAction action, QString *reason) const
    {
        const QDBusMessage reply = call(kManagerPath, kManager, QStringLiteral("ListInhibitors"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false; // the action itself will say what is wrong
        // Must stay const: on a non-const QDBusArgument, beginStructure() selects the overload
        // that writes instead of reads.
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        // The fields are extracted by position, so the layout of four strings and two unsigned
        // numbers is confirmed first.
        if (list.currentSignature() != QLatin1String("a(ssssuu)"))
            return false;
        list.beginArray();
        while (!list.atEnd()) {
            QString lockWhat, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> lockWhat >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            // One lock may cover several kinds joined by colons. "sleep:idle" is split into
            // "sleep" and "idle", so it stops a suspend but not a shutdown. A lock in "delay" mode
            // is passed over.
            if (mode == QLatin1String("block") && lockWhat.split(QLatin1Char(':')).contains(what)) {
                *reason = QStringLiteral("“%1”正在阻止%2：%3").arg(who, actionWord(action), why);
                list.endArray();
                return true;
            }
        }
        list.endArray();
        return false;
    }

    // Lock and log-off act on the user's session: the one this process runs
    // in, else the user's graphical session. Unforced, a log-off asks every
    // program of the session to end (SIGTERM), so each may save its work;
    // forced, the login manager ends the session.
    bool sessionAction(PowerAction action, bool force, QString *reason) const
    {
        const QString session = sessionPath();
        if (session.isEmpty()) {
            *reason = QStringLiteral("找不到当前用户的登录会话");
            return false;
        }
        // "all" addresses every process of the session, this one included if it runs there. A
        // successful reply means that the signal was sent, not that the programs have ended.
        QDBusMessage reply;
        if (action == PowerAction::Lock)
            reply = call(session, kSession, QStringLiteral("Lock"));
        else if (force)
            reply = call(session, kSession, QStringLiteral("Terminate"));
        else
            reply = call(session, kSession, QStringLiteral("Kill"), {QStringLiteral("all"), int(SIGTERM)});
        if (reply.type() == QDBusMessage::ErrorMessage) {
            *reason = describeError(reply);
            return false;
        }
        return true;
    }

    // Gives the object path of the session, or an empty string when none is found. The session of
    // this process is asked for first; failing that, GetUser leads to the user object, whose
    // Display property names the graphical session.
    QString sessionPath() const
    {
        const QDBusMessage own =
            call(kManagerPath, kManager, QStringLiteral("GetSessionByPID"), {uint(::getpid())});
        if (own.type() == QDBusMessage::ReplyMessage && !own.arguments().isEmpty()) {
            const QString path = own.arguments().constFirst().value<QDBusObjectPath>().path();
            if (!path.isEmpty())
                return path;
        }
        // Programs started by the user's service manager (autostart) are
        // in no session of their own.
        const QDBusMessage user = call(kManagerPath, kManager, QStringLiteral("GetUser"), {uint(::getuid())});
        if (user.type() != QDBusMessage::ReplyMessage || user.arguments().isEmpty())
            return QString();
        const QString userPath = user.arguments().constFirst().value<QDBusObjectPath>().path();
        if (userPath.isEmpty())
            return QString();
        const QDBusMessage display =
            call(userPath, kProperties, QStringLiteral("Get"), {kUser, QStringLiteral("Display")});
        if (display.type() != QDBusMessage::ReplyMessage || display.arguments().isEmpty())
            return QString();
        // The value is wrapped twice: Get returns a variant, and inside it is a structure of
        // session id and object path that must be read field by field.
        const QVariant value = display.arguments().constFirst().value<QDBusVariant>().variant();
        // Const for the same reason as the list in blockedBy: reading needs the const overloads.
        const QDBusArgument pair = value.value<QDBusArgument>();
        if (pair.currentSignature() != QLatin1String("(so)"))
            return QString();
        QString id;
        QDBusObjectPath path;
        pair.beginStructure();
        pair >> id >> path;
        pair.endStructure();
        // "/" is the login manager's "no such session".
        return path.path().length() > 1 ? path.path() : QString();
    }

    // Empty for the default backend. It selects the system bus and also puts the environment guard
    // in force.
    QString m_connectionName;
};

// Not owned: whoever installs a backend must restore null before destroying it, or powerBackend()
// returns a dangling reference.
PowerBackend *g_backend = nullptr;

PowerBackend &realBackend()
{
    // Built on first use, so a program that installs its own backend beforehand never creates this
    // one.
    static LoginManagerBackend backend{QString(), QString()};
    return backend;
}

} // namespace

PowerBackend &powerBackend()
{
    return g_backend ? *g_backend : realBackend();
}

void setPowerBackend(PowerBackend *backend)
{
    g_backend = backend;
}

bool performPowerAction(PowerAction action, bool force, QString *error)
{
    return powerBackend().perform(action, force, error);
}

bool userIdleTime(qint64 *msec)
{
    return powerBackend().idleTime(msec);
}

bool canForcePowerAction(PowerAction action, QString *reason)
{
    return powerBackend().canForce(action, reason);
}

std::unique_ptr<PowerBackend> createLoginManagerBackend(const QString &busAddress)
{
    // Gives each backend its own connection name: norvo-power-0, then norvo-power-1. With a shared
    // name, connectToBus would return the existing connection whatever the address, and destroying
    // one backend would disconnect the other.
    static QAtomicInteger<int> serial;
    const QString name = QStringLiteral("norvo-power-%1").arg(serial.fetchAndAddRelaxed(1));
    return std::make_unique<LoginManagerBackend>(busAddress, name);
}

} // namespace platform

#include "power_linux.moc"
