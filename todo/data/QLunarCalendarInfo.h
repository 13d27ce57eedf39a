#pragma once

// The Chinese lunisolar calendar for the Gregorian dates 19 February 1901 to
// 31 December 2099: lunar month and day names, the 24 solar terms (1970 on),
// traditional festivals, Gregorian observances and the sexagenary year, plus
// the three Gregorian facts a month grid needs. All data is compiled in
// (todo/data/LunarTables.h); nothing is read at run time.
//
// One process-wide object, created on the first instance() call and kept
// until exit; after construction it is only read, so every operation is safe
// from any thread. Dates outside the tables give empty texts.
//
// Festivals of the lunar calendar follow these rules:
//  - 除夕 is the last day of the lunar year, whether its twelfth month has 29
//    or 30 days;
//  - a leap month carries no festival of its own: the days of 闰二月 show
//    their day names, not 龙抬头 again.

#include <QColor>
#include <QDate>
#include <QObject>
#include <QString>

// A Gregorian date in the lunar calendar. valid is false outside the tables.
struct LunarDate
{
    bool valid = false;
    int year = 0;      // the lunar year, numbered by the Gregorian year it begins in
    int month = 0;     // 1..12
    int day = 0;       // 1..30
    bool leap = false; // a day of the leap month that follows month `month`
    int monthDays = 0; // 29 or 30
    bool lastDayOfYear = false;
};

class QLunarCalendarInfo : public QObject
{
    Q_OBJECT

public:
    static QLunarCalendarInfo *instance();
    ~QLunarCalendarInfo() override;

    // Gregorian rules. daysInMonth gives 30 for a month outside 1..12;
    // firstWeekdayOfMonth counts 0 = Sunday .. 6 = Saturday.
    bool isLeapYear(int year) const;
    int daysInMonth(int year, int month) const;
    int firstWeekdayOfMonth(int year, int month) const;

    // The observance of a Gregorian month and day, or an empty text.
    QString solarFestival(int month, int day) const;
    // The festival of a lunar month number and day in the fixed table, or an
    // empty text (month 12 day 30 is 除夕; lunarInfo also gives 除夕 to a
    // twelfth month's 29th day when that is the last of the year).
    QString lunarFestival(int month, int day) const;
    // The solar term on a Gregorian date (1970..2099), or an empty text.
    QString solarTerm(int year, int month, int day) const;

    // "甲辰 · 龙" for the sexagenary year numbered `year` (from 1924; empty
    // before). The year is used as passed.
    QString ganZhiYear(int year) const;
    // The sexagenary year of a Gregorian date: that of the lunar year the
    // date belongs to, so a day of January before the lunar new year has the
    // previous year's name. Empty outside the tables and before 1924.
    QString ganZhiYearOfDate(const QDate &date) const;

    // The conversion of a Gregorian date (month 1..12, day 1..31; the day is
    // not checked against the month's length).
    LunarDate lunarDate(int year, int month, int day) const;

    // The texts of a date. Each output is assigned only when the date lies in
    // the tables (callers pass empty strings). The month text is "闰" + the
    // month name on the first day of a leap month, the plain name otherwise.
    void lunarInfo(int year, int month, int day, QString &solarFestival, QString &solarTerm,
                   QString &lunarFestival, QString &lunarMonthText, QString &lunarDayText) const;

    // The one-line text a calendar cell shows under its day number: the
    // lunar festival, else the solar term, else the observance, else the
    // lunar day name; with showMonth the month text and one space come first.
    static QString lunarLabel(int year, int month, int day, bool showMonth);

    // The thirty lunar day names and twelve month names, 1-based lookups
    // (an empty text out of range).
    QString lunarDayName(int day) const;
    QString lunarMonthName(int month) const;

private:
    QLunarCalendarInfo();

    QStringList m_lunarDayNames;
    QStringList m_lunarMonthNames;
    QStringList m_solarTermNames;
    QStringList m_heavenlyStems;
    QStringList m_earthlyBranches;
    QStringList m_zodiacAnimals;
    QString m_leapPrefix;
};

// Each of red, green, blue and alpha mixed as from * (1 - ratio) + to * ratio,
// rounded half away from zero; the ratio is clamped to [0, 1] and a ratio that
// is not a number counts as 0.
QColor blendColor(const QColor &from, const QColor &to, double ratio);
