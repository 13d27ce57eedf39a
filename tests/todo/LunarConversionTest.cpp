// Every day from 19 February 1901 to 31 December 2099 against the conversion
// of python3-lunardate, kept compact in data/lunardate_reference.txt (written
// by scripts/check-lunar-calendar.py, which also checks the table against the
// astronomical new moons).

#include "todo/data/QLunarCalendarInfo.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

struct Expected
{
    int year = 0;
    int month = 0;
    int day = 0;
    bool leap = false;
};

// Day by day from the reference's lunar years: each line holds the year, its
// Gregorian new year's day, the leap month (0 for none) and the month lengths.
QMap<QDate, Expected> readReference()
{
    QMap<QDate, Expected> days;
    QFile file(QStringLiteral(":/todo-tests/lunardate_reference.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return days;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int year = parts.at(0).toInt();
        QDate date = QDate::fromString(parts.at(1), Qt::ISODate);
        const int leapMonth = parts.at(2).toInt();
        int month = 0;
        bool leap = false;
        for (int i = 3; i < parts.size(); ++i) {
            if (leapMonth && month == leapMonth && !leap) {
                leap = true;
            } else {
                ++month;
                leap = false;
            }
            const int length = parts.at(i).toInt();
            for (int d = 1; d <= length; ++d, date = date.addDays(1))
                days.insert(date, Expected{year, month, d, leap});
        }
    }
    return days;
}

} // namespace

TEST(LunarConversion, EveryDayMatchesLunardate)
{
    const QMap<QDate, Expected> reference = readReference();
    const QDate first(1901, 2, 19), last(2099, 12, 31);
    ASSERT_EQ(reference.size(), first.daysTo(reference.lastKey()) + 1);
    ASSERT_LE(last, reference.lastKey());

    // Four month boundaries where lunardate's tables lie a day off the new
    // moon in China's civil time; ours follow the new moon.
    const QList<QDate> knownBoundaries = {QDate(1933, 7, 22), QDate(1954, 11, 25), QDate(1956, 12, 2),
                                          QDate(1978, 9, 2)};
    QList<QDate> differingFirstDays;
    int differingDays = 0;
    QLunarCalendarInfo *info = QLunarCalendarInfo::instance();
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const LunarDate ours = info->lunarDate(d.year(), d.month(), d.day());
        const Expected theirs = reference.value(d);
        ASSERT_TRUE(ours.valid) << d.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(ours.year, theirs.year) << d.toString(Qt::ISODate).toStdString();
        if (ours.month != theirs.month || ours.day != theirs.day || ours.leap != theirs.leap) {
            if (differingFirstDays.isEmpty() || differingFirstDays.last().daysTo(d) > 31)
                differingFirstDays.append(d);
            ++differingDays;
        }
        // The texts follow the numbers.
        QString solar, term, festival, monthText, dayText;
        info->lunarInfo(d.year(), d.month(), d.day(), solar, term, festival, monthText, dayText);
        ASSERT_EQ(dayText, info->lunarDayName(ours.day));
        ASSERT_TRUE(monthText.endsWith(info->lunarMonthName(ours.month)));
        ASSERT_EQ(monthText.startsWith(QStringLiteral("闰")), ours.leap && ours.day == 1);
    }
    EXPECT_EQ(differingFirstDays, knownBoundaries);
    EXPECT_EQ(differingDays, 4 * 30);

    // The boundaries themselves, by the new moons (UTC): 1933-07-22 16:03,
    // 1954-11-25 12:30, 1956-12-02 08:12, 1978-09-02 16:08.
    EXPECT_EQ(info->lunarDate(1933, 7, 23).day, 1);
    EXPECT_EQ(info->lunarDate(1954, 11, 25).day, 1);
    EXPECT_EQ(info->lunarDate(1956, 12, 2).day, 1);
    EXPECT_EQ(info->lunarDate(1978, 9, 3).day, 1);
}
