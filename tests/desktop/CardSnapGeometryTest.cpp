#include "desktop/CardSnapGeometry.h"

#include <gtest/gtest.h>

namespace {

const QRect kWork(0, 0, 1920, 1040);
const int kA = 1;
const int kB = 2;

SnapTargetId id(const int &which)
{
    return &which;
}

// A window whose inner rectangle is `inner`.
QRect window(const QRect &inner)
{
    return inner.adjusted(-8, -8, 8, 8);
}

} // namespace

TEST(CardSnapGeometry, AlignsStartEdgesWithStickyThresholds)
{
    const QVector<SnapTarget> targets = {{id(kA), QRect(400, 100, 256, 300)}};
    struct Case
    {
        int offset;
        bool sticky;
        int dx;
    };
    const Case cases[] = {
        {8, false, -8}, {-8, false, 8},  {9, false, 0}, {3, false, -3},
        {9, true, -9},  {14, true, -14}, {15, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset);
        SnapResult previous;
        if (c.sticky) {
            previous.xTarget = id(kA);
            previous.xKind = SnapAlignStart;
        }
        // Far below the target, so that only the left edges can align.
        const QRect p = window(QRect(400 + c.offset, 600, 256, 300));
        const SnapResult r = snapMoveRect(kWork, p, targets, previous);
        EXPECT_EQ(r.dx, c.dx) << c.offset << " sticky " << c.sticky;
        if (c.dx != 0) {
            EXPECT_EQ(r.xKind, SnapAlignStart);
            EXPECT_EQ(r.xTarget, id(kA));
            // A vertical guide along both cards' left edges.
            EXPECT_EQ(r.guides[0], QRect(QPoint(400, 100), QPoint(400, 899)));
            EXPECT_FALSE(r.guides[2].isValid());
        } else {
            EXPECT_FALSE(r.snaps());
        }
    }
}

TEST(CardSnapGeometry, PlacesBesideWithSixFreePixelsOnlyWhenTheyOverlap)
{
    const QRect a(400, 100, 256, 300); // inner right edge 655
    const QVector<SnapTarget> targets = {{id(kA), a}};
    // Just right of A, 10 px away, overlapping it vertically by 200 px.
    const SnapResult r = snapMoveRect(kWork, window(QRect(a.right() + 11, 300, 256, 300)), targets, SnapResult());
    ASSERT_EQ(r.xKind, SnapAfter);
    const int left = a.right() + 11 + r.dx;
    EXPECT_EQ(left - a.right() - 1, 6);
    EXPECT_EQ(r.guides[0], QRect(QPoint(a.right() + 1, 100), QPoint(a.right() + 1, 599)));
    EXPECT_EQ(r.guides[2], QRect(QPoint(a.right() - 1, a.top()), QPoint(a.right(), a.bottom())));

    // Overlapping by 23 px only: no side-by-side snap.
    const SnapResult far =
        snapMoveRect(kWork, window(QRect(a.right() + 11, a.bottom() - 22, 256, 300)), targets, SnapResult());
    EXPECT_NE(far.xKind, SnapAfter);
    // By 24 px: it snaps.
    const SnapResult near =
        snapMoveRect(kWork, window(QRect(a.right() + 11, a.bottom() - 23, 256, 300)), targets, SnapResult());
    EXPECT_EQ(near.xKind, SnapAfter);
}

TEST(CardSnapGeometry, NeverCoversAnotherCardMoreThanBefore)
{
    const QRect a(400, 100, 256, 300);
    const QVector<SnapTarget> targets = {{id(kA), a}};
    // Overlapping A's bottom by 20 rows: aligning the left edges would
    // cover more of A, so it does not snap.
    EXPECT_FALSE(snapMoveRect(kWork, window(QRect(405, 380, 256, 300)), targets, SnapResult()).snaps());
    // Clear of A, the same offset snaps.
    const SnapResult r = snapMoveRect(kWork, window(QRect(405, 420, 256, 300)), targets, SnapResult());
    EXPECT_EQ(r.xKind, SnapAlignStart);
    EXPECT_EQ(r.dx, -5);
}

TEST(CardSnapGeometry, FlushWithTheWorkAreaEdgeDoesNotSnapAlongIt)
{
    const QVector<SnapTarget> targets = {{id(kA), QRect(4, 100, 256, 300)}};
    // Window flush with the work area's left edge: its inner left is 8,
    // 4 px from A's, but it stays.
    const QRect p(0, 600, 272, 316);
    const SnapResult r = snapMoveRect(kWork, p, targets, SnapResult());
    EXPECT_EQ(r.xKind, SnapNone);
    EXPECT_EQ(r.dx, 0);
    // Outside the work area or too small: nothing at all.
    EXPECT_FALSE(snapMoveRect(kWork, QRect(-10, 600, 272, 316), targets, SnapResult()).snaps());
    EXPECT_FALSE(snapMoveRect(kWork, QRect(20, 600, 16, 16), targets, SnapResult()).snaps());
}

