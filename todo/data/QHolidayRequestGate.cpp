/*
 * Keeps the request state per year: callers ask mayRequest first, then report requestStarted and
 * requestFinished.
 */
#include "todo/data/QHolidayRequestGate.h"

#include <QElapsedTimer>

#include <algorithm>

QHolidayRequestGate::QHolidayRequestGate(Clock clock)
    : m_clock(std::move(clock))
{}

qint64 QHolidayRequestGate::now() const
{
    if (m_clock)
        return m_clock();
    // One timer serves all gates without a clock of their own and starts at the first call.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

bool QHolidayRequestGate::mayRequest(int year) const
{
    const auto it = m_years.constFind(year);
    if (it == m_years.constEnd())
        return true;
    return !it->inFlight && now() >= it->retryAt;
}

bool QHolidayRequestGate::isInFlight(int year) const
{
    // value() returns a default State for an unknown year without inserting one.
    return m_years.value(year).inFlight;
}

qint64 QHolidayRequestGate::retryAt(int year) const
{
    return m_years.value(year).retryAt;
}

void QHolidayRequestGate::requestStarted(int year)
{
    m_years[year].inFlight = true;
}

void QHolidayRequestGate::requestFinished(int year, bool succeeded)
{
    State &state = m_years[year];
    state.inFlight = false;
    if (succeeded) {
        m_years.remove(year);
        return;
    }
    state.failures = std::min(state.failures + 1, 30);
    // The third failure waits 60, 120, then 240 s; the seventh reaches 3840 s and is cut to 3600.
    qint64 wait = kFirstBackOffMs;
    for (int i = 1; i < state.failures && wait < kMaxBackOffMs; ++i)
        wait *= 2;
    state.retryAt = now() + std::min(wait, kMaxBackOffMs);
}
