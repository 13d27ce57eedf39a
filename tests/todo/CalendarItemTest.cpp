/*
 * Checks the calendar day cell through its colour and geometry getters and through the pixels it
 * paints. A test builds a Cell of 56 by 56 pixels, may then give it a holiday record, marks, a
 * selection or new text, and compares getters or sampled pixels with expected values. Positions
 * are derived here from the cell size, and blend weights are repeated as numbers, so changing
 * either in the cell means changing them here too. The last test reads what a mouse press reports
 * through a signal spy.
 */
#include "todo/QCalendarItem.h"
#include "todo/data/QHolidayData.h"
#include "todo/data/QLunarCalendarInfo.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage render(QCalendarItem &item)
{
    QImage image(item.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the fill gives translucent parts of the cell a known
    // backdrop.
    image.fill(Qt::black);
    item.render(&image);
    return image;
}

// Badge pixels sit next to antialiased glyph edges: close enough is the colour.
bool near(const QColor &a, const QColor &b)
{
    // The limit holds per channel and alpha is ignored: a red of 200 matches 208 but not 209.
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
           && std::abs(a.blue() - b.blue()) <= 8;
}

QColor withAlpha(QColor c, int a)
{
    // The parameter is a copy, so the caller's colour keeps its own alpha.
    c.setAlpha(a);
    return c;
}

// A cell of a fixed size on a fixed day that is not today.
struct Cell
{
    QCalendarItem item;
    Cell(const QDate &date, QCalendarItem::DayType type, bool popup = false)
    {
        item.setPopupStyle(popup);
        item.resize(56, 56);
        item.setDate(date);
        item.setDayType(type);
        // The label is looked up for the real date without the month prefix, so the date a test
        // picks also decides its text colour: 2024-03-05 gives 惊蛰.
        item.setLunarText(QLunarCalendarInfo::lunarLabel(date.year(), date.month(), date.day(), false));
    }
};

} // namespace

TEST(CalendarItem, OtherMonthSundayUsesOtherMonthColours)
{
    Cell cell(QDate(2024, 3, 3), QCalendarItem::DayType_MonthNext); // a Sunday of the next month
    EXPECT_EQ(cell.item.numberColor(), withAlpha(Qt::white, 100));
    EXPECT_EQ(cell.item.lunarTextColor(), withAlpha(Qt::white, 90));

    // The same Sunday typed as a weekend takes a blend instead, so the day type and not the
    // weekday picks the colours. The weight is the share of the second colour: 0.35 keeps 65
    // percent of the first.
    Cell weekend(QDate(2024, 3, 3), QCalendarItem::DayType_WeekEnd);
    EXPECT_EQ(weekend.item.numberColor(), blendColor(QColor(196, 92, 74), weekend.item.mutedTextColor(), 0.35));
}

TEST(CalendarItem, HolidayLooks)
{
    // The false flag marks a working day. The number keeps its weekend colour, while fill and
    // badge take the working-day colour.
    QHolidayData work{QStringLiteral("春节"), QStringLiteral("2024-02-04"), false};
    Cell weekend(QDate(2024, 2, 4), QCalendarItem::DayType_WeekEnd);
    weekend.item.setHoliday(&work);
    EXPECT_EQ(weekend.item.numberColor(), blendColor(QColor(196, 92, 74), weekend.item.mutedTextColor(), 0.35));
    EXPECT_EQ(weekend.item.fillColor(), withAlpha(QCalendarItem::kWorkingDayColor, 20));
    EXPECT_EQ(weekend.item.frameColor().alpha(), 0);
    QImage image = render(weekend.item);
    // The sample lies one pixel inside the badge's left edge, to hit its fill and not the glyph.
    // QColor built from a pixel value drops the alpha.
    EXPECT_EQ(QColor(image.pixel(weekend.item.badgeRect().topLeft() + QPoint(1, 6))),
              QCalendarItem::kWorkingDayColor);

    // A day off of the previous month: badge at full opacity, other-month number.
    QHolidayData off{QStringLiteral("元旦"), QStringLiteral("2024-01-01"), true};
    Cell pre(QDate(2024, 1, 1), QCalendarItem::DayType_MonthPre);
    pre.item.setHoliday(&off);
    EXPECT_EQ(pre.item.numberColor(), withAlpha(Qt::white, 100));
    image = render(pre.item);
    EXPECT_EQ(QColor(image.pixel(pre.item.badgeRect().topLeft() + QPoint(1, 6))), QCalendarItem::kRestDayColor);

    // A day off of the shown month: the number leans to the rest-day red.
    Cell shown(QDate(2024, 10, 2), QCalendarItem::DayType_MonthCurrent);
    // The record is dated 1 January but set on 2 October: the cell shows the record it is handed
    // and does not match dates.
    shown.item.setHoliday(&off);
    EXPECT_EQ(shown.item.numberColor(), blendColor(QCalendarItem::kRestDayColor, Qt::white, 0.45));
    EXPECT_EQ(shown.item.fillColor(), withAlpha(QCalendarItem::kRestDayColor, 20));
    // Selection wins over the holiday tint of the number.
    shown.item.setSelected(true);
    EXPECT_EQ(shown.item.numberColor(), QColor(Qt::white));
}