TEST(CardSnapGeometry, PrefersBothAxesOnOneTarget)
{
    const QRect a(400, 100, 256, 300);
    const QRect b(900, 104, 256, 300);
    const QVector<SnapTarget> targets = {{id(kA), a}, {id(kB), b}};
    // Below A: its left edge 3 px from A's, its top 5 px under B's... the
    // pair that snaps on both axes wins over a single axis.
    const QRect inner(a.left() + 3, a.bottom() + 7 + 2, 256, 300);
    const SnapResult r = snapMoveRect(kWork, window(inner), targets, SnapResult());
    EXPECT_EQ(r.xKind, SnapAlignStart);
    EXPECT_EQ(r.xTarget, id(kA));
    EXPECT_EQ(r.yKind, SnapAfter);
    EXPECT_EQ(r.yTarget, id(kA));
    EXPECT_EQ(r.dx, -3);
    EXPECT_EQ(r.dy, -2);
    EXPECT_TRUE(r.guides[1].isValid());
    EXPECT_TRUE(r.guides[3].isValid());
}

TEST(CardSnapGeometry, ResizingAlignsTheMovingEdge)
{
    const QRect a(400, 100, 256, 300);
    const QVector<SnapTarget> targets = {{id(kA), a}};
    // The right edge of a card below A, 6 px short of A's right edge.
    const QRect inner(400, 500, 250, 300);
    const QSize min(200, 200), max(4000, 4000);
    SnapResult r = snapResizeRect(window(inner), kWork, 4, min, max, targets, SnapResult());
    EXPECT_EQ(r.xKind, SnapAlignEnd);
    EXPECT_EQ(r.dx, 6);
    EXPECT_EQ(r.guides[0].left(), a.right());
    // Its bottom edge is not moving: no y snap even though it could align.
    EXPECT_EQ(r.yKind, SnapNone);
    // A snap that would make the card smaller than its minimum is refused.
    const QRect small(400, 500, 264, 300);
    r = snapResizeRect(window(small), kWork, 4, QSize(282, 316), max, {{id(kA), QRect(400, 100, 260, 300)}},
                       SnapResult());
    EXPECT_FALSE(r.snaps());
    // The left edge aligns the start edges.
    r = snapResizeRect(window(QRect(405, 500, 250, 300)), kWork, 2, min, max, targets, SnapResult());
    EXPECT_EQ(r.xKind, SnapAlignStart);
    EXPECT_EQ(r.dx, -5);
    // No moving edge on an axis, or a moving edge on the work area's edge.
    EXPECT_FALSE(snapResizeRect(window(inner), kWork, 0, min, max, targets, SnapResult()).snaps());
    EXPECT_FALSE(snapResizeRect(QRect(0, 500, 300, 316), kWork, 2, min, max, {{id(kA), QRect(4, 100, 256, 300)}},
                                SnapResult())
                     .snaps());
}

// A snap never puts the card's far edge onto or past the work area's edge:
// one pixel inside is the last place it may go.
TEST(CardSnapGeometry, ASnapNeverPutsAnEdgeOntoOrPastTheWorkAreaEdge)
{
    struct Case
    {
        const char *name;
        QRect target;    // inner rectangle of the card snapped to
        QRect cardInner; // the moved card, 4 px off the aligned position
        int windowEdge;  // where the window's edge would land
        bool snaps;
    };
    // The window edge is 8 px outside the inner edge.
    const Case cases[] = {
        {"right edge 1 px inside", QRect(1811, 100, 100, 300), QRect(1811 - 200 - 4, 600, 300, 300), 1918, true},
        {"right edge onto the work area's", QRect(1812, 100, 100, 300), QRect(1812 - 200 - 4, 600, 300, 300), 1919,
         false},
        {"right edge past it", QRect(1813, 100, 100, 300), QRect(1813 - 200 - 4, 600, 300, 300), 1920, false},
        {"left edge 1 px inside", QRect(9, 100, 100, 300), QRect(9 + 4, 600, 300, 300), 1, true},
        {"left edge onto the work area's", QRect(8, 100, 100, 300), QRect(8 + 4, 600, 300, 300), 0, false},
        {"left edge past it", QRect(7, 100, 100, 300), QRect(7 + 4, 600, 300, 300), -1, false},
        {"bottom edge 1 px inside", QRect(100, 931, 200, 100), QRect(600, 731 - 4, 200, 300), 1038, true},
        {"bottom edge onto the work area's", QRect(100, 932, 200, 100), QRect(600, 732 - 4, 200, 300), 1039,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<SnapTarget> targets = {{id(kA), c.target}};
        const QRect p = window(c.cardInner);
        const SnapResult r = snapMoveRect(kWork, p, targets, SnapResult());
        EXPECT_EQ(r.snaps(), c.snaps);
        const QRect moved = p.translated(r.dx, r.dy);
        EXPECT_GT(moved.left(), kWork.left());
        EXPECT_LT(moved.right(), kWork.right());
        EXPECT_LT(moved.bottom(), kWork.bottom());
        if (c.snaps) {
            const bool horizontal = c.target.top() == 100;
            const int edge = horizontal ? (c.windowEdge > 960 ? moved.right() : moved.left()) : moved.bottom();
            EXPECT_EQ(edge, c.windowEdge);
        }
    }
}
