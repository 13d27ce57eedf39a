/*
 * Supplies the time through one replaceable object: current() returns the installed clock or falls
 * back to a built-in one.
 */
#include "AutoShutdownClock.h"

#include <QElapsedTimer>

namespace {
const AutoShutdownClock *g_clock = nullptr;
} // namespace

AutoShutdownClock::~AutoShutdownClock() = default;

QDateTime AutoShutdownClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 AutoShutdownClock::monotonicMsec() const
{
    // Counting starts at the first call, so only differences between readings mean anything.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

const AutoShutdownClock &AutoShutdownClock::current()
{
    static const AutoShutdownClock system;
    return g_clock ? *g_clock : system;
}

void AutoShutdownClock::setCurrent(const AutoShutdownClock *clock)
{
    g_clock = clock;
}
