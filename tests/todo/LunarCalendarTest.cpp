/*
 * Drives a real QLunarCalendar through clicks, combo picks and direct slot calls, then checks its
 * 42 cells, its signals and its holiday requests. The fixture starts a local holiday server before
 * it builds the calendar, and attaches a request log that notes the years asked for from then on.
 * Tests move the calendar with setSelectedDate(), which refills the grid and may start requests,
 * so each test ends by letting those requests settle before the calendar is destroyed. Tests that
 * care about signals collect them in a single list, which makes the order between different
 * signals visible.
 */
#include "tests/todo/CalendarTestUtil.h"
#include "tests/todo/HolidayServerScope.h"
#include "todo/QLunarCalendar.h"
#include "todo/data/QLunarCalendarInfo.h"
#include "todo/data/QTodoData.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class LunarCalendarTest : public ::testing::Test
{
protected:
    // The server has to run first, because building the calendar already fills a grid and sends
    // requests. The log needs an existing calendar to attach to, so it comes last.
    void SetUp() override
    {
        ASSERT_TRUE(scope.start());
        calendar = std::make_unique<QLunarCalendar>(false);
        log = std::make_unique<RequestLog>(calendar.get());
        calendar->resize(420, 380);
    }

    void TearDown() override
    {
        // The years of today's grid were requested before the log existed.
        QSet<int> years = log->set();
        // A six-week grid around today can reach into the previous or the next year, so both
        // neighbours are counted. In early January, for example, the leading cells belong to last
        // year.
        for (int y = QDate::currentDate().year() - 1; y <= QDate::currentDate().year() + 1; ++y)
            years.insert(y);
        EXPECT_TRUE(settleHolidayRequests(*calendar, years));
        // The log was built on the calendar's pointer, so it goes first, while that pointer is
        // still valid.
        log.reset();
        calendar.reset();
    }

    // Writes each signal as a short text into one list. The bool of sigClicked goes through arg()
    // as a number, so expected texts end in 0 or 1, as in "clicked(2024-02-01,0)".
    void connect(QStringList *events)
    {
        QObject::connect(calendar.get(), &QLunarCalendar::sigClicked, calendar.get(), [events](QDate d, bool has) {
            events->append(QStringLiteral("clicked(%1,%2)").arg(d.toString(Qt::ISODate)).arg(has));
        });
        QObject::connect(calendar.get(), &QLunarCalendar::sigSelectionChanged, calendar.get(),
                         [events] { events->append(QStringLiteral("selection")); });
        QObject::connect(calendar.get(), &QLunarCalendar::sigShowMonthChanged, calendar.get(),
                         [events] { events->append(QStringLiteral("month")); });
    }

    // Returns the position of the selected cell, or -1 when none is selected. It walks the whole
    // grid instead of stopping at the first hit, so that a second selected cell fails the test.
    int selectedIndex() const
    {
        int found = -1;
        for (int i = 0; i < calendar->items().size(); ++i) {
            if (calendar->items().at(i)->isSelected()) {
                EXPECT_EQ(found, -1) << "two selected cells";
                found = i;
            }
        }
        return found;
    }

    HolidayServerScope scope;
    std::unique_ptr<QLunarCalendar> calendar;
    std::unique_ptr<RequestLog> log;
};

} // namespace

