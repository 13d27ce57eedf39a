#pragma once

// The one owner of the process's signals. Concerns do not install signal
// handlers of their own: they register a step here, and every way out of the
// process that can still run code runs the steps in one fixed order, whatever
// order they were registered in:
//
// 1. the exit steps, in the order of ExitStep;
// 2. on a crash only, the crash step (the dump file and the reporter).
//
// The ways out:
// - a normal exit (atexit): the exit steps;
// - SIGTERM, SIGINT and SIGHUP: the exit steps on a thread of this module
//   (they may take locks and talk to the X server, which a signal handler
//   may not), then the action the signal had before the handlers were
//   installed, so by default the process ends by that signal. A signal that
//   was ignored then stays ignored;
// - SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT: the exit steps on the
//   crashing thread (on an alternate stack, so a stack overflow still gets
//   there), then the crash step, which ends the process. Without a crash
//   step, or when it returns, the signal's default action ends the process.
//   A crash inside an exit step goes on with the crash step.
//
// Each step runs at most once: a step that a way out has started is not
// started again by another. The handlers are installed by the first
// registration; registering a step again replaces it. Steps must be safe to
// run on any thread; the crash step must be async-signal-safe.

namespace platform {

enum class ExitStep {
    RestoreDesktop, // show again what the program hid on the desktop (its icons)
    Count
};

void setExitStep(ExitStep step, void (*run)());
// `address` is the faulting address when the signal carries one.
void setCrashStep(void (*run)(int signal, void *address));

} // namespace platform
