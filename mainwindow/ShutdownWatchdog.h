#pragma once

// Ends the process when its orderly shut-down hangs. A started watchdog
// sleeps for its delay and then ends the process at once with its exit code:
// no exit handlers, no destructors, like a kill from outside. When the
// shut-down finishes first the process ends normally and the watchdog goes
// with it.
//
// While the hold test answers true when the delay is over (the database is
// being closed), the watchdog waits until it answers false, so that a file
// being closed is never cut off half-way.

class ShutdownWatchdog
{
public:
    static constexpr int DefaultDelayMs = 3000;
    static constexpr int DefaultExitCode = 1460;

    // Safe to call from any thread at any time.
    using HoldTest = bool (*)();

    // Starts the watchdog on a thread of its own; false when no thread could
    // be started (the caller goes on without one).
    static bool start(int delayMs = DefaultDelayMs, int exitCode = DefaultExitCode, HoldTest hold = nullptr);

    // Tests that quit inside their own process: start() hands its arguments
    // to `starter` instead and answers what it answers. Null restores the
    // real watchdog.
    using Starter = bool (*)(int delayMs, int exitCode, HoldTest hold);
    static void setStarterForTests(Starter starter);
};
