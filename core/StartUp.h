#pragma once

// The rules of the main program's start-up that do not need a window: what a
// second start forwards to the running instance, the relaunch after the event
// loop, and the crash and termination handling every program installs first.

#include <QString>
#include <QStringList>

namespace startup {

// Exit codes of the event loop that ask for a relaunch.
constexpr int kExitRestart = 1000;       // relaunch with "SELF_RESTART"
constexpr int kExitSilentRestart = 1001; // relaunch with "SELF_RESTART_SLIENT"

// The message a second start sends (arguments[0] is the program). Only a sole
// argument is looked at: "DesktopManager=Enable", "DesktopManager=Disable"
// and "NewCustomCard=<folder>" (with a folder) are forwarded as they are;
// everything else forwards "active".
QString forwardedMessage(const QStringList &arguments);

// True when the only argument is "SELF_RESTART": the process then runs as a
// full instance although another one holds the lock.
bool isSoleSelfRestart(const QStringList &arguments);

// The argument of the relaunch for an exit code; empty when none is due.
QString relaunchArgument(int exitCode);

// Starts `program` with the single argument `argument`, detached. A failed
// start is retried after `pauseMs` (the pause also follows the last failure),
// `attempts` times in all. Returns the number of starts tried; *started tells
// whether one succeeded.
int relaunchProgram(const QString &program, const QString &argument, bool *started = nullptr, int attempts = 4,
                    int pauseMs = 300);

// Installs the crash handler (dump file DumpFile/<prefix>... in the suite's
// state folder, the reporter "Zephra" beside the executable with its nine
// arguments). The desktop icons come back before it runs, whichever of the
// two was installed first (platform/base/processsignals.h fixes the order).
void installCrashHandling(const QString &dumpPrefix = QString());

// The Wayland rules of platform/displaysession.h, applied before the
// application object exists. Returns false when the program cannot start
// (a Wayland session without DISPLAY): it has then said why on the error
// stream and, where a notification server answers, in a notification, and
// the caller exits with 1. *throughXWayland tells whether the program runs
// on X11 through XWayland.
bool applyDisplayRules(int argc, char *argv[], const QString &programTitle, bool *throughXWayland);
// The text of the one box under XWayland: what cannot work there.
QString xwaylandNotice();
// True the first time for this user (a marker "xwayland-notice-shown" in
// the state folder): the box is shown once, not at every start.
bool takeXWaylandNotice();

} // namespace startup
