/*
 * Checks the eight strips around a frameless window that draw its shadow and resize it. A helper
 * places them along the edges and corners; a press in a strip's resize zone starts a drag, which
 * changes the window's geometry within its size limits and reports the new size once at the end.
 * With a geometry hook installed, the helper proposes a rectangle and applies the one the hook
 * returns, and a poll of the mouse button can end the drag. The strips must still catch the mouse
 * when the shadow is off.
 */
#include "widgets/frameless/QShadowBorder.h"

#include <QImage>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/mousestate_p.h"
#include "tests/widgets/FramelessTestUtil.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

using framelesstest::drag;

namespace {

// Indexes for helper->strip(), so the order has to match the helper's own.
enum StripIndex { L, R, T, B, TL, TR, BL, BR };

// A 300 x 200 window at (100, 100) that may range from 200 x 150 to 400 x 300; the expected
// rectangles below follow from these numbers. The destructor's body deletes the helper while the
// widget it works on still exists.
struct Window
{
    QWidget widget;
    QFramelessWindowHelper *helper = nullptr;

    Window()
    {
        helper = new QFramelessWindowHelper(&widget, 8);
        widget.setMinimumSize(200, 150);
        widget.setMaximumSize(400, 300);
        widget.setGeometry(100, 100, 300, 200);
        widget.show();
    }
    ~Window() { delete helper; }
    QShadowBorder *strip(int i) const { return helper->strip(i); }
};

// A point inside the strip's resize zone.
QPoint grabPoint(QShadowBorder *strip)
{
    // Two pixels short of the corner's size, 14 for a 16 px corner, which is near the outer edges
    // of the window.
    const int far = strip->outerRadius() - 2;
    switch (strip->edges()) {
    case QShadowBorder::TopLeft: return QPoint(1, 1);
    case QShadowBorder::TopRight: return QPoint(far, 1);
    case QShadowBorder::BottomLeft: return QPoint(1, far);
    case QShadowBorder::BottomRight: return QPoint(far, far);
    case QShadowBorder::Left:
    case QShadowBorder::Right: return QPoint(4, 40); // below the title zone
    default: return QPoint(4, 4);
    }
}

} // namespace

TEST(QShadowBorder, StripsSitInTheMargin)
{
    Window w;
    const int outer = 16;
    // Edge strips are 8 px wide and run between the 16 px corners, so this one is 200 - 32 = 168
    // high.
    EXPECT_EQ(w.strip(L)->geometry(), QRect(0, outer, 8, 200 - 2 * outer));
    EXPECT_EQ(w.strip(R)->geometry(), QRect(292, outer, 8, 200 - 2 * outer));
    EXPECT_EQ(w.strip(T)->geometry(), QRect(outer, 0, 300 - 2 * outer, 8));
    EXPECT_EQ(w.strip(B)->geometry(), QRect(outer, 192, 300 - 2 * outer, 8));
    EXPECT_EQ(w.strip(TL)->geometry(), QRect(0, 0, outer, outer));
    EXPECT_EQ(w.strip(BR)->geometry(), QRect(300 - outer, 200 - outer, outer, outer));
    w.widget.resize(320, 210);
    EXPECT_EQ(w.strip(BR)->geometry(), QRect(320 - outer, 210 - outer, outer, outer));
    // Only the shadow's share of the corner shrinks: 8 + 8 = 16 becomes 4 + 8 = 12.
    w.helper->setShadowRadius(4);
    EXPECT_EQ(w.strip(TR)->geometry(), QRect(320 - 12, 0, 12, 12));
}

