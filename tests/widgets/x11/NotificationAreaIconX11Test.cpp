// A tray icon under a StatusNotifier host, the whole way: on the X11
// platform, with a StatusNotifier watcher of the test's own on a session bus
// of the test's own, Qt makes the icon a StatusNotifier item, registers it
// with the watcher and exports the icon's QMenu over com.canonical.dbusmenu,
// where a panel reads the entries the user sees on a right click.
#include "tests/support/PrivateSessionBus.h"
#include "widgets/app/NotificationAreaIcon.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kWatcherInterface = QStringLiteral(
    "<interface name=\"org.kde.StatusNotifierWatcher\">"
    "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
    "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
    "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
    "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
    "</interface>");

QDBusMessage watcherAnswer(const QDBusMessage &call)
{
    if (call.member() == QLatin1String("Get")) {
        const QString property = call.arguments().value(1).toString();
        QVariant value;
        if (property == QLatin1String("IsStatusNotifierHostRegistered"))
            value = true;
        else if (property == QLatin1String("ProtocolVersion"))
            value = 0;
        else
            value = QStringList();
        return call.createReply(QVariant::fromValue(QDBusVariant(value)));
    }
    if (call.member() == QLatin1String("GetAll")) {
        QVariantMap all{{QStringLiteral("IsStatusNotifierHostRegistered"), true},
                        {QStringLiteral("ProtocolVersion"), 0},
                        {QStringLiteral("RegisteredStatusNotifierItems"), QStringList()}};
        return call.createReply(QVariant::fromValue(all));
    }
    return call.createReply();
}

// An asynchronous call whose answer is waited for with the event loop
// running: the service answering it lives on this thread.
QDBusMessage callAndWait(const QDBusConnection &bus, const QDBusMessage &call)
{
    QDBusPendingCall pending = bus.asyncCall(call, 5000);
    QTest::qWaitFor([&] { return pending.isFinished(); }, 6000);
    return pending.reply();
}

// The labels of a dbusmenu layout (ia{sv}av), depth first, "--" for a
// separator.
void collectLabels(const QDBusArgument &node, QStringList *out)
{
    int id = 0;
    QVariantMap properties;
    QVariantList children;
    node.beginStructure();
    node >> id >> properties;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        children << child.variant();
    }
    node.endArray();
    node.endStructure();
    if (id != 0) {
        if (properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
            *out << QStringLiteral("--");
        else
            *out << properties.value(QStringLiteral("label")).toString();
    }
    for (const QVariant &child : qAsConst(children))
        collectLabels(qvariant_cast<QDBusArgument>(child), out);
}

TEST(NotificationAreaIconX11, AStatusNotifierHostGetsTheIconsMenuOverDBusMenu)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X11 platform";
    testsupport::PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(bus.addService(QStringLiteral("org.kde.StatusNotifierWatcher"),
                               QStringLiteral("/StatusNotifierWatcher"), watcherAnswer, kWatcherInterface));

    NotificationAreaIcon icon;
    ASSERT_TRUE(icon.isStatusNotifierItem());
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    icon.setIcon(QIcon(pixmap));
    QMenu menu;
    menu.addAction(QStringLiteral("显示窗口"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("退出"));
    icon.setContextMenu(&menu);
    icon.show();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !bus.callsOf(QStringLiteral("RegisterStatusNotifierItem")).isEmpty(); }, 10000))
        << "Qt registered no StatusNotifier item with the watcher; it was asked: " << [&] {
               QStringList members;
               for (const QDBusMessage &m : bus.calls())
                   members << m.interface() + QLatin1Char('.') + m.member();
               return members.join(QLatin1Char(' ')).toStdString();
           }();
    EXPECT_TRUE(icon.hasNotificationArea());
    const QString item =
        bus.callsOf(QStringLiteral("RegisterStatusNotifierItem")).first().arguments().value(0).toString();
    ASSERT_FALSE(item.isEmpty());

    // What a panel does on a right click: the item's Menu, then its layout.
    const QDBusConnection panel = QDBusConnection::connectToBus(bus.address(), QStringLiteral("test-panel"));
    QDBusMessage get =
        QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menuReply = callAndWait(panel, get);
    ASSERT_EQ(menuReply.type(), QDBusMessage::ReplyMessage) << qPrintable(menuReply.errorMessage());
    const QDBusObjectPath menuPath =
        qvariant_cast<QDBusObjectPath>(qvariant_cast<QDBusVariant>(menuReply.arguments().value(0)).variant());
    ASSERT_FALSE(menuPath.path().isEmpty());

    QDBusMessage layout = QDBusMessage::createMethodCall(
        item, menuPath.path(), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    layout << 0 << -1 << QStringList();
    const QDBusMessage layoutReply = callAndWait(panel, layout);
    ASSERT_EQ(layoutReply.type(), QDBusMessage::ReplyMessage) << qPrintable(layoutReply.errorMessage());
    ASSERT_EQ(layoutReply.arguments().size(), 2);
    QStringList labels;
    collectLabels(qvariant_cast<QDBusArgument>(layoutReply.arguments().at(1)), &labels);
    EXPECT_EQ(labels, (QStringList{"显示窗口", "--", "退出"}));
    icon.hide();
    QDBusConnection::disconnectFromBus(QStringLiteral("test-panel"));
    // Qt's D-Bus menu frees the items it made for the menu's entries when an
    // entry is removed, not when the menu is destroyed.
    menu.clear();
}

} // namespace
