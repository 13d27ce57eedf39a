/*
 * Checks a panel with rounded corners, a scroll bar that floats over its area, and the functions
 * that move a rectangle back into an area. The panel and rectangle tests set values and read back
 * the corrected ones, mostly from tables of cases. The scroll bar tests need the area shown and
 * events processed first, because the range and visibility of the bar follow from the layout. The
 * bar and the area's own vertical bar pass their values to each other in both directions.
 */
#include "widgets/QRoundWidget.h"
#include "widgets/QScrollAreaEx.h"
#include "widgets/QSuspendedScrollBar.h"
#include "widgets/WorkArea.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct Radii
{
    // Clockwise from the top left, in the order setRadius takes them.
    int tl, tr, br, bl;
};

TEST(RoundWidgetTest, RadiiAreClampedToTheSizeAtTheTime)
{
    struct Case
    {
        QSize size;
        Radii in;
        Radii out;
    };
    // When two radii on one side add up to more than its length, they are scaled down together and
    // cut to whole pixels. At a width of 20, 20 and 10 need 30, so they shrink by two thirds to 13
    // and 6. At a width of 30 the same pair fits exactly and stays. Negative radii become 0.
    const Case cases[] = {
        {QSize(100, 30), {20, 20, 20, 20}, {15, 15, 15, 15}},
        {QSize(100, 100), {20, 20, 20, 20}, {20, 20, 20, 20}},
        {QSize(30, 100), {20, 10, 0, 0}, {20, 10, 0, 0}},
        {QSize(20, 100), {20, 10, 0, 0}, {13, 6, 0, 0}},
        {QSize(100, 100), {-5, 8, -1, 3}, {0, 8, 0, 3}},
        {QSize(10, 10), {10, 10, 10, 10}, {5, 5, 5, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        QRoundWidget w;
        // The size has to be set first, because the radii are limited when they are set.
        w.resize(c.size);
        w.setRadius(c.in.tl, c.in.tr, c.in.br, c.in.bl);
        EXPECT_EQ(w.topLeftRadius(), c.out.tl) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(w.topRightRadius(), c.out.tr);
        EXPECT_EQ(w.bottomRightRadius(), c.out.br);
        EXPECT_EQ(w.bottomLeftRadius(), c.out.bl);
    }
    QRoundWidget w;
    w.resize(100, 30);
    w.setRadius(10, 10, 10, 10);
    w.resize(400, 400); // a resize does not restore anything
    // 40 is accepted because the limit now comes from 400 x 400; at the earlier height of 30 it
    // would have been cut.
    w.setProperty("topLeftRadius", 40);
    EXPECT_EQ(w.topLeftRadius(), 40);
}

TEST(RoundWidgetTest, GradientAndColourSwitchEachOther)
{
    QRoundWidget w(Qt::white);
    w.setGradientColors(Qt::red, Qt::blue);
    EXPECT_TRUE(w.isGradientActive());
    EXPECT_EQ(w.gradientStops().size(), 2);
    // The position 3.0 lies outside the range of 0 to 1 that gradient stops use, so the middle
    // stop is limited to 1.0.
    w.setGradientColors(Qt::red, Qt::blue, Qt::green, 3.0);
    EXPECT_EQ(w.gradientStops().size(), 3);
    EXPECT_DOUBLE_EQ(w.gradientStops().at(1).first, 1.0);
    w.setBackgroundColor(Qt::white); // the same colour still ends the gradient
    EXPECT_FALSE(w.isGradientActive());
    EXPECT_TRUE(w.gradientStops().isEmpty());
    // A negative border width is stored as 0.
    w.setBorderWidth(-2);
    EXPECT_EQ(w.borderWidth(), 0);
}

TEST(RoundWidgetTest, BorderIsDrawnInsideTheWidget)
{
    QRoundWidget w(Qt::white);
    w.resize(40, 40);
    w.setBorderColor(Qt::red);
    w.setBorderWidth(2);
    w.setAttribute(Qt::WA_TranslucentBackground);
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren leaves out the window background, so what reaches the transparent image comes
    // from the widget's own painting.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // This point is near the middle of the top edge, away from the corners, where the border must
    // be pure red. The centre of the widget must keep the fill colour.
    EXPECT_EQ(image.pixelColor(20, 2).red(), 255);
    EXPECT_EQ(image.pixelColor(20, 2).green(), 0);
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
}

TEST(SuspendedScrollBarTest, MirrorsTheSourceAndShowsOnlyWhenScrollable)
{
    QScrollAreaEx area;
    area.resize(200, 100);
    auto *content = new QWidget;
    content->setMinimumHeight(50);
    area.setWidget(content);
    area.setWidgetResizable(true);
    area.show();
    QSuspendedScrollBar *bar = area.suspendedScrollBar();
    EXPECT_EQ(bar->objectName(), QStringLiteral("QSuspendedScrollBar"));
    EXPECT_FALSE(bar->isVisible()); // content fits

    // The content is now taller than the 100 pixel area. The new range and the bar's visibility
    // come from the layout, so pending events have to run before they are read.
    content->setMinimumHeight(600);
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), area.verticalScrollBar()->maximum());
    // The bar is 5 pixels wide and sits against the right edge, over the content.
    EXPECT_EQ(bar->x(), 200 - 5);
    EXPECT_EQ(bar->height(), 100);

    area.verticalScrollBar()->setValue(40);
    EXPECT_EQ(bar->value(), 40);
    bar->setValue(90);
    EXPECT_EQ(area.verticalScrollBar()->value(), 90);

    // The margins are left, top, right and bottom. The right one moves the bar to x 192, and the
    // top and bottom ones take 18 from the height, leaving 82.
    bar->setMargins(0, 10, 3, 8);
    bar->updateGeometryInParent();
    EXPECT_EQ(bar->geometry(), QRect(200 - 5 - 3, 10, 5, 100 - 18));

    content->setMinimumHeight(10);
    content->setMaximumHeight(10);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
}

