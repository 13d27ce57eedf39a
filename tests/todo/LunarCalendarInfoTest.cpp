/*
 * Checks the lunar calendar lookups, the Gregorian helpers and the colour blend against
 * written-out values and against QDate. Single dates fix the wording, while loops over whole years
 * count festivals and solar terms, which finds extra entries that a list of dates would miss. The
 * ranges differ by topic: lunar dates run from 1901-02-19 to 2099-12-31, solar terms begin in 1970
 * and year names in 1924. The tests read one shared instance and need no setup or order among
 * themselves.
 */
#include "todo/data/QLunarCalendarInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QLunarCalendarInfo *info()
{
    return QLunarCalendarInfo::instance();
}

struct Texts
{
    QString solarFestival, solarTerm, lunarFestival, month, day;
};

// Gathers the five output arguments in one value. They are all QString references, so the compiler
// would not notice a swapped pair; keep their order in step with lunarInfo().
Texts textsOf(int y, int m, int d)
{
    Texts t;
    info()->lunarInfo(y, m, d, t.solarFestival, t.solarTerm, t.lunarFestival, t.month, t.day);
    return t;
}

} // namespace

TEST(LunarCalendarInfo, MonthAndDayTexts)
{
    // The first two rows straddle a new year: 9 February 2024 is the 30th of 腊月, and the next day
    // is the first of 正月.
    struct Case
    {
        QDate date;
        const char *month;
        const char *day;
    } cases[] = {
        {QDate(2024, 2, 10), "正月", "初一"},    {QDate(2024, 2, 9), "腊月", "三十"},
        {QDate(2025, 1, 28), "腊月", "廿九"},    {QDate(2023, 2, 20), "二月", "初一"},
        {QDate(2023, 3, 22), "闰二月", "初一"}, // first day of a leap month
        {QDate(2023, 3, 23), "二月", "初二"},   // later days of it: the plain name
        {QDate(2033, 12, 22), "闰冬月", "初一"}, {QDate(2024, 1, 6), "冬月", "廿五"},
        {QDate(1901, 2, 19), "正月", "初一"},    {QDate(2099, 12, 31), "冬月", "二十"},
        {QDate(2025, 4, 28), "四月", "初一"}, // the new moon of 27 April falls on the 28th in China
        {QDate(1978, 9, 3), "八月", "初一"},
    };
    for (const Case &c : cases) {
        const Texts t = textsOf(c.date.year(), c.date.month(), c.date.day());
        EXPECT_EQ(t.month, QString::fromUtf8(c.month)) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(t.day, QString::fromUtf8(c.day)) << c.date.toString(Qt::ISODate).toStdString();
    }
}

// What a cell shows: lunar festival, then solar term, then observance, then the day name.
TEST(LunarCalendarInfo, LabelPrecedence)
{
    // withMonth is the month text, one space and the label, so a leap month shows its prefix there
    // and not in the label.
    struct Case
    {
        QDate date;
        const char *label;
        const char *withMonth;
    } cases[] = {
        {QDate(2024, 2, 10), "春节", "正月 春节"},
        {QDate(2024, 2, 9), "除夕", "腊月 除夕"},
        {QDate(2030, 3, 5), "龙抬头", "二月 龙抬头"},  // festival over 惊蛰 and 志愿者服务日
        {QDate(2024, 3, 5), "惊蛰", "正月 惊蛰"},      // term over 志愿者服务日
        {QDate(2020, 10, 1), "中秋节", "八月 中秋节"}, // lunar festival over 国庆节
        {QDate(2024, 10, 1), "国庆节", "八月 国庆节"},
        {QDate(2024, 1, 6), "小寒", "冬月 小寒"},
        {QDate(2024, 1, 7), "廿六", "冬月 廿六"},
        {QDate(2024, 3, 10), "初一", "二月 初一"}, // first day of a month: the day name
        {QDate(1970, 1, 6), "小寒", "冬月 小寒"},
        {QDate(1901, 2, 19), "春节", "正月 春节"},
        {QDate(2023, 3, 22), "初一", "闰二月 初一"},
    };
    for (const Case &c : cases) {
        const int y = c.date.year(), m = c.date.month(), d = c.date.day();
        const std::string where = c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(QLunarCalendarInfo::lunarLabel(y, m, d, false), QString::fromUtf8(c.label)) << where;
        EXPECT_EQ(QLunarCalendarInfo::lunarLabel(y, m, d, true), QString::fromUtf8(c.withMonth)) << where;
    }
}

