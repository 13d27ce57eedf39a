#pragma once

// Windows and processes of other programs, for the window catcher: the
// visible top-level windows in stacking order, a window's title and the id
// of the process that owns it, and a handle on a process.
//
// A process handle stays bound to the one process it was opened for: once
// that process has exited, every call on the handle fails (reads give
// nothing, terminate() is refused), even when the system has given its id to
// a new process meanwhile. Nothing here acts on a bare process id.
//
// Everything goes through the current backend. The default backend reads the
// X server of the running Qt application and /proc; tests install a fake
// window list and fake processes, so that no real process is ended.

#include <QRect>
#include <QString>
#include <QVector>

#include <memory>

namespace platform {

// A window of the window system (an X window id here); 0 is none.
using ForeignWindowId = quint64;

struct ForeignWindow
{
    ForeignWindowId id = 0;
    QRect rect;              // outer rectangle on the screen, in device pixels
    bool ownProcess = false; // one of this process's windows
};

// The processor time a process has used so far and when it was read.
struct ProcessCpuTimes
{
    quint64 busyNs = 0;      // user and system time of all its threads, in nanoseconds
    quint64 sampledAtNs = 0; // a monotonic clock at the moment of reading, in nanoseconds
};

class ProcessHandle
{
public:
    virtual ~ProcessHandle();

    // The id the process had when the handle was opened.
    virtual qint64 pid() const = 0;
    // False once the process has exited (also while it waits to be reaped).
    virtual bool isRunning() = 0;
    // Waits at most `msec` milliseconds for the process to exit; true when
    // it has exited. Safe to call from any thread.
    virtual bool waitForExit(int msec) = 0;
    // The full path of its program file; empty when it cannot be read (the
    // process belongs to another user, or has exited).
    virtual QString executablePath() = 0;
    // Whether `path` names the very file the process runs (the same file on
    // the same file system, not merely the same name), while it runs.
    virtual bool isExecutableFile(const QString &path) = 0;
    // The memory that is the process's own: anonymous pages in memory or in
    // swap, in bytes. False when it cannot be read.
    virtual bool privateMemory(quint64 *bytes) = 0;
    // False when the times cannot be read. Safe to call from any thread.
    virtual bool cpuTimes(ProcessCpuTimes *times) = 0;
    // Ends the process at once (it gets no chance to refuse). False when it
    // has already exited, is this process, or may not be ended by this user.
    virtual bool terminate() = 0;
};

// Shared by the window catcher and its CPU sampler; the last owner closes it.
using ProcessHandlePtr = std::shared_ptr<ProcessHandle>;

class ForeignWindowBackend
{
public:
    virtual ~ForeignWindowBackend();

    // The visible top-level windows, topmost first. Windows that take no
    // part in drawing (input-only ones) are left out. Empty without a
    // window system.
    virtual QVector<ForeignWindow> topLevelWindows() = 0;
    // The title the window's program gave it; empty when it has none.
    virtual QString windowTitle(ForeignWindowId window) = 0;
    // The id of the process on this machine that owns the window; 0 when
    // the window does not say, is gone, or belongs to another machine.
    virtual qint64 windowProcessId(ForeignWindowId window) = 0;
    // A handle on the running process `pid`; null when there is none.
    virtual ProcessHandlePtr openProcess(qint64 pid) = 0;
};

// The backend in use (the real one unless a test installed another).
ForeignWindowBackend &foreignWindows();
// Installs a backend (not owned); null restores the real one.
void setForeignWindowBackend(ForeignWindowBackend *backend);

// A handle on the process that owns `window`. The window is asked again
// after the handle was opened, so a process that ended and left its id to
// another one in between is never taken for the owner. *pid gets the id the
// window names (0 when none) whether or not a handle could be opened.
ProcessHandlePtr openWindowProcess(ForeignWindowId window, qint64 *pid = nullptr);

} // namespace platform
