// The search program's tray icon under a StatusNotifier host (a watcher of a
// session bus of the test's own reports one): it exports a QMenu with the
// entries of the program's own tray menu, which the host shows itself.
#include "SearchAppFixture.h"

#include "search/app/MainWindow.h"
#include "search/app/QSystemTray.h"
#include "tests/support/PrivateSessionBus.h"
#include "widgets/menu/FacileMenu.h"

#include <QApplication>
#include <QDBusVariant>
#include <QMenu>

using searchapp::MainWindow;

namespace {

using SearchTrayMenu = SearchAppTest;

TEST_F(SearchTrayMenu, AStatusNotifierHostGetsTheTrayMenuAsAQMenu)
{
    testsupport::PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_TRUE(bus.addService(QStringLiteral("org.kde.StatusNotifierWatcher"),
                               QStringLiteral("/StatusNotifierWatcher"), [](const QDBusMessage &call) {
                                   return call.createReply(QVariant::fromValue(QDBusVariant(QVariant(true))));
                               }));
    MainWindow window;
    ASSERT_TRUE(window.trayIcon()->isStatusNotifierItem());
    QMenu *menu = window.trayIcon()->contextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(texts, (QStringList{"显示窗口", "重置窗口位置", "--", "退出"}));

    EXPECT_FALSE(window.isVisible());
    menu->actions().first()->trigger(); // "显示窗口"
    EXPECT_TRUE(waitFor([&] { return window.isVisible(); }));

    // The host shows the exported menu: the program opens none of its own.
    window.slotTrayIconActivated(QSystemTrayIcon::Context);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *own = qobject_cast<FacileMenu *>(w);
        EXPECT_FALSE(own && own->isVisible());
    }
}

} // namespace