TEST(LunarCalendarInfo, NewYearsEveIsTheLastDayOfTheYear)
{
    // 腊月 of lunar 2024 has 29 days: its 29th is the eve of 2025's new year.
    EXPECT_EQ(QLunarCalendarInfo::lunarLabel(2025, 1, 28, false), QStringLiteral("除夕"));
    EXPECT_EQ(QLunarCalendarInfo::lunarLabel(2025, 1, 29, false), QStringLiteral("春节"));
    EXPECT_EQ(QLunarCalendarInfo::lunarLabel(2025, 1, 27, false), QStringLiteral("廿八"));
    // Every lunar year in the table has exactly one eve, on the day before 春节.
    for (QDate d(1901, 2, 19); d <= QDate(2099, 12, 31); d = d.addDays(1)) {
        const bool eve = textsOf(d.year(), d.month(), d.day()).lunarFestival == QStringLiteral("除夕");
        // The table ends on 2099-12-31, so the guard answers false for that day without looking up
        // the one after it.
        const bool beforeNewYear =
            d < QDate(2099, 12, 31)
            && QLunarCalendarInfo::lunarLabel(d.addDays(1).year(), d.addDays(1).month(), d.addDays(1).day(), false)
                   == QStringLiteral("春节");
        // Comparing the two flags catches a missing eve as well as an extra one. ASSERT ends the
        // long sweep at the first bad day.
        ASSERT_EQ(eve, beforeNewYear) << d.toString(Qt::ISODate).toStdString();
    }
}

TEST(LunarCalendarInfo, LeapMonthRepeatsNoFestival)
{
    // 2023 has a leap second month: 龙抬头 is on the second day of the regular one only.
    EXPECT_EQ(QLunarCalendarInfo::lunarLabel(2023, 2, 21, false), QStringLiteral("龙抬头"));
    // The same day number in the leap month falls back to the plain day name.
    EXPECT_EQ(QLunarCalendarInfo::lunarLabel(2023, 3, 23, false), QStringLiteral("初二"));
    EXPECT_TRUE(textsOf(2023, 3, 23).lunarFestival.isEmpty());
    // 2020 has a leap fourth month, 2009 a leap fifth: one 端午节 each.
    for (int year : {2009, 2020, 2025}) {
        int count = 0;
        // Adds one for each matching day, so a festival repeated in a leap month would give 2.
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1))
            count += textsOf(d.year(), d.month(), d.day()).lunarFestival == QStringLiteral("端午节");
        EXPECT_EQ(count, 1) << year;
    }
}

TEST(LunarCalendarInfo, OutOfRangeDatesAreEmpty)
{
    // The first and last entries lie one day outside the table at either end.
    const QDate outside[] = {QDate(1901, 2, 18), QDate(1901, 1, 1), QDate(1900, 6, 1), QDate(2100, 1, 1)};
    for (const QDate &d : outside) {
        // d has to be a reference: its address minus the start of the array is the index printed
        // on failure. A copy would have an unrelated address.
        SCOPED_TRACE(testing::Message() << "case " << &d - outside);
        const Texts t = textsOf(d.year(), d.month(), d.day());
        EXPECT_TRUE(t.solarFestival.isEmpty() && t.solarTerm.isEmpty() && t.lunarFestival.isEmpty()
                    && t.month.isEmpty() && t.day.isEmpty());
        EXPECT_TRUE(QLunarCalendarInfo::lunarLabel(d.year(), d.month(), d.day(), false).isEmpty());
        // An empty month, the space and an empty label leave a single blank, so isEmpty() does not
        // detect an out-of-range date in this form.
        EXPECT_EQ(QLunarCalendarInfo::lunarLabel(d.year(), d.month(), d.day(), true), QStringLiteral(" "));
    }
    // Month 13 and day 32 are passed as plain numbers, since a QDate could not carry them.
    EXPECT_TRUE(QLunarCalendarInfo::lunarLabel(2024, 13, 1, false).isEmpty());
    EXPECT_TRUE(QLunarCalendarInfo::lunarLabel(2024, 1, 32, false).isEmpty());
    EXPECT_FALSE(info()->lunarDate(2100, 1, 1).valid);
}

TEST(LunarCalendarInfo, SolarTermsOf2024MatchThePublishedDates)
{
    const char *names[] = {"小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
                           "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑",
                           "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};
    // Two days per month, in the order of names: index 4 gives month 4 / 2 + 1 = 3 and day 5,
    // which is 惊蛰.
    const int days[] = {6, 20, 4, 19, 5, 20, 4, 19, 5, 20, 5, 21, 6, 22, 7, 22, 7, 22, 8, 23, 7, 22, 6, 21};
    for (int i = 0; i < 24; ++i) {
        const int month = i / 2 + 1;
        EXPECT_EQ(info()->solarTerm(2024, month, days[i]), QString::fromUtf8(names[i])) << i;
    }
    // Exactly 24 terms a year, none on a 15th, none before 1970.
    for (int year : {1970, 2024, 2099}) {
        SCOPED_TRACE(testing::Message() << year);
        int count = 0;
        // Walks every day of the year, so a term on a wrong extra date raises the count above 24.
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
            const bool term = !info()->solarTerm(year, d.month(), d.day()).isEmpty();
            count += term;
            EXPECT_FALSE(term && d.day() == 15);
        }
        EXPECT_EQ(count, 24) << year;
    }
    for (QDate d(1969, 1, 1); d.year() == 1969; d = d.addDays(1))
        ASSERT_TRUE(textsOf(1969, d.month(), d.day()).solarTerm.isEmpty());
    EXPECT_EQ(info()->solarTerm(1970, 1, 6), QStringLiteral("小寒"));
    EXPECT_EQ(info()->solarTerm(2099, 12, 21), QStringLiteral("冬至"));
}

