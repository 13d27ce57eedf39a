// The balloon of an icon in an embedded tray, on a real X server: the test
// plays a system tray by taking the selection "_NET_SYSTEM_TRAY_S0", on a
// session bus of its own where no notification server runs, so the balloon
// is Qt's own.
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/x11/X11TestClient.h"
#include "widgets/app/NotificationAreaIcon.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QX11Info>

#include <gtest/gtest.h>

namespace {

QWidget *visibleBalloon()
{
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *w : topLevels) {
        if (w->isVisible() && w->inherits("QBalloonTip"))
            return w;
    }
    return nullptr;
}

TEST(TrayBalloonX11, ABalloonThatExpiresUnderThePointerClosesOnceThePointerLeaves)
{
    if (!QX11Info::isPlatformX11() || QX11Info::appScreen() != 0)
        GTEST_SKIP() << "needs screen 0 of an X11 display";
    testsupport::PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not installed";
    testsupport::X11TestClient panel;
    ASSERT_TRUE(panel.isValid());
    const xcb_window_t tray = panel.createWindow(QRect(0, 0, 1, 1));
    xcb_set_selection_owner(panel.connection(), tray, panel.atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
    panel.sync();

    NotificationAreaIcon icon;
    ASSERT_FALSE(icon.isStatusNotifierItem());
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    icon.setIcon(QIcon(pixmap));
    icon.show();
    ASSERT_TRUE(icon.hasNotificationArea());

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.bottomRight() - QPoint(5, 5));
    // Long enough for the pointer to reach the balloon first on a busy machine.
    const int shownMs = 2000;
    QElapsedTimer sinceShown;
    sinceShown.start();
    icon.showBalloon(QStringLiteral("诺沃宝盒"), QStringLiteral("诺沃宝盒已经最小化到托盘"), shownMs);
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleBalloon() != nullptr; }, 5000));
    QPointer<QWidget> balloon = visibleBalloon();
    EXPECT_TRUE(bus.callsOf(QStringLiteral("Notify")).isEmpty());

    // The pointer rests on the balloon as its time runs out: it stays.
    QCursor::setPos(balloon->geometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return balloon && balloon->underMouse(); }, 5000));
    ASSERT_LT(sinceShown.elapsed(), shownMs) << "the machine was too slow to point at the balloon in time";
    QTest::qWait(int(shownMs + 1000 - sinceShown.elapsed()));
    ASSERT_TRUE(balloon && balloon->isVisible()) << "closed under the pointer";

    // The pointer leaves: it goes.
    QCursor::setPos(screen.bottomRight() - QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !balloon || !balloon->isVisible(); }, 5000))
        << "the balloon outlived its time";
    icon.hide();
    panel.destroy(tray);
}

} // namespace
