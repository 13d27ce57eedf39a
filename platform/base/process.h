#pragma once

// Processes: start a program detached (never through a shell), list the
// running processes by the full path of their executable, and end one.
//
// Everything goes through the current backend. The default backend acts on
// the machine; tests install a recording backend so that nothing is started
// or killed for real.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

struct ProcessInfo
{
    qint64 pid = 0;
    qint64 parentPid = 0;
    QString executablePath;   // full path, the way a process is recognised
    QString name;             // file name of the executable
    bool ended = false;       // it has ended and only waits to be reaped by its parent
    qint64 uid = -1;          // the user it runs as (its real user id); -1 when unknown
    qint64 loginSession = -1; // the login session it belongs to; -1 when unknown or none
};

// One start of the application of a desktop entry (desktopentry.h).
struct ApplicationLaunch
{
    QString entryPath;           // the .desktop file
    QStringList files;           // paths or URLs, as the caller gave them
    QList<QStringList> commands; // what its Exec line runs for them, program first, one per start
    QString workingDirectory;    // the entry's Path=, or empty
};

class ProcessBackend
{
public:
    virtual ~ProcessBackend();

    // Starts `program` with `arguments` passed as they are (no shell, no
    // splitting). Returns false when it could not be started; *pid gets the
    // new process id when the call succeeds and pid is not null.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory, qint64 *pid) = 0;
    virtual QList<ProcessInfo> runningProcesses() = 0;
    // The calling process as runningProcesses() describes the others. This
    // default reads the machine's own (/proc/self).
    virtual ProcessInfo currentProcess();
    // Asks the process to end (SIGTERM), or ends it at once when `force`.
    virtual bool terminate(qint64 pid, bool force) = 0;
    // Starts a desktop entry's application. The real backend has GIO launch
    // the entry (terminal, D-Bus activation, startup environment); this
    // default runs `launch.commands` through startDetached.
    virtual bool launchApplication(const ApplicationLaunch &launch);
    // Opens a path or URL with its default application. The real backend
    // asks GIO (the user's mimeapps.list), with xdg-open where GIO knows no
    // handler; this default starts "xdg-open target".
    virtual bool openWithDefaultApplication(const QString &target);
};

// The backend in use (the real one unless a test installed another).
ProcessBackend &processes();
// Installs a backend (not owned); null restores the real one.
void setProcessBackend(ProcessBackend *backend);
// A backend like the real one that reads the processes from a proc file
// system mounted at `procRoot` (the real one reads "/proc"): per process
// <pid>/exe, <pid>/stat, the real user id of <pid>/status (else the owner
// of <pid>) and the login session of <pid>/sessionid (4294967295 is none);
// "self" names the calling process. Starting and ending act on the machine.
std::unique_ptr<ProcessBackend> makeProcFileSystemBackend(const QString &procRoot);

// Convenience over processes().
bool startDetached(const QString &program, const QStringList &arguments = {},
                   const QString &workingDirectory = QString(), qint64 *pid = nullptr);

// The processes whose executable is `executablePath` (compared after
// resolving symbolic links), the calling process excluded.
QList<ProcessInfo> processesByExecutable(const QString &executablePath);

// processesByExecutable, only those of the calling user and, where both
// login sessions are known, of the caller's session: another user's (or
// another login's) copy of a program is not running for this one. A process
// whose user is unknown does not count.
QList<ProcessInfo> ownProcessesByExecutable(const QString &executablePath);

// The full path of the running program's executable.
QString currentExecutablePath();

// Ends the calling process at once, the way an outside kill -9 would: no
// handler, no clean-up (the fault-injection hooks of the crash-safety tests).
[[noreturn]] void killCurrentProcess();

// An argument that names a file, made safe for a program's command line: a
// relative path that begins with "-" is prefixed with "./" so that it is not
// taken as an option. Absolute paths and URLs are returned unchanged.
QString fileArgument(const QString &path);

// The core library file of this machine's .NET Framework 4 compatible
// runtime (Mono's 4.5 profile), or the empty text when none is installed.
QString dotNetRuntimeLibrary();

} // namespace platform