TEST_F(LunarCalendarTest, MonthStartingOnASundayGetsAFullLeadingRow)
{
    calendar->setSelectedDate(QDate(2026, 2, 10)); // 1 February 2026 is a Sunday; 28 days
    const auto &items = calendar->items();
    ASSERT_EQ(items.size(), 42);
    EXPECT_EQ(calendar->firstShownDate(), QDate(2026, 1, 25));
    EXPECT_EQ(calendar->lastShownDate(), QDate(2026, 3, 7));
    for (int i = 0; i < 42; ++i) {
        const QDate d = items.at(i)->date();
        EXPECT_EQ(d, QDate(2026, 1, 25).addDays(i));
        QCalendarItem::DayType expected = QCalendarItem::DayType_MonthCurrent;
        // Row 0 holds the seven January days and cells 7 to 34 the 28 days of February, so March
        // begins at cell 35. Columns 0 and 6 are Sunday and Saturday; the weekend type is expected
        // only inside the shown month, which is why the month checks come first.
        if (i < 7)
            expected = QCalendarItem::DayType_MonthPre;
        else if (i >= 35)
            expected = QCalendarItem::DayType_MonthNext;
        else if (i % 7 == 0 || i % 7 == 6)
            expected = QCalendarItem::DayType_WeekEnd;
        EXPECT_EQ(items.at(i)->dayType(), expected) << i;
        EXPECT_EQ(items.at(i)->lunarText(), QLunarCalendarInfo::lunarLabel(d.year(), d.month(), d.day(), false));
    }
    // The loop compares the cells with lunarLabel(), the function the label is expected to come
    // from. This fixed text for 1 February also catches an error in that function.
    EXPECT_EQ(items.at(7)->lunarText(), QStringLiteral("十四"));
    // The 1st sits in cell 7, so day d sits in cell d + 6, and the 10th in cell 16.
    EXPECT_EQ(selectedIndex(), 10 + 6);

    // A 31-day month starting on a Sunday: 7 leading, 4 trailing cells.
    calendar->setSelectedDate(QDate(2026, 3, 1));
    EXPECT_EQ(calendar->firstShownDate(), QDate(2026, 2, 22));
    EXPECT_EQ(selectedIndex(), 7);
    // Seven leading cells and 31 days fill cells 0 to 37, so 31 March is cell 37 and 1 April is
    // cell 38.
    EXPECT_EQ(calendar->items().at(38)->dayType(), QCalendarItem::DayType_MonthNext);
    EXPECT_EQ(calendar->items().at(37)->dayType(), QCalendarItem::DayType_MonthCurrent);

    // A month starting on a Monday: one leading cell.
    calendar->setSelectedDate(QDate(2024, 1, 31));
    EXPECT_EQ(calendar->firstShownDate(), QDate(2023, 12, 31));
    // With a single leading cell, the cell number equals the day of the month.
    EXPECT_EQ(selectedIndex(), 31);
}

TEST_F(LunarCalendarTest, NavigationKeepsTheDayRuleAndTheLimits)
{
    QStringList events;
    connect(&events);
    calendar->setSelectedDate(QDate(2024, 3, 31));
    events.clear();
    QTest::mouseClick(calendar->prevButton(), Qt::LeftButton);
    // The 31st does not carry over to another month; the selection falls back to the 1st. The 15th
    // below is kept. The 30th of December also becomes the 1st, although January has a 30th, so
    // the rule is not a clamp to the month's length.
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 2, 1));
    EXPECT_EQ(events, (QStringList{"clicked(2024-02-01,0)", "selection", "month"}));
    EXPECT_EQ(calendar->monthCombo()->currentText(), QStringLiteral("2月"));

    calendar->setSelectedDate(QDate(2024, 1, 15));
    QTest::mouseClick(calendar->nextButton(), Qt::LeftButton);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 2, 15));

    calendar->setSelectedDate(QDate(2024, 12, 30));
    QTest::mouseClick(calendar->nextButton(), Qt::LeftButton);
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 1, 1));
    EXPECT_EQ(calendar->yearCombo()->currentText(), QStringLiteral("2025年"));

    // The first and last months go no further.
    calendar->setSelectedDate(QDate(1901, 1, 20));
    events.clear();
    QTest::mouseClick(calendar->prevButton(), Qt::LeftButton);
    EXPECT_EQ(calendar->selectedDate(), QDate(1901, 1, 20));
    // A refused step must be silent as well: listeners get no click, selection or month signal for
    // a date that did not change.
    EXPECT_TRUE(events.isEmpty());
    // Its grey December 1900 days lead nowhere either.
    calendar->slotItemClicked(calendar->items().at(0)->date(), calendar->items().at(0)->dayType(), false);
    EXPECT_EQ(calendar->selectedDate(), QDate(1901, 1, 20));
    // A year the picker does not list shows in the empty field.
    EXPECT_EQ(calendar->yearCombo()->currentIndex(), -1);
    EXPECT_EQ(calendar->yearCombo()->placeholderText(), QStringLiteral("1901年"));

    calendar->setSelectedDate(QDate(2099, 12, 31));
    QTest::mouseClick(calendar->nextButton(), Qt::LeftButton);
    EXPECT_EQ(calendar->selectedDate(), QDate(2099, 12, 31));
    // The grid of the last supported month is still complete, with a selected cell and a lunar
    // label for its final day.
    EXPECT_EQ(calendar->items().at(selectedIndex())->lunarText(), QStringLiteral("二十"));
}

