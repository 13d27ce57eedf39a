#pragma once

#include "todo/QLunarCalendar.h"

#include <QSet>
#include <QTest>

// Waits until none of the years a calendar requested is in flight any more,
// so that no download outlives the test's server and install folder.
inline bool settleHolidayRequests(const QLunarCalendar &calendar, const QSet<int> &years, int timeoutMs = 20000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        bool busy = false;
        for (int year : years)
            busy = busy || calendar.holidayGate().isInFlight(year);
        if (!busy)
            return true;
        QTest::qWait(10);
    }
    return false;
}

// Records the years a calendar starts holiday requests for.
struct RequestLog
{
    QList<int> years;
    explicit RequestLog(QLunarCalendar *calendar)
    {
        QObject::connect(calendar, &QLunarCalendar::sigHolidayRequested, calendar,
                         [this](int year) { years.append(year); });
    }
    QSet<int> set() const { return QSet<int>(years.begin(), years.end()); }
};
