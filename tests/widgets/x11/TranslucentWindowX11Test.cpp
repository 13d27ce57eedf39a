// Translucent windows on an X server that runs no compositing manager (the
// test display): what the screen shows at a popup menu's corners and in its
// shadow margin is the window behind the menu, never black.
#include "tests/support/Screenshots.h"
#include "tests/support/x11/X11TestClient.h"
#include "widgets/menu/FacileMenu.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QX11Info>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kBehind = 0x30A050; // the window under the menu

TEST(TranslucentWindowX11, AMenuCornerShowsTheWindowBehindIt)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    testsupport::X11TestClient other;
    ASSERT_TRUE(other.isValid());
    const xcb_window_t behind = other.createWindow(QRect(0, 0, 600, 500), kBehind);
    other.map(behind);

    QPointer<FacileMenu> menu = new FacileMenu;
    menu->addTextAction(QStringLiteral("打开"));
    menu->addTextAction(QStringLiteral("重命名"));
    menu->addTextAction(QStringLiteral("删除"));
    menu->exec(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::qWait(200);

    const QRect g = menu->geometry();
    const QRect panel = g.adjusted(12, 0, -12, -12);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    testsupport::saveScreenshot(shot.copy(g.adjusted(-20, -20, 20, 20)), "menu-without-compositor.png");
    auto at = [&](const QPoint &p) { return shot.pixel(p) & 0xFFFFFF; };

    struct Case
    {
        const char *what;
        QPoint where;
    };
    for (const Case &c : {Case{"panel's top-left corner", panel.topLeft()},
                          Case{"panel's bottom-right corner", panel.bottomRight()},
                          Case{"left shadow margin", QPoint(g.left() + 2, g.center().y())},
                          Case{"bottom shadow margin", QPoint(g.center().x(), g.bottom() - 2)}}) {
        EXPECT_NE(at(c.where), 0u) << c.what << " shows black";
        EXPECT_EQ(at(c.where), kBehind) << c.what;
    }
    // The panel itself: its light border and white body.
    EXPECT_EQ(at(QPoint(panel.center().x(), panel.top())), QColor(232, 234, 239).rgb() & 0xFFFFFF);
    EXPECT_EQ(at(QPoint(panel.right() - 4, panel.bottom() - 12)), 0xFFFFFFu);
    menu->closeAll();
}

} // namespace
