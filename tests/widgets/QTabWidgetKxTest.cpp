/*
 * Checks that a tab widget and its bar agree on pages, titles and the current index. Inserting a
 * page shifts the index but keeps the same page in view, a click on another tab switches pages,
 * and mouse moves set the bar's hover index. Signals are expected when the current page changes,
 * not when its number does.
 */
#include "widgets/tabs/QTabWidgetKx.h"
#include "widgets/tabs/TabBarKx.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Tabs
{
    QTabWidgetKx tabs;
    Tabs()
    {
        tabs.resize(400, 300);
        tabs.insertTab(0, new QLabel(QStringLiteral("a")), QStringLiteral("常规"));
        tabs.insertTab(1, new QLabel(QStringLiteral("b")), QStringLiteral("桌面分区"));
    }
    // Asks the bar for its own rectangles, so clicks follow the font's real tab widths. The index
    // must be that of an existing tab.
    QPoint centreOfTab(int i) { return tabs.tabBar()->computeTabRects().at(i).center(); }
};

} // namespace

TEST(QTabWidgetKx, InsertClampsAndKeepsTheCurrentPage)
{
    Tabs t;
    QSignalSpy changed(&t.tabs, &QTabWidgetKx::currentChanged);
    // Two tabs exist, so 99 is clamped to the end, index 2, and -5 below to the front.
    EXPECT_EQ(t.tabs.insertTab(99, new QLabel, QStringLiteral("护眼模式")), 2);
    EXPECT_EQ(t.tabs.insertTab(-5, new QLabel, QStringLiteral("first")), 0);
    EXPECT_EQ(t.tabs.tabBar()->titles().first(), QStringLiteral("first"));

    t.tabs.setCurrentIndex(2);
    changed.clear();
    QWidget *current = t.tabs.widget(2);
    t.tabs.insertTab(1, new QLabel, QStringLiteral("new"));
    // The new tab goes in before the current one, so the same page moves from index 2 to 3 without
    // a signal.
    EXPECT_EQ(t.tabs.widget(t.tabs.currentIndex()), current);
    EXPECT_EQ(t.tabs.currentIndex(), 3);
    EXPECT_EQ(t.tabs.tabBar()->current(), 3);
    EXPECT_EQ(changed.count(), 0);
}

TEST(QTabWidgetKx, ClickingTabsSwitchesPages)
{
    Tabs t;
    t.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.tabs));
    QSignalSpy changed(&t.tabs, &QTabWidgetKx::currentChanged);

    QTest::mouseClick(t.tabs.tabBar(), Qt::LeftButton, {}, t.centreOfTab(0));
    EXPECT_EQ(changed.count(), 0) << "clicking the current tab emits nothing";

    QTest::mouseClick(t.tabs.tabBar(), Qt::LeftButton, {}, t.centreOfTab(1));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(t.tabs.currentIndex(), 1);
    EXPECT_EQ(t.tabs.tabBar()->current(), 1);

    // Beside the tabs nothing happens; out-of-range indexes are ignored.
    QTest::mouseClick(t.tabs.tabBar(), Qt::LeftButton, {}, QPoint(390, 5));
    t.tabs.setCurrentIndex(7);
    t.tabs.setCurrentIndex(-1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(t.tabs.property("currentIndex").toInt(), 1);
}

TEST(QTabWidgetKx, BarSizeAndHover)
{
    Tabs t;
    TabBarKx *bar = t.tabs.tabBar();
    QFont f = bar->font();
    f.setPixelSize(13);
    const QFontMetrics fm(f);
    // Each tab is its text plus 40 px, and the bar is never narrower than 120.
    const int width =
        fm.horizontalAdvance(QStringLiteral("常规")) + 40 + fm.horizontalAdvance(QStringLiteral("桌面分区")) + 40;
    EXPECT_EQ(bar->sizeHint(), QSize(std::max(width, 120), fm.height() + 22));

    t.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.tabs));
    // Sent directly: QTest's synthetic moves depend on the global cursor.
    QMouseEvent move(QEvent::MouseMove, t.centreOfTab(1), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(bar, &move);
    EXPECT_EQ(bar->hover(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    // -1 means that no tab is under the mouse.
    EXPECT_EQ(bar->hover(), -1);
}
