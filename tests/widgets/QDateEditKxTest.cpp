/*
 * Checks how a date field parses text, keeps its bounds, reports changes and places its calendar
 * popup. Typed text becomes the date when it is committed, by commitText or by loss of focus, and
 * unreadable text is replaced by the last good date. The popup tests compare global geometry and
 * so need a window that is really on screen, which a small fixture provides. A choice in the
 * calendar is simulated by emitting the calendar's signal.
 */
#include "widgets/edits/QDateEditKx.h"

#include <QCalendarWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Holds a shown window with one date field as its child, so the field is freed with the window.
// The position is passed in so that a test can bring the field close to a screen edge.
struct Field
{
    QWidget window;
    QDateEditKx *edit;
    explicit Field(const QPoint &at = QPoint(100, 100))
        : edit(new QDateEditKx(&window))
    {
        window.setGeometry(QRect(at, QSize(220, 40)));
        edit->setGeometry(0, 0, 200, 38);
        window.show();
        // EXPECT is used because the ASSERT macros return from the function, in a form a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

TEST(QDateEditKx, InvalidDatesAreRestoredAndFallbacksAccepted)
{
    const QDate start(2024, 1, 15);
    struct Case
    {
        const char *format;
        const char *typed;
        QDate expected;
        bool accepted;
    };
    // February 30 does not exist, so the start date stays. With the slash format a text with
    // dashes is still read, and the field then shows it its own way, as 2024/03/01. Blanks around
    // a date are ignored.
    const Case cases[] = {
        {"yyyy-MM-dd", "2024-02-30", start, false},
        {"yyyy-MM-dd", "2024-03-01", QDate(2024, 3, 1), true},
        {"yyyy/MM/dd", "2024-03-01", QDate(2024, 3, 1), true},
        {"yyyy/MM/dd", " 2024/12/31 ", QDate(2024, 12, 31), true},
        {"yyyy-MM-dd", "", start, false},
        {"yyyy-MM-dd", "明天", start, false},
    };
    for (const Case &c : cases) {
        QDateEditKx edit;
        edit.setDisplayFormat(QString::fromLatin1(c.format));
        edit.setDate(start);
        // Created after setDate, so the signal for the start date is not counted.
        QSignalSpy changed(&edit, &QDateEditKx::dateChanged);
        edit.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.commitText(), c.accepted) << c.typed;
        EXPECT_EQ(edit.date(), c.expected) << c.typed;
        EXPECT_EQ(edit.text(), c.expected.toString(QString::fromLatin1(c.format))) << c.typed;
        EXPECT_EQ(changed.count(), c.expected != start ? 1 : 0) << c.typed;
    }
}

TEST(QDateEditKx, LeavingTheFieldCommits)
{
    Field f;
    f.edit->setDate(QDate(2024, 1, 15));
    f.edit->setFocus();
    // Selecting everything first makes the typed text replace the old date instead of being
    // inserted into it.
    f.edit->selectAll();
    QTest::keyClicks(f.edit, QStringLiteral("2024-02-30"));
    f.edit->clearFocus();
    EXPECT_EQ(f.edit->date(), QDate(2024, 1, 15));
    EXPECT_EQ(f.edit->text(), QStringLiteral("2024-01-15"));
}

TEST(QDateEditKx, BoundsClampAndSignals)
{
    QDateEditKx edit;
    edit.setDate(QDate(2024, 5, 1));
    QSignalSpy changed(&edit, &QDateEditKx::dateChanged);
    QSignalSpy dateTime(&edit, &QDateEditKx::dateTimeChanged);

    edit.setDate(QDate(2024, 5, 1));
    EXPECT_EQ(changed.count(), 0) << "the same date emits nothing";

    // The date lies below the new minimum and is moved up to it, from May 1 to June 1. Both
    // signals report this once, the second with the time at midnight.
    edit.setMinimumDate(QDate(2024, 6, 1));
    EXPECT_EQ(edit.date(), QDate(2024, 6, 1));
    ASSERT_EQ(changed.count(), 1);
    ASSERT_EQ(dateTime.count(), 1);
    EXPECT_EQ(dateTime.first().at(0).toDateTime(), QDateTime(QDate(2024, 6, 1), QTime(0, 0)));

    // A minimum above the maximum pulls the maximum along, so the range never turns upside down.
    edit.setMinimumDate(QDate(10000, 1, 1));
    EXPECT_EQ(edit.maximumDate(), QDate(10000, 1, 1)) << "the maximum is raised";
    edit.setMinimumDate(QDate());
    EXPECT_EQ(edit.minimumDate(), QDate(10000, 1, 1)) << "an invalid minimum is ignored";

    QDateEditKx fresh;
    fresh.setDate(QDate(2000, 1, 1));
    // An invalid date is not ignored as an invalid minimum is: it selects today.
    fresh.setDate(QDate());
    EXPECT_EQ(fresh.date(), QDate::currentDate());
}

TEST(QDateEditKx, PopupOpensAboveNearTheBottomAndStaysOnScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *name;
        QPoint at;
        bool above;
    };
    // At the bottom, a field 38 pixels high that starts 60 above the screen's end leaves about 22
    // below it, too little for a calendar. At the right edge the popup has to shift left to stay
    // on the screen.
    const Case cases[] = {
        {"middle", QPoint(100, 100), false},
        {"bottom", QPoint(100, screen.bottom() - 60), true},
        {"right edge", QPoint(screen.right() - 120, 100), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Field f(c.at);
        f.edit->openPopup();
        ASSERT_NE(f.edit->popup(), nullptr);
        ASSERT_TRUE(f.edit->popup()->isVisible()) << c.name;
        const QRect popup = f.edit->popup()->geometry();
        const QRect field(f.edit->mapToGlobal(QPoint(0, 0)), f.edit->size());
        // Above, the popup must clear the field entirely; below, an overlap of a few pixels is
        // tolerated.
        if (c.above)
            EXPECT_LT(popup.bottom(), field.top()) << c.name;
        else
            EXPECT_GT(popup.top(), field.bottom() - 4) << c.name;
        EXPECT_LE(popup.right(), screen.right()) << c.name;
        EXPECT_GE(popup.left(), screen.left()) << c.name;
        EXPECT_EQ(popup.size(), f.edit->calendar()->size() + QSize(16, 18)) << c.name;
    }
}

TEST(QDateEditKx, CalendarClickAppliesAndEscapeCancels)
{
    Field f;
    f.edit->setDate(QDate(2024, 3, 10));
    f.edit->openPopup();
    QCalendarWidget *calendar = f.edit->calendar();
    ASSERT_NE(calendar, nullptr);
    QSignalSpy changed(f.edit, &QDateEditKx::dateChanged);
    emit calendar->clicked(QDate(2024, 3, 20));
    EXPECT_EQ(f.edit->date(), QDate(2024, 3, 20));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(f.edit->popup()->isVisible());

    f.edit->openPopup();
    ASSERT_TRUE(f.edit->popup()->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the calendar rather than to the popup or the field, so Escape has to work
    // from there.
    QApplication::sendEvent(calendar, &escape);
    EXPECT_FALSE(f.edit->popup()->isVisible());
    EXPECT_EQ(f.edit->date(), QDate(2024, 3, 20));

    f.edit->setCalendarPopup(false);
    f.edit->openPopup();
    // popup() still returns the object from the earlier opening, since closing hides it and does
    // not delete it.
    EXPECT_FALSE(f.edit->popup()->isVisible());
    f.edit->setCalendarPopup(true);
    f.edit->setEnabled(false);
    f.edit->openPopup();
    EXPECT_FALSE(f.edit->popup()->isVisible()) << "a disabled field opens nothing";
}
