// The calendar page of the to-do card: the priority marks of the shown days,
// the footer texts and colours, and the preview of a day's to-dos.

#include "cards/skins/QSkinManager.h"
#include "tests/todo/CalendarTestUtil.h"
#include "tests/todo/HolidayServerScope.h"
#include "tests/todo/TodoViewsTestUtil.h"
#include "todo/QCalendarItem.h"
#include "todo/QLunarCalendar.h"
#include "todo/QPopupTodoPreview.h"
#include "todo/QTodoPreviewModel.h"
#include "todo/views/QTodoCalendarPanel.h"
#include "todo/views/TodoSkinColors.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using todoviews::makeTodo;

// Each mark is a set of bits, one for each priority: 0 gives 1, 1 gives 2 and 2 gives 4, joined
// with OR for the to-dos of one day. The map is keyed by the day's text, the same text a to-do
// stores as its date.
TEST(TodoCalendarMarks, PrioritiesOfTheDaysInsideTheGrid)
{
    // From 28 April to 8 June is 42 days, six full weeks. Both ends are shut out of the marks, so
    // 7 June is the last day that can carry one.
    const QDate first(2024, 4, 28);
    const QDate last(2024, 6, 8);
    todoviews::OwnedTodoSource source;
    struct Case
    {
        QDate date;
        int priority;
        bool done;
        bool deleted;
    } cases[] = {
        {QDate(2024, 5, 6), 0, false, false},
        {QDate(2024, 5, 6), 2, false, false},   // the same day: 1 | 4
        {QDate(2024, 5, 7), 1, true, false},    // done ones mark
        {QDate(2024, 5, 8), 0, false, true},    // deleted ones do not
        {QDate(2024, 5, 9), 7, false, false},   // above 2 counts as low
        {QDate(2024, 5, 10), -3, false, false}, // below 0 counts as high
        {first, 0, false, false},               // the grid's own ends are outside
        {last, 0, false, false},
        {QDate(2024, 6, 7), 1, false, false},
    };
    // Gives each case an id of its own, "0" to "8".
    int n = 0;
    for (const Case &c : cases)
        source.add(makeTodo(QString::number(n++), QStringLiteral("x"), c.date, c.priority, c.done, c.deleted));
    // makeTodo takes a QDate, so a text that is no date has to be written into the stored record
    // afterwards. Such a to-do must add no entry to the map.
    source.add(makeTodo(QStringLiteral("bad"), QStringLiteral("x"), QDate()))->date = QStringLiteral("soon");

    const QMap<QString, int> marks = QTodoCalendarPanel::computeMarks(source.todos, first, last);
    // The whole map is compared, so a key with the value 0 for 8 May, where the only to-do is
    // deleted, would fail as well. 9 May has 4 because 7 is taken as 2, and 10 May has 1 because
    // -3 is taken as 0.
    const QMap<QString, int> expected{
        {todoDateText(QDate(2024, 5, 6)), 5}, {todoDateText(QDate(2024, 5, 7)), 2},
        {todoDateText(QDate(2024, 5, 9)), 4}, {todoDateText(QDate(2024, 5, 10)), 1},
        {todoDateText(QDate(2024, 6, 7)), 2},
    };
    EXPECT_EQ(marks, expected);
}

TEST(TodoCalendarMarks, LunarText)
{
    // For a day in 1923 the text begins at 年, with no year name in front of it.
    const QString before = QTodoCalendarPanel::lunarText(QDate(1923, 6, 1));
    EXPECT_TRUE(before.startsWith(QStringLiteral("年"))) << before.toStdString();
    // 6 May 2024 lies after the lunar new year of 10 February 2024, so the year is already the
    // dragon year.
    const QString dragon = QTodoCalendarPanel::lunarText(QDate(2024, 5, 6));
    EXPECT_TRUE(dragon.startsWith(QStringLiteral("甲辰 · 龙年 · "))) << dragon.toStdString();
    // The lunar day loses its inner spaces (the month and the day are one word).
    const QString day = dragon.section(QStringLiteral(" · "), -1);
    // The separator has spaces of its own, so the last part is cut out before it is searched for
    // one. The first check keeps an empty part from passing the second.
    EXPECT_FALSE(day.isEmpty());
    EXPECT_FALSE(day.contains(QLatin1Char(' ')));
}

namespace {

// A panel over four to-dos: two that count for today, a deleted one of today and one of tomorrow.
// The tests call the panel's slots directly and change the records through source.
class PanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The holiday server has to run before the panel is built, because its calendar asks for
        // holidays. If it does not start, SetUp ends here and panel stays null.
        ASSERT_TRUE(scope.start());
        const QDate today = QDate::currentDate();
        // Priorities 0 and 2 give today the mark 1 | 4 = 5. The deleted t3 would add 2 and t4
        // belongs to another day, so a filter that fails shows up in the mark or in the count.
        source.add(makeTodo("t1", QStringLiteral("晨跑"), today, 0));
        source.add(makeTodo("t2", QStringLiteral("买菜"), today, 2, true));
        source.add(makeTodo("t3", QStringLiteral("旧的"), today, 1, false, true));
        source.add(makeTodo("t4", QStringLiteral("明天"), today.addDays(1), 1));
        panel = std::make_unique<QTodoCalendarPanel>(0, nullptr, &source);
        panel->resize(460, 480);
    }
    void TearDown() override
    {
        // Null when SetUp stopped early; there are no requests to settle then.
        if (panel) {
            // The shown days can lie in two years, and a test may have moved the calendar far from
            // today, so the current year is added by hand. The set drops repeated years.
            const QSet<int> years{panel->calendar()->firstShownDate().year(),
                                  panel->calendar()->lastShownDate().year(), QDate::currentDate().year()};
            EXPECT_TRUE(settleHolidayRequests(*panel->calendar(), years));
        }
        // The panel was given a bare pointer to source, so it goes while source and the server
        // still exist.
        panel.reset();
    }

    HolidayServerScope scope;
    todoviews::OwnedTodoSource source;
    std::unique_ptr<QTodoCalendarPanel> panel;
};

} // namespace

