/*
 * Checks that the slider and spin box keep their value inside the range and report only real
 * changes. Slider tests set values directly or press at computed pixels; spin box tests type into
 * its inner line edit, where the value follows the text only while that text is in range. Signal
 * spies count the emissions, so a value that stays the same must stay silent.
 */
#include "widgets/QSliderKx.h"
#include "widgets/QSpinBoxKx.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(SliderTest, ValueIsClampedAndEmittedOnce)
{
    QSliderKx s;
    QSignalSpy spy(&s, &QSliderKx::valueChanged);
    s.setValue(150);
    // 150 was already clamped to 100, so this call changes nothing and emits nothing.
    s.setValue(100);
    EXPECT_EQ(s.value(), 100);
    EXPECT_EQ(spy.count(), 1);
    s.setMaximum(40);
    EXPECT_EQ(s.value(), 40);
    EXPECT_EQ(spy.count(), 2);
}

TEST(SliderTest, LabelShowsThePlaceInTheRange)
{
    struct Case
    {
        int min, max, value;
        const char *label;
    };
    // The label is (value - min) / (max - min): for 100 in 50..200 that is 50 / 150, shown as 33%.
    // A range without length gives 0% instead of a division by zero.
    const Case cases[] = {
        {0, 100, 37, "37%"},   {50, 200, 100, "33%"}, {50, 200, 200, "100%"}, {50, 200, 50, "0%"},
        {-100, 100, 0, "50%"}, {0, 0, 0, "0%"},       {5, 5, 5, "0%"},
    };
    for (const Case &c : cases) {
        QSliderKx s;
        s.setMinimum(c.min);
        s.setMaximum(c.max);
        // Set after the range; against the default maximum of 100 a value of 200 would be cut down
        // first.
        s.setValue(c.value);
        EXPECT_EQ(s.labelText(), QString::fromLatin1(c.label)) << c.min << ".." << c.max << " " << c.value;
    }
}

TEST(SliderTest, ClicksAndDrags)
{
    QSliderKx s;
    s.resize(242, 30);
    EXPECT_EQ(s.trackLength(), 180);
    // The track begins at x = 8 and is 180 long, so 90 further is its middle, value 50.
    QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, QPoint(8 + 90, 15));
    EXPECT_EQ(s.value(), 50);
    EXPECT_EQ(s.handlePosition(), 98);
    QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, QPoint(98, 15));

    QSliderKx narrow;
    // A width of 242 gave a track of 180, so 62 pixels go to other things and 60 leaves no track.
    // The handle stays at 8, and a press yields the minimum.
    narrow.resize(60, 30);
    narrow.setValue(30);
    EXPECT_EQ(narrow.handlePosition(), 8);
    QTest::mousePress(&narrow, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
    EXPECT_EQ(narrow.value(), 0);
}

TEST(SpinBoxTest, RangeRulesAndSteps)
{
    QSpinBoxKx spin;
    QSignalSpy spy(&spin, &QSpinBoxKx::valueChanged);
    // Above the default maximum of 99, so the minimum stops there and takes the value along
    // without a signal.
    spin.setMinimum(200);
    EXPECT_EQ(spin.minimum(), 99);
    EXPECT_EQ(spin.value(), 99);
    EXPECT_EQ(spy.count(), 0);
    spin.setSingleStep(0);
    EXPECT_EQ(spin.singleStep(), 1);

    QTest::keyClick(spin.lineEdit(), Qt::Key_Up); // at the maximum: consumed, unchanged
    EXPECT_EQ(spin.value(), 99);
    EXPECT_FALSE(spin.upButton()->isEnabled());

    spin.setStepperVisible(false);
    EXPECT_EQ(spin.width(), 56);
    EXPECT_TRUE(spin.upButton()->isHidden());
}

TEST(SpinBoxTest, TypingAboveAMinimumWorksAndEmptyTextComesBack)
{
    QSpinBoxKx spin;
    spin.setMinimum(10);
    spin.setValue(20);
    spin.show();
    QApplication::setActiveWindow(&spin);
    QLineEdit *edit = spin.lineEdit();
    edit->setFocus();
    edit->selectAll();
    // The first key leaves "1", below the minimum of 10; it must not be corrected at once, or "15"
    // could not be typed.
    QTest::keyClicks(edit, QStringLiteral("15"));
    EXPECT_EQ(edit->text(), QStringLiteral("15"));
    EXPECT_EQ(spin.value(), 15);

    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("3"));
    EXPECT_EQ(spin.value(), 15); // 3 may still become 30
    // Sent by hand to end the editing without depending on another widget taking the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(spin.value(), 10); // clamped when editing ends

    edit->clear();
    EXPECT_EQ(spin.value(), 10);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(edit->text(), QStringLiteral("10"));

    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_EQ(spin.value(), 10); // letters are refused
}

} // namespace
