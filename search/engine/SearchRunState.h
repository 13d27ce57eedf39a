#pragma once

// Process-wide guard that lets only one search run at a time: a new search
// first cancels the running one and waits until it has ended. The cancel
// flag is the one every scan polls; other threads may set it at any time
// without the lock (requestCancel).

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace seek {

class SearchRunState
{
public:
    static SearchRunState &instance();

    // Cancels a running search and waits until it has ended.
    void cancelRunningSearchAndWait();
    // The same with a time limit; false when the search still runs after it.
    bool cancelRunningSearchAndWaitFor(int timeoutMs);
    // Marks the start of a run: clears the cancel flag, sets running.
    void beginRun();
    // Marks its end and wakes every waiter.
    void endRun();
    // A plain store; a request while no search runs is forgotten at the next begin.
    void requestCancel() { m_cancelRequested.store(true, std::memory_order_relaxed); }

    std::atomic<bool> *cancelFlag() { return &m_cancelRequested; }
    bool isRunning();

private:
    SearchRunState() = default;

    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_running = false;
    std::atomic<bool> m_cancelRequested{false};
};

inline void cancelRunningSearchAndWait()
{
    SearchRunState::instance().cancelRunningSearchAndWait();
}

} // namespace seek
