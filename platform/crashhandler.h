#pragma once

// Last words of a crashing process: a fatal-signal handler that writes a dump
// file and starts the crash reporter. (The termination signals are handled by
// the desktop layer's restore-on-exit, platform/desktoplayer.h.)
//
// Everything the handler needs is prepared when it is installed; the handler
// itself uses only async-signal-safe calls.

#include <QString>
#include <QStringList>

namespace platform {

struct CrashHandlerConfig
{
    // Folder of the dump files; created when missing.
    QString dumpFolder;
    // Put before the "<yyyymmdd>-<hhmmss>.dmp" name ("search_" for the search program).
    QString dumpPrefix;
    // The reporter program; it is started only when it exists and is executable.
    QString reporterPath;
    // The reporter's arguments; the placeholder "%DUMP%" is replaced by the dump path.
    QStringList reporterArguments;
    // Called first on the crashing thread; it must be async-signal-safe.
    void (*beforeDump)() = nullptr;
};

// Installs the fatal-signal handler (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT).
// After writing the dump (signal, fault address, backtrace) and starting the
// reporter, the process ends with exit code 1.
bool installCrashHandler(const CrashHandlerConfig &config);

// The dump file name for a local time (exposed for tests): "<prefix>YYYYMMDD-HHMMSS.dmp".
QString dumpFileName(const QString &prefix, int year, int month, int day, int hour, int minute, int second);

} // namespace platform