TEST_F(LunarCalendarTest, CombosAndToday)
{
    QStringList events;
    connect(&events);
    calendar->setSelectedDate(QDate(2024, 5, 30));
    events.clear();
    calendar->yearCombo()->setCurrentIndex(calendar->yearCombo()->findText(QStringLiteral("2030年")));
    // Changing the year follows the same day rule as the arrow buttons: the 30th becomes the 1st,
    // even though May 2030 has a 30th.
    EXPECT_EQ(calendar->selectedDate(), QDate(2030, 5, 1));
    // The fill sets the combos itself without coming back through their slots.
    EXPECT_EQ(events.count(QStringLiteral("month")), 1);
    // The month combo counts from 0, so index 8 is September.
    calendar->monthCombo()->setCurrentIndex(8);
    EXPECT_EQ(calendar->selectedDate(), QDate(2030, 9, 1));
    EXPECT_EQ(events.count(QStringLiteral("month")), 2);

    QTest::mouseClick(calendar->todayButton(), Qt::LeftButton);
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    EXPECT_EQ(events.count(QStringLiteral("month")), 3);
}

TEST_F(LunarCalendarTest, CellClicks)
{
    QStringList events;
    connect(&events);
    calendar->setSelectedDate(QDate(2024, 3, 12));
    QMap<QString, int> marks;
    // The first two keys name 20 March with different day names after the date. Both must reach
    // the same cell, where marks 1 and 4 combine to 5; 21 March gets 2 and the other cells get 0.
    marks.insert(todoDateText(QDate(2024, 3, 20)), 1);
    marks.insert(QStringLiteral("2024/03/20 Mi."), 4); // written under a German locale
    marks.insert(QStringLiteral("2024/03/21 ?"), 2);   // another day; its name does not matter
    calendar->setMarks(marks);
    QCalendarItem *marked = nullptr;
    for (QCalendarItem *item : calendar->items()) {
        const int expected = item->date() == QDate(2024, 3, 20) ? 5 : item->date() == QDate(2024, 3, 21) ? 2 : 0;
        EXPECT_EQ(item->todoMarks(), expected);
        if (item->date() == QDate(2024, 3, 20))
            marked = item;
    }
    ASSERT_TRUE(marked);

    events.clear();
    QTest::mousePress(marked, Qt::LeftButton);
    // A marked day reports twice: once with false before the selection changes, and once with true
    // afterwards. No "month" appears, because the cell belongs to the shown month.
    EXPECT_EQ(events, (QStringList{"clicked(2024-03-20,0)", "selection", "clicked(2024-03-20,1)"}));

    events.clear();
    // March 2024 starts on a Friday, so the grid begins on 25 February and its last cell, 41 days
    // later, is 6 April.
    QCalendarItem *trailing = calendar->items().last();
    EXPECT_EQ(trailing->date(), QDate(2024, 4, 6));
    QTest::mousePress(trailing, Qt::LeftButton);
    // A grey cell switches the month, so "month" follows the selection. The day carries no marks,
    // so there is no second click signal.
    EXPECT_EQ(events, (QStringList{"clicked(2024-04-06,0)", "selection", "month"}));
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 4, 6));
    // The grid now shows April, where the same date sits in another cell, so the selected cell is
    // looked up again.
    EXPECT_EQ(calendar->items().at(selectedIndex())->date(), QDate(2024, 4, 6));
}

TEST_F(LunarCalendarTest, HolidaysAreRequestedOncePerYearAndAttached)
{
    // The delay keeps both replies outstanding while the next lines refill the grid; with quick
    // replies the in-flight case would not be exercised.
    scope.delayMs = 300;
    calendar->setSelectedDate(QDate(2025, 1, 15)); // the grid starts on 29 December 2024
    EXPECT_EQ(log->years, (QList<int>{2024, 2025}));
    // Refilling while both are in flight asks again for neither.
    calendar->setSelectedDate(QDate(2025, 1, 16));
    calendar->refreshHolidays();
    EXPECT_EQ(log->years, (QList<int>{2024, 2025}));
    EXPECT_TRUE(calendar->holidayGate().isInFlight(2025));

    ASSERT_TRUE(settleHolidayRequests(*calendar, {2024, 2025}));
    // Leaves time for a surplus request to reach the server before its hits are counted. The log
    // shows what the calendar asked for, the hit counts what actually arrived.
    QTest::qWait(50);
    EXPECT_EQ(scope.hitsFor(2024), 1);
    EXPECT_EQ(scope.hitsFor(2025), 1);
    ASSERT_EQ(calendar->cachedHolidays(2025).size(), 14);
    QCalendarItem *eve = nullptr, *workday = nullptr;
    for (QCalendarItem *item : calendar->items()) {
        if (item->date() == QDate(2025, 1, 28))
            eve = item;
        if (item->date() == QDate(2025, 1, 26))
            workday = item;
    }
    ASSERT_TRUE(eve && workday);
    ASSERT_TRUE(eve->holiday());
    EXPECT_TRUE(eve->holiday()->isOffDay);
    EXPECT_EQ(eve->lunarText(), QStringLiteral("除夕"));
    // A holiday record does not always mean a day off. 26 January 2025 is a Sunday that is worked,
    // so it has a record with isOffDay false.
    ASSERT_TRUE(workday->holiday());
    EXPECT_FALSE(workday->holiday()->isOffDay);
    EXPECT_TRUE(calendar->items().at(3)->holiday()); // 1 January 2025, from 2025's file

    // Cached years are never asked for again.
    calendar->setSelectedDate(QDate(2024, 10, 8));
    EXPECT_EQ(log->years, (QList<int>{2024, 2025}));
    for (QCalendarItem *item : calendar->items()) {
        if (item->date() == QDate(2024, 10, 1))
            EXPECT_TRUE(item->holiday() && item->holiday()->isOffDay);
        if (item->date() == QDate(2024, 10, 12))
            EXPECT_TRUE(item->holiday() && !item->holiday()->isOffDay);
    }

    // A second result for a cached year changes nothing (and frees its records).
    const QList<QHolidayData *> before = calendar->cachedHolidays(2024);
    calendar->slotRefreshHolidayResult(
        2024, {new QHolidayData{QStringLiteral("x"), QStringLiteral("2024-10-08"), true}});
    // The lists hold pointers, so this comparison demands the very same records, not just equal
    // contents.
    EXPECT_EQ(calendar->cachedHolidays(2024), before);
}

