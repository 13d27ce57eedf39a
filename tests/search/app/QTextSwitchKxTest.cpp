/*
 * Drives the text switch as a real widget and checks its size and hit testing, how it bounds and
 * reports its index and options, and which input selects a segment. Segment numbers become widget
 * points through the switch's own layout, so clicks and hit tests follow its font instead of fixed
 * pixels. Signal spies count the changes, so a call that should have no effect must leave its
 * count alone.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "search/app/QTextSwitchKx.h"

namespace {

// Segment rectangles are relative to the layout's own corner, so half of the spare width and
// height is added to reach widget coordinates. The index is not checked and must name an existing
// segment.
QPoint segmentCentre(const QTextSwitchKx &sw, int index)
{
    const QTextSwitchKx::SegmentLayout layout = sw.segmentLayout(sw.switchFont());
    const QPointF origin((sw.width() - layout.size.width()) / 2.0, (sw.height() - layout.size.height()) / 2.0);
    return (layout.segments[index].center() + origin).toPoint();
}

} // namespace

TEST(QTextSwitchKx, SizeAndSegments)
{
    QTextSwitchKx sw;
    const QFontMetrics metrics(sw.switchFont());
    EXPECT_EQ(sw.options(), (QStringList{QStringLiteral("精简"), QStringLiteral("详细")}));
    EXPECT_EQ(sw.sizeHint(), QSize(metrics.horizontalAdvance(QStringLiteral("精简"))
                                       + metrics.horizontalAdvance(QStringLiteral("详细")) + 52,
                                   metrics.height() + 16));
    sw.resize(sw.sizeHint() + QSize(40, 20)); // centred in a larger widget
    EXPECT_EQ(sw.segmentAt(segmentCentre(sw, 1)), 1);
    EXPECT_EQ(sw.segmentAt(QPoint(2, 2)), -1);
    sw.setOptions({});
    EXPECT_EQ(sw.sizeHint(), QSize(52, metrics.height() + 16));
    EXPECT_EQ(sw.segmentAt(QPoint(10, 10)), -1);
}

TEST(QTextSwitchKx, IndexAndOptions)
{
    QTextSwitchKx sw;
    QSignalSpy current(&sw, &QTextSwitchKx::currentIndexChanged);
    QSignalSpy options(&sw, &QTextSwitchKx::optionsChanged);
    // 5 lies past the last of two options and becomes 1; asking again changes nothing, so the spy
    // stays at one signal.
    sw.setCurrentIndex(5);
    EXPECT_EQ(sw.currentIndex(), 1);
    sw.setCurrentIndex(5);
    EXPECT_EQ(current.count(), 1);
    sw.setCurrentIndex(-3);
    EXPECT_EQ(sw.currentIndex(), 0);
    sw.setCurrentIndex(1);
    current.clear();

    // Index 1 no longer exists in a list of one, so the switch falls back to 0 and reports it. An
    // equal list set again is not a change.
    sw.setOptions({QStringLiteral("列表")});
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.first().first().toInt(), 0);
    EXPECT_EQ(options.count(), 1);
    sw.setOptions({QStringLiteral("列表")});
    EXPECT_EQ(options.count(), 1);
}

TEST(QTextSwitchKx, ClicksSelectAtOnce)
{
    QTextSwitchKx sw;
    sw.resize(sw.sizeHint());
    sw.show();
    QSignalSpy current(&sw, &QTextSwitchKx::currentIndexChanged);
    QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, segmentCentre(sw, 0));
    EXPECT_TRUE(current.isEmpty()); // the current segment
    QTest::mouseClick(&sw, Qt::RightButton, Qt::NoModifier, segmentCentre(sw, 1));
    QTest::keyClick(&sw, Qt::Key_Space);
    QTest::keyClick(&sw, Qt::Key_Return);
    EXPECT_TRUE(current.isEmpty());
    QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, segmentCentre(sw, 1));
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(sw.currentIndex(), 1);

    sw.setEnabled(false);
    QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, segmentCentre(sw, 0));
    QTest::mouseMove(&sw, segmentCentre(sw, 0));
    EXPECT_EQ(sw.currentIndex(), 1);
    EXPECT_EQ(sw.hoverIndex(), -1); // hover does not follow the mouse while disabled
}