TEST(SuspendedScrollBarTest, ScrollingFadesInAndLeavingFadesOut)
{
    QScrollAreaEx area;
    area.resize(200, 100);
    auto *content = new QWidget;
    content->setMinimumHeight(600);
    area.setWidget(content);
    area.setWidgetResizable(true);
    area.show();
    QApplication::processEvents();
    QSuspendedScrollBar *bar = area.suspendedScrollBar();
    EXPECT_LT(bar->currentOpacity(), 0.1);
    area.verticalScrollBar()->setValue(50); // scrolling with the pointer outside
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->currentOpacity() >= 1.0; }, 5000));
    // Gives a fade out that started by itself time to show. None may start, since the bar waits
    // for the pointer to leave the area.
    QTest::qWait(100);
    EXPECT_DOUBLE_EQ(bar->currentOpacity(), 1.0); // it stays until the pointer passes
    // The pointer isn't really moved; sending both events to the area is what starts the fade out.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&area, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&area, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->currentOpacity() <= 0.0; }, 5000));
}

TEST(WorkAreaTest, FourStepsInOrder)
{
    const QRect work(0, 0, 1000, 700);
    struct Case
    {
        QRect in;
        QRect out;
        bool moved;
    };
    // The left and top edges are corrected first, then the right and bottom ones, so the latter
    // win when the rectangle is too large. A width of 1200 from -10 is first moved to 0 and then
    // to 1000 - 1200 = -200. A rectangle with no width is left alone and reported as not moved.
    const Case cases[] = {
        {QRect(10, 10, 100, 100), QRect(10, 10, 100, 100), false},
        {QRect(-50, 20, 100, 100), QRect(0, 20, 100, 100), true},
        {QRect(20, -5, 100, 100), QRect(20, 0, 100, 100), true},
        {QRect(950, 650, 100, 100), QRect(900, 600, 100, 100), true},
        {QRect(-10, -10, 1200, 900), QRect(-200, -200, 1200, 900), true}, // larger: right/bottom aligned
        {QRect(10, 10, 0, 50), QRect(10, 10, 0, 50), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        QRect r = c.in;
        EXPECT_EQ(clampRectToArea(&r, work), c.moved);
        EXPECT_EQ(r, c.out);
    }
    EXPECT_FALSE(clampRectToArea(nullptr, work));
    EXPECT_FALSE(clampRectToWorkArea(nullptr));
    QRect onScreen(0, 0, 10, 10);
    // The work area depends on the machine, so just the size is checked: clamping may move the
    // rectangle but must not resize it.
    clampRectToWorkArea(&onScreen);
    EXPECT_EQ(onScreen.size(), QSize(10, 10));
}

} // namespace
