#pragma once

// Runs the event loop of the calling thread until `done` holds or the
// generous timeout passes (for answers queued from worker threads).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template<typename Pred>
bool waitFor(Pred done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
    }
    return true;
}
