#pragma once

// Last words of a crashing process: the crash step of
// platform/base/processsignals.h, which writes a dump file and starts the crash
// reporter after the exit steps (the desktop icons come back first).
//
// Everything the step needs is prepared when it is installed; the step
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
};

// Registers the crash step (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT). After
// writing the dump (signal, fault address, backtrace) and starting the
// reporter, the process ends with exit code 1. False, and nothing
// registered, when a path or an argument does not fit the step's buffers.
bool installCrashHandler(const CrashHandlerConfig &config);

} // namespace platform
