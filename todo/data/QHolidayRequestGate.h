#pragma once

// Decides when a month calendar may ask the holiday dataset for a year: never
// while a request for that year is under way, and after a failed request only
// once its back-off has passed: 60 s after the first failure, doubling with
// each further one up to one hour. A request that succeeds clears the year's
// failures. Times come from a monotonic clock that tests may replace.
//
// GUI-thread object, one per calendar; it only keeps books, it starts nothing.

#include <QHash>

#include <functional>

class QHolidayRequestGate
{
public:
    using Clock = std::function<qint64()>; // milliseconds, never decreasing

    static constexpr qint64 kFirstBackOffMs = 60 * 1000;
    static constexpr qint64 kMaxBackOffMs = 60 * 60 * 1000;

    explicit QHolidayRequestGate(Clock clock = Clock());

    bool mayRequest(int year) const;
    bool isInFlight(int year) const;
    // The clock time before which the year is not asked again (0 when none).
    qint64 retryAt(int year) const;

    void requestStarted(int year);
    void requestFinished(int year, bool succeeded);

private:
    struct State
    {
        bool inFlight = false;
        int failures = 0;
        qint64 retryAt = 0;
    };

    qint64 now() const;

    Clock m_clock;
    QHash<int, State> m_years;
};
