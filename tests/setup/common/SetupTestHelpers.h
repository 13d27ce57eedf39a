#pragma once

// Helpers the updater's and the uninstaller's tests share: copying a built
// program into a test's install folder, bounded waits, and the end of
// quit requests a window left queued.

#include "platform/duilib/UIManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <functional>

// Copies a program (so that its own path lies in the test's folder).
inline bool copyExecutable(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to)
           && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Polls `done` every 20 ms for at most `ms`; false on time-out.
inline bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Quit requests still queued would end the next loop (a box's) at once;
// a loop of its own takes them, and the application's loop leaves no
// quit behind.
inline void drainQuitRequests()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    DuiLib::CPaintManagerUI::MessageLoop();
}
