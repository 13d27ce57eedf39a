/*
 * Answers calendar questions from compiled-in tables: month lengths, weekdays, lunar dates, solar
 * terms, festivals and cyclic year names. lunarDate is the core: it turns a Gregorian date into a
 * day of the year, compares that with the lunar new year's day and walks the month slots of the
 * year code. lunarInfo joins its result with the festival and term lookups, and lunarLabel picks
 * the one text to show. Dates outside the tables give an invalid LunarDate or empty texts.
 * blendColor stands apart and uses none of this.
 */
#include "todo/data/QLunarCalendarInfo.h"

#include "todo/data/LunarTables.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cmath>
#include <iterator>

using namespace lunartables;

namespace {

// Days before each month in a common year, so March starts after 59. Users add the leap day
// themselves.
constexpr int kMonthStartDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// A table row whose text is the untranslated source string; findText translates it at each lookup.
struct DayText
{
    int month;
    int day;
    const char *text;
};

// Gregorian observances, by month and day.
constexpr DayText kSolarFestivals[] = {
    {1, 1, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "元旦")},
    {2, 14, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "情人节")},
    {3, 3, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "爱耳日")},
    {3, 5, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "志愿者服务日")},
    {3, 8, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "妇女节")},
    {3, 9, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "保护母亲河")},
    {3, 12, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "植树节")},
    {3, 15, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "消费者权益日")},
    {4, 1, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "愚人节")},
    {5, 1, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "劳动节")},
    {5, 4, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "青年节")},
    {6, 1, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "儿童节")},
    {6, 6, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "全国爱眼日")},
    {7, 1, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "建党节")},
    {7, 7, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "抗战纪念日")},
    {8, 1, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "建军节")},
    {9, 10, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "教师节")},
    {9, 16, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "脑健康日")},
    {9, 20, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "爱牙日")},
    {10, 1, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "国庆节")},
    {10, 10, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "高血压日")},
    {10, 28, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "男性健康日")},
    {11, 8, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "记者节")},
    {11, 9, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "消防宣传日")},
    {12, 4, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "法制宣传日")},
    {12, 24, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "平安夜")},
    {12, 25, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "圣诞节")},
};

// Traditional festivals, by lunar month number and day.
constexpr DayText kLunarFestivals[] = {
    {1, 1, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "春节")},
    {1, 15, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "元宵节")},
    {2, 2, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "龙抬头")},
    {5, 5, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "端午节")},
    {7, 7, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "七夕节")},
    {8, 15, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "中秋节")},
    {9, 9, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "重阳节")},
    {12, 8, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "腊八节")},
    {12, 30, QT_TRANSLATE_NOOP("QLunarCalendarInfo", "除夕")},
};

// The index must keep pointing at the {12, 30} row, so a festival inserted before it means
// changing the 8. lunarInfo needs this text on its own for years whose last month has only 29
// days.
const char *const kNewYearsEve = kLunarFestivals[8].text;

// The first matching row wins, so a second entry for the same day would never show.
QString findText(const DayText *table, int count, int month, int day)
{
    for (int i = 0; i < count; ++i) {
        if (table[i].month == month && table[i].day == day)
            return QLunarCalendarInfo::tr(table[i].text);
    }
    return QString();
}

// The slots of a year code: leap month (0 when none), slot count, and the
// month number, leap flag and length of one slot.
int leapMonthOf(int code)
{
    return (code >> 20) & 0xF;
}
int slotCountOf(int code)
{
    return leapMonthOf(code) ? 13 : 12;
}
int slotLength(int code, int slot)
{
    // Slot 0 reads bit 19 and slot 12 reads bit 7.
    return (code >> (19 - slot)) & 1 ? 30 : 29;
}

void slotMonth(int code, int slot, int *month, bool *leap)
{
    // With leap month 4, slots 0 to 3 are months 1 to 4, slot 4 is the leap month 4, and slots 5
    // to 12 are months 5 to 12. Without one, the month is simply slot + 1.
    const int leapMonth = leapMonthOf(code);
    *leap = leapMonth && slot == leapMonth;
    *month = leapMonth && slot >= leapMonth ? slot : slot + 1;
}

// The 0-based day of the Gregorian year on which the lunar year of `code` begins.
int newYearPosition(int code)
{
    // January 25 gives 24; February 10 gives 40, that is 31 days of January plus 9.
    const int day = code & 31;
    return ((code >> 5) & 3) == 1 ? day - 1 : day + 30;
}