TEST_F(PanelFixture, PageLayoutAndFooterTexts)
{
    EXPECT_EQ(panel->objectName(), QStringLiteral("OBJ_CALENDAR"));
    EXPECT_EQ(panel->footer()->objectName(), QStringLiteral("OBJ_CAL_FOOT"));
    EXPECT_EQ(panel->footer()->height(), 34);
    // Today's to-dos that are not deleted, done ones included.
    EXPECT_EQ(panel->todayLabel()->text(), QStringLiteral("今日 · 2 项待办"));
    EXPECT_EQ(panel->lunarLabel()->text(), QTodoCalendarPanel::lunarText(panel->calendar()->selectedDate()));

    const QString today = todoDateText(QDate::currentDate());
    // t1 has priority 0 and gives 1; t2 has priority 2 and gives 4 although it is done.
    EXPECT_EQ(panel->marks().value(today), 1 | 4);

    // The marks follow the to-dos when the card says they changed.
    source.todos[0]->deleted = true;
    // The flag was set straight on the record, so this slot is what brings the panel up to date.
    // The mark 5 loses the bit 1 of t1 and leaves 4, and the count goes from 2 to 1.
    panel->slotCalendarMonthChanged();
    EXPECT_EQ(panel->marks().value(today), 4);
    EXPECT_EQ(panel->todayLabel()->text(), QStringLiteral("今日 · 1 项待办"));

    panel->calendar()->setSelectedDate(QDate(1923, 6, 1));
    // Called by hand, so the check does not depend on the calendar's signal reaching the panel.
    panel->slotCalendarSelectionChanged();
    EXPECT_TRUE(panel->lunarLabel()->text().startsWith(QStringLiteral("年")));
}

TEST_F(PanelFixture, FooterColoursFollowTheSkin)
{
    // The loop keeps the last skin whose text is not white. Skin 0 gives white text, as the end of
    // this test checks, so a skin with white text could not show that a colour changed. A value
    // still 0 means that none was found.
    int skin = 0;
    for (int id : QSkinManager::skinIds())
        if (QSkinManager::cardPaletteForSkin(id).color(CardPalette::Text) != QColor(Qt::white))
            skin = id;
    ASSERT_NE(skin, 0);
    panel->setSkin(skin);
    QColor text = QSkinManager::cardPaletteForSkin(skin).color(CardPalette::Text);
    QColor fill = text;
    // The fill and the border are the text colour made nearly transparent. With a text colour of
    // #ff333333 the alpha 18 gives #12333333, and 26 gives #1a333333.
    fill.setAlpha(18);
    QColor border = text;
    border.setAlpha(26);
    // Compared as text, so the order and the spacing of the sheet count too.
    EXPECT_EQ(panel->footer()->styleSheet(),
              QStringLiteral("QWidget#OBJ_CAL_FOOT{background-color:%1;border:1px solid %2;border-radius:8px;}")
                  .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    const QString label =
        QStringLiteral("background:transparent;font-size:12px;font-weight:500;color:%1;")
            .arg(QSkinManager::cardPaletteForSkin(skin).color(CardPalette::TextSecondary).name(QColor::HexArgb));
    EXPECT_EQ(panel->lunarLabel()->styleSheet(), label);
    EXPECT_EQ(panel->todayLabel()->styleSheet(), label);

    // The month follows the skin too: its text and the skin's accent run.
    const QCalendarItem *cell = panel->calendar()->items().first();
    EXPECT_EQ(cell->textColor(), text);
    EXPECT_EQ(cell->accentColor(), todoSkinPresetColor(skin, 1));
    // Going back to skin 0 must reach the cells as well. The first cell is fetched again, not
    // taken from the pointer above.
    panel->setSkin(0);
    EXPECT_EQ(panel->calendar()->items().first()->textColor(), QColor(Qt::white));
}

TEST_F(PanelFixture, ADayWithToDosOpensItsPreview)
{
    // The fixture fills only today and tomorrow, so three days ahead there is nothing to preview.
    panel->slotCalendarDateClicked(QDate::currentDate().addDays(3), false);
    EXPECT_EQ(panel->preview(), nullptr);

    panel->slotCalendarDateClicked(QDate::currentDate(), true);
    QPopupTodoPreview *preview = panel->preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->model()->rowCount(), 2) << "the deleted one is left out";
    // The popup is as high as its rows plus a fixed frame, here with two rows.
    EXPECT_EQ(preview->height(), 2 * QPopupTodoPreview::kRowHeight + QPopupTodoPreview::kChromeHeight);
    EXPECT_TRUE(preview->isVisible());
    preview->close();
    // Closing the popup only schedules its deletion. Delivering the deferred deletes by hand ends
    // it without an event loop, and the panel must then report no preview.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel->preview(), nullptr);
}
