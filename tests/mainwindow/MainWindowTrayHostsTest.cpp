// The main window on the three kinds of desktop: one with a StatusNotifier
// host (the tray icon exports a QMenu of the tray menu's entries), one with
// an embedded tray (the program's own menu, balloons from the icon), and one
// with no notification area at all (closing minimises to the task bar,
// balloons become desktop notifications). The session bus is a bus of the
// test's own, with a StatusNotifier watcher and a notification server that
// record what they are asked.
#include "tests/mainwindow/MainWindowFixture.h"

#include "mainwindow/QSystemTray.h"
#include "tests/support/PrivateSessionBus.h"
#include "tools/shutdown/QAutoShutdownManager.h"
#include "widgets/menu/FacileMenu.h"

#include <QDBusVariant>
#include <QMenu>
#include <QSignalSpy>

namespace {

class MainWindowTrayHosts : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (!m_bus.isRunning())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(m_bus.addService(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            [](const QDBusMessage &call) { return call.createReply(QVariant(uint(7))); }));
    }

    // A StatusNotifier watcher that says whether a host has registered.
    void runWatcher(bool hostRegistered)
    {
        ASSERT_TRUE(m_bus.addService(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            [hostRegistered](const QDBusMessage &call) {
                if (call.member() == QLatin1String("Get"))
                    return call.createReply(QVariant::fromValue(QDBusVariant(QVariant(hostRegistered))));
                return call.createReply();
            }));
    }

    QStringList notificationTitles() const
    {
        QStringList titles;
        for (const QDBusMessage &m : m_bus.callsOf(QStringLiteral("Notify")))
            titles << m.arguments().value(3).toString() + QLatin1Char('|') + m.arguments().value(4).toString();
        return titles;
    }

    static FacileMenu *openFacileMenu()
    {
        const QWidgetList topLevels = QApplication::topLevelWidgets();
        for (QWidget *w : topLevels) {
            auto *menu = qobject_cast<FacileMenu *>(w);
            if (menu && menu->isVisible())
                return menu;
        }
        return nullptr;
    }

    testsupport::PrivateSessionBus m_bus;
};

TEST_F(MainWindowTrayHosts, AStatusNotifierHostGetsAMenuOfTheTrayEntries)
{
    platform::setTrayHostOverride(nullptr); // what the bus says
    runWatcher(true);
    MainWindow window;
    ASSERT_TRUE(window.trayIcon()->isStatusNotifierItem());
    QMenu *menu = window.trayIcon()->contextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(texts, (QStringList{"偏好设置", "检查更新", "帮助中心", "意见反馈", "关于诺沃", "--", "退出"}));

    // The entries do what the program's own menu does.
    QSignalSpy clicked(&window, &MainWindow::sigMenuActionClicked);
    menu->actions().at(2)->trigger(); // "帮助中心"
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 2000));
    EXPECT_EQ(clicked.first().first().toInt(), int(MainWindow::MenuHelp));
    menu->actions().last()->trigger(); // "退出"
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isQuitting(); }, 5000));

    // The host shows the exported menu: the program never opens its own.
    window.slotTrayIconActivated(QSystemTrayIcon::Context);
    EXPECT_EQ(openFacileMenu(), nullptr);
}

TEST_F(MainWindowTrayHosts, AWatcherWithoutAHostIsNoNotificationArea)
{
    platform::setTrayHostOverride(nullptr);
    runWatcher(false);
    MainWindow window;
    EXPECT_FALSE(window.trayIcon()->isStatusNotifierItem());
    EXPECT_EQ(window.trayIcon()->contextMenu(), nullptr);
    // Under the offscreen platform there is no X tray either.
    EXPECT_FALSE(window.trayIcon()->hasNotificationArea());
}

TEST_F(MainWindowTrayHosts, AnEmbeddedTrayKeepsTheProgramsOwnMenuAndBalloonsGoToTheNotificationServer)
{
    MainWindow window;
    EXPECT_FALSE(window.trayIcon()->isStatusNotifierItem());
    EXPECT_EQ(window.trayIcon()->contextMenu(), nullptr);
    window.slotTrayIconActivated(QSystemTrayIcon::Context);
    ASSERT_NE(openFacileMenu(), nullptr);
    openFacileMenu()->close();

    window.show();
    window.slotTitlebarBtnClicked(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
    // The server keeps it as long as its user set, not the balloon's 800 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notificationTitles().isEmpty(); }, 5000));
    EXPECT_EQ(notificationTitles(), QStringList{"诺沃宝盒|诺沃宝盒已经最小化到托盘"});
    EXPECT_EQ(m_bus.callsOf(QStringLiteral("Notify")).first().arguments().value(7).toInt(), -1);
}

TEST_F(MainWindowTrayHosts, WithoutANotificationAreaCloseMinimisesAndBalloonsBecomeNotifications)
{
    setTrayHost(platform::TrayHost::None);
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.slotTitlebarBtnClicked(1); // close
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowState().testFlag(Qt::WindowMinimized); }, 2000));
    EXPECT_TRUE(window.isVisible()) << "on the task bar, not hidden where nothing brings it back";
    EXPECT_FALSE(window.isQuitting());
    settle();
    EXPECT_TRUE(notificationTitles().isEmpty()) << "nothing claims a tray";

    window.showNormal();
    window.slotTitlebarBtnClicked(4); // minimise
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowState().testFlag(Qt::WindowMinimized); }, 2000));
    EXPECT_TRUE(window.isVisible());

    // The auto-shutdown warning reaches the user as a desktop notification.
    QAutoShutdownManager *shutdown = QAutoShutdownManager::instance();
    shutdown->running = true;
    shutdown->taskType = 0;
    shutdown->timeType = 2;
    Q_EMIT shutdown->sigAutoShutdownNotify(300000);
    shutdown->running = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notificationTitles().isEmpty(); }, 5000));
    EXPECT_EQ(notificationTitles(), QStringList{"自动关机助手|您的电脑将在5分钟后自动关机"});
    const QDBusMessage notify = m_bus.callsOf(QStringLiteral("Notify")).first();
    EXPECT_EQ(notify.arguments().value(0).toString(), QStringLiteral("norvo")) << "the application's name";
    EXPECT_EQ(notify.arguments().value(7).toInt(), -1) << "as long as the server keeps one";
}

} // namespace