bool inTables(int year, int month, int day)
{
    if (year < kFirstLunarYear || year > kLastLunarYear || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // The lunar year 1901 began on 19 February. Earlier days belong to lunar 1900, which has no
    // code, and refusing them keeps lunarDate from reading before the table.
    return !(year == kFirstLunarYear && (month == 1 || (month == 2 && day < 19)));
}

std::atomic<QLunarCalendarInfo *> g_instance{nullptr};

} // namespace

QLunarCalendarInfo *QLunarCalendarInfo::instance()
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the filled name lists. Once the object exists, no lock is taken.
    QLunarCalendarInfo *info = g_instance.load(std::memory_order_acquire);
    if (info)
        return info;
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    // Looked at again under the lock, because another thread may have built the object since the
    // first test. Relaxed order is enough here, as the mutex already orders the two threads.
    info = g_instance.load(std::memory_order_relaxed);
    if (!info) {
        info = new QLunarCalendarInfo;
        g_instance.store(info, std::memory_order_release);
    }
    return info;
}

QLunarCalendarInfo::QLunarCalendarInfo()
{
    // These names are translated once, at first use, and keep that language, whereas festival
    // texts are translated at each lookup.
    m_lunarDayNames =
        QStringList{tr("初一"), tr("初二"), tr("初三"), tr("初四"), tr("初五"), tr("初六"), tr("初七"), tr("初八"),
                    tr("初九"), tr("初十"), tr("十一"), tr("十二"), tr("十三"), tr("十四"), tr("十五"), tr("十六"),
                    tr("十七"), tr("十八"), tr("十九"), tr("二十"), tr("廿一"), tr("廿二"), tr("廿三"), tr("廿四"),
                    tr("廿五"), tr("廿六"), tr("廿七"), tr("廿八"), tr("廿九"), tr("三十")};
    m_lunarMonthNames = QStringList{tr("正月"), tr("二月"), tr("三月"), tr("四月"), tr("五月"), tr("六月"),
                                    tr("七月"), tr("八月"), tr("九月"), tr("十月"), tr("冬月"), tr("腊月")};
    // Two terms per Gregorian month, starting in January; solarTerm computes its index from this
    // order.
    m_solarTermNames = QStringList{
        QStringLiteral("小寒"), QStringLiteral("大寒"), QStringLiteral("立春"), QStringLiteral("雨水"),
        QStringLiteral("惊蛰"), QStringLiteral("春分"), QStringLiteral("清明"), QStringLiteral("谷雨"),
        QStringLiteral("立夏"), QStringLiteral("小满"), QStringLiteral("芒种"), QStringLiteral("夏至"),
        QStringLiteral("小暑"), QStringLiteral("大暑"), QStringLiteral("立秋"), QStringLiteral("处暑"),
        QStringLiteral("白露"), QStringLiteral("秋分"), QStringLiteral("寒露"), QStringLiteral("霜降"),
        QStringLiteral("立冬"), QStringLiteral("小雪"), QStringLiteral("大雪"), QStringLiteral("冬至")};
    m_heavenlyStems =
        QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁"),
                    QStringLiteral("戊"), QStringLiteral("己"), QStringLiteral("庚"), QStringLiteral("辛"),
                    QStringLiteral("壬"), QStringLiteral("癸")};
    m_earthlyBranches =
        QStringList{QStringLiteral("子"), QStringLiteral("丑"), QStringLiteral("寅"), QStringLiteral("卯"),
                    QStringLiteral("辰"), QStringLiteral("巳"), QStringLiteral("午"), QStringLiteral("未"),
                    QStringLiteral("申"), QStringLiteral("酉"), QStringLiteral("戌"), QStringLiteral("亥")};
    m_zodiacAnimals =
        QStringList{QStringLiteral("鼠"), QStringLiteral("牛"), QStringLiteral("虎"), QStringLiteral("兔"),
                    QStringLiteral("龙"), QStringLiteral("蛇"), QStringLiteral("马"), QStringLiteral("羊"),
                    QStringLiteral("猴"), QStringLiteral("鸡"), QStringLiteral("狗"), QStringLiteral("猪")};
    m_leapPrefix = tr("闰");
}

QLunarCalendarInfo::~QLunarCalendarInfo() = default;