TEST(QShadowBorder, CornerHitTestKeepsTheQuarterCircleNearTheWindowOut)
{
    // Radius 8: R = 16, the outer part starts where the squared distance
    // from the ring centre reaches R*R/2 = 128.
    QWidget window;
    struct Case
    {
        int edges;
        QPoint p;
        bool hit;
    };
    // The other corners mirror TopLeft, so the outermost pixel hits and the one nearest the window
    // does not. A Left strip hits at y 12 but not at y 16, so grabPoint() goes down to y 40 on the
    // sides.
    const Case cases[] = {
        {QShadowBorder::TopLeft, {0, 0}, true},       {QShadowBorder::TopLeft, {15, 15}, false},
        {QShadowBorder::TopLeft, {8, 8}, true},   // 64 + 64 = 128
        {QShadowBorder::TopLeft, {9, 8}, false},  // 49 + 64 = 113
        {QShadowBorder::TopLeft, {16, 0}, false}, // outside the square
        {QShadowBorder::TopRight, {15, 0}, true},     {QShadowBorder::TopRight, {0, 15}, false},
        {QShadowBorder::BottomLeft, {0, 15}, true},   {QShadowBorder::BottomLeft, {15, 0}, false},
        {QShadowBorder::BottomRight, {15, 15}, true}, {QShadowBorder::BottomRight, {0, 0}, false},
        {QShadowBorder::BottomRight, {-1, 5}, false}, {QShadowBorder::Left, {3, 12}, true},
        {QShadowBorder::Left, {3, 16}, false},        {QShadowBorder::Top, {0, 0}, true},
    };
    for (const Case &c : cases) {
        QShadowBorder strip(&window, c.edges, 8);
        EXPECT_EQ(strip.hitTest(c.p), c.hit) << "edges " << c.edges << " at " << c.p.x() << "," << c.p.y();
    }
    // A square corner (radius 0) has no inner circle: R = 8, threshold 32.
    QShadowBorder square(&window, QShadowBorder::TopLeft, -3);
    EXPECT_EQ(square.cornerRadius(), 0);
    // The distances are 16 + 16 = 32, which just reaches the threshold, and 4 + 9 = 13, which does
    // not.
    EXPECT_TRUE(square.hitTest(QPoint(4, 4)));
    EXPECT_FALSE(square.hitTest(QPoint(6, 5)));
}

TEST(QShadowBorder, DragsResizeWithinMinimumAndMaximum)
{
    struct Case
    {
        int strip;
        QPoint delta;
        QRect expected;
    };
    // The edge opposite the strip stays put, also when a limit cuts the drag short. L by +250
    // would leave a width of 50; the minimum of 200 applies, and with the right edge at 400 the
    // left one stops at 200. BL by -500 is held to the maximum width of 400, so x = 400 - 400 = 0.
    const Case cases[] = {
        {L, {-30, 0}, QRect(70, 100, 330, 200)},
        {L, {250, 0}, QRect(200, 100, 200, 200)}, // stops at the minimum, right edge fixed
        {R, {500, 0}, QRect(100, 100, 400, 200)}, // stops at the maximum
        {T, {0, 100}, QRect(100, 150, 300, 150)},
        {B, {0, -120}, QRect(100, 100, 300, 150)},
        {TL, {-10, -20}, QRect(90, 80, 310, 220)},
        {TR, {20, 500}, QRect(100, 150, 320, 150)}, // the bottom edge stays
        {BL, {-500, 500}, QRect(0, 100, 400, 300)},
        {BR, {5, 7}, QRect(100, 100, 305, 207)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.strip);
        Window w;
        w.helper->setResizable(true);
        QShadowBorder *strip = w.strip(c.strip);
        QSignalSpy sizes(strip, &QShadowBorder::sigSizeChanged);
        drag(strip, grabPoint(strip), c.delta);
        EXPECT_EQ(w.widget.geometry(), c.expected) << "strip " << c.strip;
        // One signal for the whole drag, carrying the final size.
        ASSERT_EQ(sizes.count(), 1) << "strip " << c.strip;
        EXPECT_EQ(sizes.at(0).at(0).toSize(), c.expected.size());
        EXPECT_FALSE(strip->isPressed());
    }
}

