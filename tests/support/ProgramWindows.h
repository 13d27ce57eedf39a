#pragma once

// The windows of one of our programs running in a sandbox (its own runtime
// folder), found as the uninstaller finds them, and the uninstaller's quit
// request to such a window.

#include "platform/windowmessages.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

namespace testsupport {

// The program's windows of class `className` once any show up (up to
// `timeoutMs`), looked up in `runtimeDir`.
inline QList<platform::RemoteWindow> findProgramWindows(const QString &runtimeDir, const QString &className,
                                                        int timeoutMs = 10000)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
    QList<platform::RemoteWindow> windows;
    QElapsedTimer t;
    t.start();
    while (windows.isEmpty() && t.elapsed() < timeoutMs) {
        windows = platform::findWindows(className);
        if (windows.isEmpty())
            QThread::msleep(50);
    }
    qputenv("XDG_RUNTIME_DIR", saved);
    return windows;
}

// WM_COPYDATA with 0x11223344 and no data, as the uninstaller sends it;
// true once the window handled it.
inline bool sendUninstallerQuit(const QString &runtimeDir, const platform::RemoteWindow &window)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
    platform::WindowMessage request;
    request.message = 0x004A;
    request.copyDataId = 0x11223344;
    const bool sent = platform::sendWindowMessage(window, request, 10000);
    qputenv("XDG_RUNTIME_DIR", saved);
    return sent;
}

} // namespace testsupport