bool QLunarCalendarInfo::isLeapYear(int year) const
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int QLunarCalendarInfo::daysInMonth(int year, int month) const
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return 31;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return isLeapYear(year) ? 29 : 28;
    // A month outside 1 to 12 counts as 30 days instead of failing.
    default: return 30;
    }
}

int QLunarCalendarInfo::firstWeekdayOfMonth(int year, int month) const
{
    // The weekday of 1 January, 0 for Sunday: one step per year plus one per leap day before it.
    // For 2024 this is 2024 + 505 - 20 + 5 = 2514, and 2514 % 7 = 1, a Monday.
    const int w = (year + (year - 1) / 4 - (year - 1) / 100 + (year - 1) / 400) % 7;
    int days = 0;
    // February starts after 31 days in every year; only later months need the leap day. March 2024
    // has 60 days before it, and (1 + 60) % 7 = 5, a Friday.
    if (month == 2)
        days = 31;
    else if (month >= 3 && month <= 12)
        days = kMonthStartDays[month - 1] + (isLeapYear(year) ? 1 : 0);
    // The second modulo keeps the result in 0 to 6 even when a year below 1 makes w negative.
    return ((w + days) % 7 + 7) % 7;
}

QString QLunarCalendarInfo::solarFestival(int month, int day) const
{
    return findText(kSolarFestivals, int(std::size(kSolarFestivals)), month, day);
}

QString QLunarCalendarInfo::lunarFestival(int month, int day) const
{
    return findText(kLunarFestivals, int(std::size(kLunarFestivals)), month, day);
}

QString QLunarCalendarInfo::solarTerm(int year, int month, int day) const
{
    if (year < kFirstSolarTermYear || year > kLastSolarTermYear || month < 1 || month > 12)
        return QString();
    // There is one byte per month, and both terms are stored as distances from the 15th: the high
    // half counts back, the low half forward. A byte of 0x96 would mean days 15 - 9 = 6 and 15 + 6
    // = 21.
    const int b = kSolarTermBytes[(year - kFirstSolarTermYear) * 12 + month - 1];
    // March uses names 4 and 5, 惊蛰 and 春分. A distance of 0 matches neither test, as the 15th
    // itself is excluded.
    if (day < 15 && day == 15 - (b >> 4))
        return m_solarTermNames.at(2 * (month - 1));
    if (day > 15 && day == 15 + (b & 15))
        return m_solarTermNames.at(2 * (month - 1) + 1);
    return QString();
}

QString QLunarCalendarInfo::ganZhiYear(int year) const
{
    // 1924 starts a 60-year cycle (甲子). Earlier years would give negative remainders and so
    // invalid list indexes.
    if (year < 1924)
        return QString();
    // For 2024, k is 100: stem 0 is 甲, branch 4 is 辰 and animal 4 is 龙.
    const int k = year - 1924;
    return m_heavenlyStems.at(k % 10) + m_earthlyBranches.at(k % 12) + QStringLiteral(" \u00B7 ")
           + m_zodiacAnimals.at(k % 12);
}

QString QLunarCalendarInfo::ganZhiYearOfDate(const QDate &date) const
{
    // The name follows the lunar year, not the Gregorian one: 1 January 2024 still lies in lunar
    // 2023 and gives 癸卯.
    const LunarDate lunar = lunarDate(date.year(), date.month(), date.day());
    return lunar.valid ? ganZhiYear(lunar.year) : QString();
}

