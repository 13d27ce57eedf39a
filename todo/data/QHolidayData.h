#pragma once

// One day of the public-holiday arrangement: a day off ("休") or a working
// day moved onto a weekend ("班"). Created on the heap by QTaskRefreshHoliday
// and handed on by pointer; the month calendar that receives a list owns it.

#include <QList>
#include <QMetaType>
#include <QString>

struct QHolidayData
{
    QString name;          // the holiday's name, as the dataset gives it
    QString date;          // "yyyy-MM-dd", as sent
    bool isOffDay = false; // true: a day off; false: a working day
};

Q_DECLARE_METATYPE(QList<QHolidayData *>)
