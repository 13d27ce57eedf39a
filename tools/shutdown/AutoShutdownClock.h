#pragma once

// The clock of the scheduled-shutdown tool: the local date and time, in
// which the user names when a task runs and by which the manager measures
// how long it still has to wait, and a monotonic 64-bit count of
// milliseconds for spans that must not follow a clock that is set.
//
// The manager, the dialog and the panel all read the current clock; tests
// install one that they move by hand.

#include <QDateTime>
#include <QtGlobal>

class AutoShutdownClock
{
public:
    virtual ~AutoShutdownClock();

    virtual QDateTime now() const;
    virtual qint64 monotonicMsec() const;

    // The clock in use (the system's unless a test installed another).
    static const AutoShutdownClock &current();
    // Installs a clock (not owned); null restores the system's.
    static void setCurrent(const AutoShutdownClock *clock);
};