TEST_F(LunarCalendarTest, FailedYearsBackOff)
{
    qint64 now = 0;
    // The test owns the clock: time stands still until now is raised, so the back-off can be
    // checked without waiting. It is set before the first request so that the failure is timed by
    // it.
    calendar->setHolidayClock([&now] { return now; });
    calendar->setSelectedDate(QDate(2031, 6, 10)); // the server has no 2031
    EXPECT_EQ(log->years, (QList<int>{2031}));
    ASSERT_TRUE(settleHolidayRequests(*calendar, {2031}));
    EXPECT_FALSE(calendar->holidayGate().mayRequest(2031));

    calendar->setSelectedDate(QDate(2031, 7, 10));
    // June and July lie in the same failed year, and the clock has not moved, so the refill must
    // not ask again.
    EXPECT_EQ(log->years, (QList<int>{2031}));
    // Advancing by exactly the first back-off is enough: the year may be requested again at that
    // moment, not only after it.
    now += QHolidayRequestGate::kFirstBackOffMs;
    calendar->setSelectedDate(QDate(2031, 8, 10));
    EXPECT_EQ(log->years, (QList<int>{2031, 2031}));
    ASSERT_TRUE(settleHolidayRequests(*calendar, {2031}));
    EXPECT_EQ(scope.hitsFor(2031), 2);
    // The second failure doubles the wait, counted from the time of that failure. With a first
    // back-off of B, the retries open at B and then at 3B.
    EXPECT_EQ(calendar->holidayGate().retryAt(2031), now + 2 * QHolidayRequestGate::kFirstBackOffMs);
}

TEST_F(LunarCalendarTest, ColoursOfBothLooks)
{
    calendar->setSkinColors(Qt::white, QColor(255, 255, 255, 199), QColor(255, 180, 90), QColor(255, 180, 90, 36),
                            QColor(255, 180, 90, 64), QColor(255, 180, 90, 133));
    EXPECT_EQ(calendar->items().first()->accentColor(), QColor(255, 180, 90));
    // The first label is the Sunday column, whose red is blended with the skin's text colour. The
    // next label uses that text colour unchanged: alpha 199 is c7 in hex, hence #c7ffffff.
    EXPECT_TRUE(calendar->weekLabels().first()->styleSheet().contains(
        blendColor(QColor(196, 92, 74), QColor(255, 255, 255, 199), 0.35).name(QColor::HexArgb)));
    EXPECT_TRUE(calendar->weekLabels().at(1)->styleSheet().contains(QStringLiteral("#c7ffffff")));

    QLunarCalendar popup(true);
    RequestLog popupLog(&popup);
    EXPECT_TRUE(popup.items().first()->popupStyle());
    EXPECT_EQ(popup.items().first()->textColor(), QColor(0x1A, 0x1E, 0x2E));
    EXPECT_EQ(popup.items().first()->accentColor(), QColor(61, 107, 92));
    QSet<int> years{QDate::currentDate().year() - 1, QDate::currentDate().year(), QDate::currentDate().year() + 1};
    // TearDown settles only the fixture's calendar, so this second one has to finish its own
    // requests before it goes out of scope.
    EXPECT_TRUE(settleHolidayRequests(popup, years));
}