TEST(CalendarItem, PriorityDots)
{
    Cell cell(QDate(2024, 3, 12), QCalendarItem::DayType_MonthCurrent);
    // Taken before marks are set, as they shrink the text area: 56 / 2 - 8 = 20 with dots, so 26
    // without.
    const int fullHeight = cell.item.lunarTextRect().height();
    cell.item.setTodoMarks(QCalendarItem::MarkHigh | QCalendarItem::MarkMiddle | QCalendarItem::MarkLow);
    EXPECT_EQ(cell.item.lunarTextRect().height(), fullHeight - 6);
    EXPECT_EQ(cell.item.lunarTextRect().height(), 56 / 2 - 8);
    const QList<QRect> dots = cell.item.dotRects();
    ASSERT_EQ(dots.size(), 3);
    // QRect::right() is the last pixel inside, hence the + 1. The width is 8 * 3 - 3 = 21.
    EXPECT_EQ(dots.last().right() - dots.first().left() + 1, 8 * 3 - 3);
    EXPECT_EQ(dots.first().top(), 56 - 9);
    const QImage image = render(cell.item);
    EXPECT_EQ(QColor(image.pixel(dots.at(0).center())), QCalendarItem::kHighDotColor);
    EXPECT_EQ(QColor(image.pixel(dots.at(1).center())), QCalendarItem::kMiddleDotColor);
    EXPECT_EQ(QColor(image.pixel(dots.at(2).center())), QCalendarItem::kLowDotColor);

    cell.item.setTodoMarks(QCalendarItem::MarkLow);
    // An unset mark reserves no slot, so the low dot is now the first entry.
    ASSERT_EQ(cell.item.dotRects().size(), 1);
    EXPECT_EQ(QColor(render(cell.item).pixel(cell.item.dotRects().first().center())), QCalendarItem::kLowDotColor);

    // Popup style draws neither lunar text nor dots, but badges.
    Cell popup(QDate(2024, 3, 12), QCalendarItem::DayType_MonthCurrent, true);
    popup.item.setTodoMarks(QCalendarItem::MarkHigh);
    QHolidayData off{QStringLiteral("x"), QStringLiteral("2024-03-12"), true};
    popup.item.setHoliday(&off);
    const QImage popupImage = render(popup.item);
    // dotRects() still returns a rectangle in popup style, which tells the test where a dot would
    // have been painted.
    const QRect dot = popup.item.dotRects().first();
    EXPECT_NE(QColor(popupImage.pixel(dot.center())), QCalendarItem::kHighDotColor);
    EXPECT_EQ(popup.item.badgeRect().width(), 12);
    EXPECT_TRUE(near(QColor(popupImage.pixel(popup.item.badgeRect().topLeft() + QPoint(1, 6))),
                     QCalendarItem::kRestDayColor));
}

TEST(CalendarItem, LunarTextSizeAndColour)
{
    Cell cell(QDate(2024, 3, 5), QCalendarItem::DayType_MonthCurrent); // 惊蛰
    EXPECT_EQ(cell.item.lunarTextColor(), QColor(196, 92, 74));
    cell.item.setLunarText(QStringLiteral("初七"));
    EXPECT_EQ(cell.item.lunarTextColor(), cell.item.mutedTextColor());
    cell.item.resize(100, 100);
    // Qt holds back the resize event of a hidden widget, so the getter has to work from the
    // current geometry, not from a value stored in an event handler.
    EXPECT_EQ(cell.item.lunarTextPixelSize(), 20);
    cell.item.resize(40, 40);
    cell.item.setLunarText(QStringLiteral("消费者权益日"));
    EXPECT_EQ(cell.item.lunarTextPixelSize(), 9);
}

TEST(CalendarItem, PressReportsDateTypeAndTodos)
{
    Cell cell(QDate(2024, 3, 12), QCalendarItem::DayType_MonthCurrent);
    QSignalSpy spy(&cell.item, &QCalendarItem::sigClicked);
    QTest::mousePress(&cell.item, Qt::RightButton);
    // Set between the two presses so that the third signal argument differs: false for the first,
    // true for the second. The right button reports just as the left one does.
    cell.item.setTodoMarks(QCalendarItem::MarkMiddle);
    QTest::mousePress(&cell.item, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toDate(), QDate(2024, 3, 12));
    EXPECT_FALSE(spy.at(0).at(2).toBool());
    EXPECT_TRUE(spy.at(1).at(2).toBool());
    EXPECT_EQ(spy.at(1).at(1).value<QCalendarItem::DayType>(), QCalendarItem::DayType_MonthCurrent);
}
