// The notification area and desktop notifications against a session bus of
// the test's own: a StatusNotifier watcher that does or does not report a
// host, and a notification server that records what it is asked.
#include "platform/tray.h"
#include "tests/support/PrivateSessionBus.h"

#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

namespace {

testsupport::PrivateSessionBus::Answer watcherAnswer(bool hostRegistered)
{
    return [hostRegistered](const QDBusMessage &call) {
        if (call.member() == QLatin1String("Get")
            && call.arguments().value(1).toString() == QLatin1String("IsStatusNotifierHostRegistered"))
            return call.createReply(QVariant::fromValue(QDBusVariant(QVariant(hostRegistered))));
        return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QString());
    };
}

TEST(Tray, AStatusNotifierHostIsOneTheWatcherReports)
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY"); // no X tray can answer
    struct Case
    {
        const char *what;
        bool watcher, hostRegistered;
        platform::TrayHost host;
    };
    const Case cases[] = {
        {"no watcher", false, false, platform::TrayHost::None},
        {"a watcher without a host", true, false, platform::TrayHost::None},
        {"a watcher with a host", true, true, platform::TrayHost::StatusNotifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new bus for each case, so a watcher registered by one case is gone in the next.
        testsupport::PrivateSessionBus bus;
        if (!bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not installed";
        if (c.watcher)
            ASSERT_TRUE(bus.addService(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                       QStringLiteral("/StatusNotifierWatcher"), watcherAnswer(c.hostRegistered)));
        EXPECT_EQ(platform::trayHost(), c.host);
        // Both queries must agree: a watcher without a host gives false for StatusNotifier and
        // true for None.
        EXPECT_EQ(platform::trayHostPresent(platform::TrayHost::StatusNotifier),
                  c.host == platform::TrayHost::StatusNotifier);
        EXPECT_EQ(platform::trayHostPresent(platform::TrayHost::None), c.host == platform::TrayHost::None);
    }
    qputenv("DISPLAY", display);
}

TEST(Tray, NotificationsGoToTheNotificationServer)
{
    testsupport::PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not installed";
    EXPECT_FALSE(
        platform::showDesktopNotification(QStringLiteral("norvo"), QStringLiteral("t"), QStringLiteral("b")))
        << "no server runs";
    // Notify answers with the notification's id as an unsigned 32-bit number, hence the uint.
    ASSERT_TRUE(bus.addService(QStringLiteral("org.freedesktop.Notifications"),
                               QStringLiteral("/org/freedesktop/Notifications"),
                               [](const QDBusMessage &call) { return call.createReply(QVariant(uint(1))); }));
    ASSERT_TRUE(platform::showDesktopNotification(QStringLiteral("norvo"), QStringLiteral("自动关机助手"),
                                                  QStringLiteral("您的电脑将在5分钟后自动关机"), 800));
    // Spins the event loop for up to five seconds until the bus has recorded the call; first()
    // below needs a non-empty list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bus.callsOf(QStringLiteral("Notify")).isEmpty(); }, 5000));
    const QDBusMessage m = bus.callsOf(QStringLiteral("Notify")).first();
    EXPECT_EQ(m.interface(), QStringLiteral("org.freedesktop.Notifications"));
    // Application name, replaced id, icon, summary, body, actions, hints and timeout: eight
    // arguments, with the timeout of 800 milliseconds last at index 7.
    EXPECT_EQ(m.signature(), QStringLiteral("susssasa{sv}i"));
    const QVariantList a = m.arguments();
    ASSERT_EQ(a.size(), 8);
    EXPECT_EQ(a.at(0).toString(), QStringLiteral("norvo"));
    EXPECT_EQ(a.at(2).toString(), QStringLiteral("norvo")) << "the icon of the program's entry";
    EXPECT_EQ(a.at(3).toString(), QStringLiteral("自动关机助手"));
    EXPECT_EQ(a.at(4).toString(), QStringLiteral("您的电脑将在5分钟后自动关机"));
    EXPECT_EQ(a.at(7).toInt(), 800);
}

} // namespace
