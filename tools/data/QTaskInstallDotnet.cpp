/*
 * Starts the installer detached, polls the process list until its id is gone or the time is up,
 * then asks for the runtime.
 */
#include "QTaskInstallDotnet.h"

#include "platform/base/process.h"
#include "tools/data/DotnetRuntime.h"
#include "tools/data/ToolsLog.h"

#include <QElapsedTimer>

namespace {

bool processRunning(qint64 pid)
{
    for (const platform::ProcessInfo &info : platform::processes().runningProcesses()) {
        if (info.pid == pid)
            return true;
    }
    return false;
}

} // namespace

void QTaskInstallDotnet::run()
{
    qint64 pid = 0;
    if (platform::startDetached(installerPath, {}, QString(), &pid)) {
        QElapsedTimer waited;
        waited.start();
        // An id of 0 skips the wait. The default values allow about 960 polls.
        while (pid > 0 && processRunning(pid) && waited.elapsed() < waitLimitMs)
            msleep(static_cast<unsigned long>(pollIntervalMs));
    } else {
        qCWarning(lcTools, "cannot start the .NET installer %s", qUtf8Printable(installerPath));
    }
    // Asked after a failed start too, since the runtime may be present regardless.
    emit sigInstallResult(dotNetRuntimePresent() ? 0 : -1);
}
