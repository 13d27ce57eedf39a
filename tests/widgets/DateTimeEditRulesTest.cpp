/*
 * Checks the date and time rules of dtedit as plain value comparisons, with no widget or event
 * loop involved. Each test calls free functions and compares what they return. The section index
 * ties several of them together: timeSectionAt turns a cursor position into 0, 1 or 2,
 * timeSectionRange turns that index back into a piece of the text, and stepTime takes the same
 * index to know what to change. The tests share no state, so their order does not matter.
 */
#include "widgets/edits/DateTimeEditRules.h"

#include <gtest/gtest.h>

using namespace dtedit;

// A section wraps within itself and carries nothing into its neighbour: 12:59:00 plus one minute
// is 12:00:00, not 13:00:00.
TEST(DateTimeEditRules, TimeSteppingTable)
{
    struct Case
    {
        const char *start;
        int section;
        int step;
        const char *expected;
    };
    const Case cases[] = {
        {"23:59:58", 0, +1, "00:59:58"}, {"00:59:58", 0, -1, "23:59:58"}, {"12:59:00", 1, +1, "12:00:00"},
        {"12:00:00", 1, -1, "12:59:00"}, {"12:30:00", 2, -1, "12:30:59"}, {"12:30:59", 2, +1, "12:30:00"},
        {"08:15:30", 1, +1, "08:16:30"}, {"08:15:30", 0, 0, "08:15:30"},
    };
    for (const Case &c : cases) {
        const QTime t = QTime::fromString(QString::fromLatin1(c.start), QStringLiteral("HH:mm:ss"));
        EXPECT_EQ(stepTime(t, c.section, c.step).toString(QStringLiteral("HH:mm:ss")),
                  QString::fromLatin1(c.expected))
            << c.start << " section " << c.section << " step " << c.step;
    }
}

// A cursor touching a colon from the left still belongs to the section before it: in "12:34:56"
// position 2 is section 0 and position 3 starts section 1.
TEST(DateTimeEditRules, SectionsUnderTheCursor)
{
    const QString text = QStringLiteral("12:34:56");
    struct Case
    {
        int cursor;
        int section;
        int start;
        int length;
    };
    const Case cases[] = {{0, 0, 0, 2}, {2, 0, 0, 2}, {3, 1, 3, 2}, {5, 1, 3, 2}, {6, 2, 6, 2}, {8, 2, 6, 2}};
    for (const Case &c : cases) {
        const int section = timeSectionAt(text, c.cursor);
        EXPECT_EQ(section, c.section) << c.cursor;
        const Range r = timeSectionRange(text, section);
        EXPECT_EQ(r.start, c.start) << c.cursor;
        EXPECT_EQ(r.length, c.length) << c.cursor;
    }
    // The index is capped at 2, so a cursor behind the third colon does not yield a section 3 that
    // stepTime has no meaning for.
    EXPECT_EQ(timeSectionAt(QStringLiteral("1:2:3:4"), 7), 2);
    // Section 1 does not exist here; only the end of the range is checked, which must not run past
    // the four characters.
    const Range noColon = timeSectionRange(QStringLiteral("1234"), 1);
    EXPECT_EQ(noColon.start + noColon.length, 4);
    EXPECT_EQ(timeSectionRange(QStringLiteral("12:34"), 0).length, 2);
}

TEST(DateTimeEditRules, ParsingWithFallbacks)
{
    const QString timeFormat = QStringLiteral("HH:mm:ss");
    EXPECT_EQ(parseTime(QStringLiteral(" 07:05:09 "), timeFormat), QTime(7, 5, 9));
    EXPECT_EQ(parseTime(QStringLiteral("7:05:00"), timeFormat), QTime(7, 5, 0));
    // Missing seconds count as zero even though the format asks for them.
    EXPECT_EQ(parseTime(QStringLiteral("07:05"), timeFormat), QTime(7, 5, 0));
    EXPECT_FALSE(parseTime(QStringLiteral("25:00:00"), timeFormat).isValid());
    EXPECT_FALSE(parseTime(QStringLiteral("abc"), timeFormat).isValid());

    const QString dateFormat = QStringLiteral("yyyy/MM/dd");
    EXPECT_EQ(parseDate(QStringLiteral("2024/03/01"), dateFormat), QDate(2024, 3, 1));
    EXPECT_EQ(parseDate(QStringLiteral("2024-03-01"), dateFormat), QDate(2024, 3, 1)) << "ISO fallback";
    // The ISO fallback must not roll 30 February over into March.
    EXPECT_FALSE(parseDate(QStringLiteral("2024-02-30"), QStringLiteral("yyyy-MM-dd")).isValid());
}

TEST(DateTimeEditRules, DateClamping)
{
    const QDate lo(2020, 1, 1), hi(2030, 12, 31), cur(2025, 6, 1);
    EXPECT_EQ(clampDate(QDate(2019, 5, 5), lo, hi, cur), lo);
    EXPECT_EQ(clampDate(QDate(2031, 1, 1), lo, hi, cur), hi);
    EXPECT_EQ(clampDate(QDate(2024, 2, 29), lo, hi, cur), QDate(2024, 2, 29));
    // An invalid date is replaced by the fourth argument, and by today if that is invalid too.
    EXPECT_EQ(clampDate(QDate(), lo, hi, cur), cur);
    EXPECT_EQ(clampDate(QDate(), lo, hi, QDate()), QDate::currentDate());
}

TEST(DateTimeEditRules, PopupPlacementAtScreenEdges)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize cal(268, 248);
    // In the open: below the field, 8 px left and 2 px up for the shadow.
    EXPECT_EQ(datePopupPosition(QPoint(100, 134), QPoint(100, 96), cal, screen), QPoint(92, 132));
    // Near the bottom: above the field.
    EXPECT_EQ(datePopupPosition(QPoint(100, 1000), QPoint(100, 962), cal, screen), QPoint(92, 962 - 248 - 26));
    // Near the right edge: moved left so the right side stays on the screen.
    const QPoint right = datePopupPosition(QPoint(1800, 134), QPoint(1800, 96), cal, screen);
    // Unmoved, the popup would start at 1792 and end at 2060. The result 1636 plus 268 plus a 16
    // px margin ends exactly at 1920.
    EXPECT_EQ(right.x(), 1919 - 268 - 15);
    EXPECT_LE(right.x() + 268 + 16, 1920);
    // Never above or left of the screen; no screen known: plain offsets.
    EXPECT_EQ(datePopupPosition(QPoint(-50, 100), QPoint(-50, 62), cal, screen).x(), 0);
    // A popup taller than the screen fits neither below nor above the field; above would give 10 -
    // 2000 - 26, so y stops at 0.
    EXPECT_EQ(datePopupPosition(QPoint(5, 200), QPoint(5, 10), QSize(268, 2000), screen).y(), 0);
    EXPECT_EQ(datePopupPosition(QPoint(5000, 5000), QPoint(0, 0), cal, QRect()), QPoint(4992, 4998));
}