TEST(QShadowBorder, NoResizeWhenNotResizableOrNothingChanged)
{
    Window w;
    // A new helper leaves the window not resizable.
    QSignalSpy sizes(w.strip(R), &QShadowBorder::sigSizeChanged);
    drag(w.strip(R), grabPoint(w.strip(R)), QPoint(40, 0));
    EXPECT_EQ(w.widget.geometry(), QRect(100, 100, 300, 200));

    w.helper->setResizable(true);
    // A press and release without movement must not report a size.
    drag(w.strip(R), grabPoint(w.strip(R)), QPoint(0, 0));
    // Growing past the maximum from the maximum changes nothing either.
    w.widget.setGeometry(100, 100, 400, 200);
    drag(w.strip(R), grabPoint(w.strip(R)), QPoint(30, 0));
    EXPECT_EQ(w.widget.geometry(), QRect(100, 100, 400, 200));
    EXPECT_EQ(sizes.count(), 0);

    // The inner part of a rounded corner does not start a drag.
    drag(w.strip(BR), QPoint(1, 1), QPoint(30, 30));
    EXPECT_EQ(w.widget.size(), QSize(400, 200));
    EXPECT_EQ(sizes.count(), 0);
}

TEST(QShadowBorder, HookModeProposesGlobalGeometryAndPollEndsTheDrag)
{
    Window w;
    w.helper->setResizable(true);
    QList<QPair<QRect, Qt::Edges>> proposals;
    // Snap widths to multiples of 50.
    w.helper->setResizeGeometryHook([&](const QRect &r, Qt::Edges edges) {
        proposals.append({r, edges});
        QRect snapped = r;
        // Integer division rounds to the nearest multiple: (333 + 25) / 50 = 7, and 7 * 50 = 350.
        snapped.setWidth((r.width() + 25) / 50 * 50);
        return snapped;
    });
    QShadowBorder *strip = w.strip(R);
    QSignalSpy ended(w.helper, &QFramelessWindowHelper::sigResizeDragEnded);
    QSignalSpy sizes(strip, &QShadowBorder::sigSizeChanged);

    // Reports the button as held, so that the poll does not take the simulated press for one
    // already released.
    platform::setPrimaryMouseButtonOverride(1);
    // Mapped before the drag, because the strip moves along with the window's right edge and its
    // local coordinates shift with it.
    const QPoint start = strip->mapToGlobal(grabPoint(strip));
    framelesstest::press(strip, grabPoint(strip));
    framelesstest::moveGlobal(strip, start + QPoint(33, 10));
    ASSERT_FALSE(proposals.isEmpty());
    // The hook gets the unsnapped rectangle in global coordinates. The 10 px of vertical movement
    // are dropped, since this strip moves the right edge alone.
    EXPECT_EQ(proposals.last().first, QRect(100, 100, 333, 200));
    EXPECT_EQ(proposals.last().second, Qt::RightEdge);
    EXPECT_EQ(w.widget.geometry(), QRect(100, 100, 350, 200));
    EXPECT_TRUE(strip->isPollActive());
    EXPECT_TRUE(w.helper->isDragging());

    // The release happens over another application: only the poll sees it.
    platform::setPrimaryMouseButtonOverride(0);
    // wait() runs an event loop, which the poll needs in order to notice the released button.
    ASSERT_TRUE(ended.wait(5000));
    platform::setPrimaryMouseButtonOverride(-1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(sizes.count(), 1);
    EXPECT_FALSE(strip->isPressed());
    EXPECT_FALSE(w.helper->isDragging());

    // Not resizable in hook mode: the press is taken and nothing happens.
    w.helper->setResizable(false);
    drag(strip, grabPoint(strip), QPoint(100, 0));
    EXPECT_EQ(w.widget.width(), 350);
}

TEST(QShadowBorder, StripsStayHitTestableWithoutShadow)
{
    Window w;
    auto alphaAt = [](QShadowBorder *strip, const QPoint &p) {
        QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without DrawWindowBackground the image holds just what the strip paints itself. It is
        // cleared first because a new QImage has undefined pixels.
        strip->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return qAlpha(image.pixel(p));
    };
    EXPECT_GT(alphaAt(w.strip(L), QPoint(7, 5)), 40); // window side of the shadow
    EXPECT_LT(alphaAt(w.strip(L), QPoint(0, 5)), 20); // outer side fades out
    w.helper->setShadowEnabled(false);
    // On Windows a fully transparent pixel of a translucent window lets the mouse through, so an
    // alpha of 1 keeps the strip grabbable while practically invisible.
    EXPECT_EQ(alphaAt(w.strip(L), QPoint(0, 5)), 1);
    EXPECT_EQ(alphaAt(w.strip(T), QPoint(3, 0)), 1);
}