TEST(LunarCalendarInfo, GanZhiYear)
{
    EXPECT_TRUE(info()->ganZhiYear(1923).isEmpty());
    EXPECT_EQ(info()->ganZhiYear(1924), QStringLiteral("甲子 · 鼠"));
    EXPECT_EQ(info()->ganZhiYear(1925), QStringLiteral("乙丑 · 牛"));
    // A hundred years after 1924 the ten stems are back at 甲 (100 % 10 = 0), while the twelve
    // branches have moved on by 100 % 12 = 4, from 子 to 辰.
    EXPECT_EQ(info()->ganZhiYear(2024), QStringLiteral("甲辰 · 龙"));
    // Index 3 follows two characters and a space. The code point is checked because other dots
    // look the same on screen.
    EXPECT_EQ(info()->ganZhiYear(2024).at(3), QChar(0x00B7));
}

// A date before the lunar new year belongs to the previous year's name.
TEST(LunarCalendarInfo, GanZhiYearOfDateFollowsTheLunarYear)
{
    EXPECT_EQ(info()->ganZhiYearOfDate(QDate(2024, 2, 9)), QStringLiteral("癸卯 · 兔"));
    EXPECT_EQ(info()->ganZhiYearOfDate(QDate(2024, 2, 10)), QStringLiteral("甲辰 · 龙"));
    EXPECT_EQ(info()->ganZhiYearOfDate(QDate(2025, 1, 1)), QStringLiteral("甲辰 · 龙"));
    EXPECT_EQ(info()->ganZhiYearOfDate(QDate(2025, 1, 29)), QStringLiteral("乙巳 · 蛇"));
    EXPECT_TRUE(info()->ganZhiYearOfDate(QDate(1924, 2, 4)).isEmpty()); // lunar 1923
    // The new year of 1924 is the first day that has a year name.
    EXPECT_EQ(info()->ganZhiYearOfDate(QDate(1924, 2, 5)), QStringLiteral("甲子 · 鼠"));
    EXPECT_TRUE(info()->ganZhiYearOfDate(QDate(2100, 1, 1)).isEmpty());
}

TEST(LunarCalendarInfo, GregorianRules)
{
    // Weekdays count from Sunday as 0, and 1 January 2023 was a Sunday.
    EXPECT_EQ(info()->firstWeekdayOfMonth(2023, 1), 0);
    EXPECT_EQ(info()->daysInMonth(2000, 2), 29);
    EXPECT_EQ(info()->daysInMonth(2100, 2), 28);
    // An invalid month gives 30 and no error, so callers have to check the month themselves.
    EXPECT_EQ(info()->daysInMonth(2024, 13), 30);
    EXPECT_TRUE(info()->isLeapYear(2000));
    EXPECT_FALSE(info()->isLeapYear(1900));
    for (QDate d(1901, 1, 1); d.year() <= 2099; d = d.addMonths(1)) {
        // QDate numbers Monday 1 to Sunday 7, and % 7 turns Sunday into 0 and leaves the others
        // alone. d stays on the first of a month because the loop steps by whole months.
        ASSERT_EQ(info()->firstWeekdayOfMonth(d.year(), d.month()), d.dayOfWeek() % 7);
        ASSERT_EQ(info()->daysInMonth(d.year(), d.month()), d.daysInMonth());
    }
}

TEST(LunarCalendarInfo, BlendColor)
{
    // 255 * 0.5 = 127.5 is rounded up to 128.
    EXPECT_EQ(blendColor(Qt::black, Qt::white, 0.5), QColor(128, 128, 128, 255));
    // Weights are held to 0 to 1, so 1.7 gives the second colour and -0.3 the first. NaN also
    // gives the first; it fails every ordinary comparison, so a range check alone may let it
    // through.
    EXPECT_EQ(blendColor(Qt::black, Qt::white, 1.7), QColor(Qt::white));
    EXPECT_EQ(blendColor(Qt::black, Qt::white, -0.3), QColor(Qt::black));
    EXPECT_EQ(blendColor(Qt::black, Qt::white, std::numeric_limits<double>::quiet_NaN()), QColor(Qt::black));
    // Alpha is blended like the other channels: 2.5, 5, 7.5 and 63.75 round to 3, 5, 8 and 64.
    EXPECT_EQ(blendColor(QColor(0, 0, 0, 0), QColor(10, 20, 30, 255), 0.25), QColor(3, 5, 8, 64));
}