LunarDate QLunarCalendarInfo::lunarDate(int year, int month, int day) const
{
    LunarDate result;
    if (!inTables(year, month, day))
        return result;
    // The 0-based day of the Gregorian year, on the same scale as newYearPosition.
    int n = kMonthStartDays[month - 1] + day - 1;
    // Dividing by 4 is enough here: the only century year inside the tables is 2000, which is a
    // leap year.
    if (year % 4 == 0 && month > 2)
        ++n;
    const int code = kLunarYearCodes[year - kFirstLunarYear];
    const int s = newYearPosition(code);

    int yearCode = code;
    int slot = 0;
    int dayInMonth = 0;
    // On 1 March 2024, n is 60 and the new year's day is at 40, so the offset is 20. That is less
    // than the first slot's length, which makes it day 21 of month 1.
    if (n >= s) {
        result.year = year;
        int offset = n - s;
        const int slotCount = slotCountOf(code);
        // Stopping at the last slot keeps the walk inside the year's month slots.
        while (slot < slotCount - 1 && offset >= slotLength(code, slot)) {
            offset -= slotLength(code, slot);
            ++slot;
        }
        dayInMonth = offset + 1;
    } else {
        // Before this year's lunar new year: counted back from the end of the previous one.
        yearCode = kLunarYearCodes[year - 1 - kFirstLunarYear];
        result.year = year - 1;
        // Days back from the new year's day, so 1 is the last day of the previous lunar year. With
        // a 30-day last slot, 30 still gives its day 1, and 31 moves on to the slot before.
        int r = s - n;
        slot = slotCountOf(yearCode) - 1;
        while (slot > 0 && r > slotLength(yearCode, slot)) {
            r -= slotLength(yearCode, slot);
            --slot;
        }
        dayInMonth = slotLength(yearCode, slot) - r + 1;
    }
    // yearCode, not code, must be used from here on, since the date may belong to the previous
    // lunar year.
    slotMonth(yearCode, slot, &result.month, &result.leap);
    result.day = dayInMonth;
    result.monthDays = slotLength(yearCode, slot);
    // Compared with the slot's real length, so it holds for a last month of 29 days as well as one
    // of 30.
    result.lastDayOfYear = slot == slotCountOf(yearCode) - 1 && dayInMonth == result.monthDays;
    result.valid = true;
    return result;
}

void QLunarCalendarInfo::lunarInfo(int year, int month, int day, QString &solarFestivalText,
                                   QString &solarTermText, QString &lunarFestivalText, QString &lunarMonthText,
                                   QString &lunarDayText) const
{
    const LunarDate lunar = lunarDate(year, month, day);
    // For an invalid date the output strings stay as the caller passed them.
    if (!lunar.valid)
        return;
    solarFestivalText = solarFestival(month, day);
    solarTermText = solarTerm(year, month, day);
    lunarMonthText = lunarMonthName(lunar.month);
    // The leap prefix appears only on the month's first day; the other days carry the plain month
    // name.
    if (lunar.leap && lunar.day == 1)
        lunarMonthText = m_leapPrefix + lunarMonthText;
    lunarDayText = lunarDayName(lunar.day);
    // The year's last day is tested first because a 29-day last month has no day 30 to look up.
    // Leap months get no other festival, so none appears twice in a year.
    if (lunar.lastDayOfYear)
        lunarFestivalText = tr(kNewYearsEve);
    else if (!lunar.leap)
        lunarFestivalText = lunarFestival(lunar.month, lunar.day);
    else
        lunarFestivalText.clear();
}

QString QLunarCalendarInfo::lunarLabel(int year, int month, int day, bool showMonth)
{
    QString solar, term, festival, monthText, dayText;
    instance()->lunarInfo(year, month, day, solar, term, festival, monthText, dayText);
    // A lunar festival beats a solar term, which beats a Gregorian observance; the plain day name
    // is what remains. 1 January 2024 shows 元旦 in place of 二十, and "冬月 元旦" with the month.
    if (!festival.isEmpty())
        dayText = festival;
    else if (!term.isEmpty())
        dayText = term;
    else if (!solar.isEmpty())
        dayText = solar;
    // The three-argument arg() fills all places in one pass, so a percent sign inside a text is
    // not taken for a place marker.
    return QStringLiteral("%1%2%3").arg(QString(), showMonth ? monthText + QLatin1Char(' ') : QString(), dayText);
}

QString QLunarCalendarInfo::lunarDayName(int day) const
{
    // Day 0 or 31 gives an empty string rather than an index outside the list.
    return day >= 1 && day <= m_lunarDayNames.size() ? m_lunarDayNames.at(day - 1) : QString();
}

QString QLunarCalendarInfo::lunarMonthName(int month) const
{
    return month >= 1 && month <= m_lunarMonthNames.size() ? m_lunarMonthNames.at(month - 1) : QString();
}

QColor blendColor(const QColor &from, const QColor &to, double ratio)
{
    // NaN needs its own test, as each comparison with it is false and it would slip through to the
    // rounding. The clamp keeps the mixed channels between those of the two colours.
    if (std::isnan(ratio) || ratio <= 0)
        ratio = 0;
    else if (ratio > 1)
        ratio = 1;
    // Rounds instead of cutting off: halfway from 0 to 255 is 127.5 and gives 128. Alpha is mixed
    // in the same way as the colours.
    auto mix = [ratio](int a, int b) { return int(std::lround(a * (1 - ratio) + b * ratio)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}
