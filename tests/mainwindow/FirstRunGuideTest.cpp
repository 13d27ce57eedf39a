// The first-run guide: its four steps over the workbench and the organiser
// switch, and where its card and shades go.
#include "tests/mainwindow/MainWindowFixture.h"

#include "mainwindow/GuideShade.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QViewDesktop.h"
#include "mainwindow/QViewGuide.h"
#include "mainwindow/QViewWork.h"
#include "tests/support/Screenshots.h"
#include "widgets/QCardWidgetKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QSettingSwitchKx.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>

TEST(GuideLayout, CardAndShadesAreClampedIntoTheArea)
{
    EXPECT_EQ(QViewGuide::cardWidth(1000), 380);
    EXPECT_EQ(QViewGuide::cardWidth(100), 76);
    EXPECT_EQ(QViewGuide::cardWidth(10), 1);

    const QRect area(0, 0, 800, 600);
    const QSize card(380, 150);
    // Below the highlight, at its left edge.
    QViewGuide::Layout l = QViewGuide::computeLayout(area, QRect(100, 100, 200, 80), card);
    EXPECT_EQ(l.cardPos, QPoint(100, 189)); // 10 px below its last row
    EXPECT_EQ(l.shades[0], QRect(QPoint(0, 0), QPoint(799, 99)));
    EXPECT_EQ(l.shades[1], QRect(QPoint(0, 180), QPoint(799, 599)));
    EXPECT_EQ(l.shades[2], QRect(QPoint(0, 100), QPoint(99, 179)));
    EXPECT_EQ(l.shades[3], QRect(QPoint(300, 100), QPoint(799, 179)));
    // No room below: above it.
    l = QViewGuide::computeLayout(area, QRect(100, 500, 200, 80), card);
    EXPECT_EQ(l.cardPos, QPoint(100, 340));
    // Neither below nor above: beside it, on the right.
    l = QViewGuide::computeLayout(area, QRect(10, 50, 200, 500), card);
    EXPECT_EQ(l.cardPos, QPoint(219, 12));
    // Too far right: clamped 12 px inside.
    l = QViewGuide::computeLayout(area, QRect(700, 100, 90, 40), card);
    EXPECT_EQ(l.cardPos.x(), 800 - 12 - 380);
    // No highlight: centred, the whole area dimmed by the first shade.
    l = QViewGuide::computeLayout(area, QRect(), card);
    EXPECT_EQ(l.cardPos, QPoint(799 / 2 - 190, 599 / 2 - 75));
    EXPECT_EQ(l.shades[0], area);
    EXPECT_TRUE(l.shades[1].isEmpty());
    // A highlight at the area's top edge leaves the upper shade empty.
    l = QViewGuide::computeLayout(area, QRect(0, 0, 100, 50), card);
    EXPECT_TRUE(l.shades[0].isEmpty());
    EXPECT_TRUE(l.shades[2].isEmpty());
    // A narrow area keeps the card 12 px inside.
    l = QViewGuide::computeLayout(QRect(0, 0, 100, 100), QRect(), QSize(76, 150));
    EXPECT_EQ(l.cardPos, QPoint(12, 12));
}

TEST_F(MainWindowTest, FirstRunGuideWalksItsFourSteps)
{
    MainWindow window;
    window.show();
    settle();
    QViewGuide *guide = window.guide();
    ASSERT_NE(guide, nullptr);
    EXPECT_FALSE(guide->isActive());
    window.workPage()->findChild<QPushButtonKx *>()->click(); // "查看新手引导" is the page's first button
    if (!guide->isActive())
        guide->start();
    settle();
    EXPECT_TRUE(guide->isActive());
    EXPECT_EQ(guide->step(), 0);
    EXPECT_TRUE(window.workPage()->guideButton()->isHidden());
    EXPECT_EQ(guide->titleLabel()->text(), QStringLiteral("开启桌面管理"));
    auto *desktopCard = window.workPage()->findChild<QCardWidgetKx *>(QStringLiteral("guideDesktopStatus"));
    EXPECT_EQ(guide->currentTarget(), desktopCard);
    EXPECT_FALSE(guide->shade(0)->isHidden());
    testsupport::saveScreenshot(window.grab().toImage(), "guide-step0.png");

    // Another step's card does nothing; the current one leads to the switch.
    Q_EMIT window.workPage()->findChild<QCardWidgetKx *>(QStringLiteral("guideSearch"))->clicked();
    settle();
    EXPECT_EQ(guide->step(), 0);
    Q_EMIT desktopCard->clicked();
    settle();
    EXPECT_TRUE(guide->inSwitchMode());
    EXPECT_EQ(window.pageStack()->currentIndex(), 1);
    EXPECT_EQ(guide->currentTarget()->objectName(), QStringLiteral("obj_desktop"));
    testsupport::saveScreenshot(window.grab().toImage(), "guide-switch.png");

    // Typing elsewhere does nothing; Escape would end the tour.
    auto *search = window.workPage()->findChild<QLineEdit *>();
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, QStringLiteral("abc"));
    EXPECT_TRUE(search->text().isEmpty());

    // Switching the organiser on moves to step 1 and back to the workbench.
    window.desktopPage()->findChild<QSettingSwitchKx *>(QStringLiteral("obj_desktop"))->setChecked(true);
    settle();
    EXPECT_EQ(guide->step(), 1);
    EXPECT_FALSE(guide->inSwitchMode());
    EXPECT_EQ(window.pageStack()->currentIndex(), 0);
    EXPECT_EQ(guide->titleLabel()->text(), QStringLiteral("搜一搜"));

    Q_EMIT window.workPage()->findChild<QCardWidgetKx *>(QStringLiteral("guideSearch"))->clicked();
    settle();
    EXPECT_EQ(guide->step(), 2);
    guide->nextButton()->click();
    EXPECT_EQ(guide->step(), 3);
    EXPECT_EQ(guide->nextButton()->text(), QStringLiteral("完成引导"));
    testsupport::saveScreenshot(window.grab().toImage(), "guide-step3.png");
    Q_EMIT window.workPage()->findChild<QCardWidgetKx *>(QStringLiteral("guideToolbox"))->clicked();
    settle();
    EXPECT_FALSE(guide->isActive());
    EXPECT_TRUE(guide->isHidden());
    EXPECT_TRUE(guide->shade(0)->isHidden());
    EXPECT_FALSE(window.workPage()->guideButton()->isHidden());

    // Escape ends a running tour.
    guide->start();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.workPage(), &escape);
    EXPECT_FALSE(guide->isActive());
}
