#pragma once

// The host of the file context menus of both programs (the organiser's cards
// and the search window): menu handlers run on a private apartment thread so
// that a slow one never blocks a window. The program's shut-down stops the
// thread once after the event loop, and a stopped host refuses every later
// menu request at once.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class SysContextMenu
{
public:
    // Ends the apartment thread: raises the stop flag (later requests fail at
    // once) and, when the thread was ever started, wakes it and waits for it
    // without a time limit. Does nothing else when it never ran.
    static void stopApartmentThread();

    // True once stopApartmentThread has been called.
    static bool isStopping();

    // Runs `job` on the apartment thread (started on first use); false when
    // the host is stopping.
    static bool postToApartment(std::function<void()> job);
};
