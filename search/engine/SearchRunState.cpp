/*
 * Tracks under one mutex whether a search runs, and lets other threads cancel it and sleep until
 * it ends. beginRun() and endRun() bracket a run; the cancelling calls set the flag and wait for
 * the signal from endRun().
 */
#include "search/engine/SearchRunState.h"

#include <chrono>

namespace seek {

SearchRunState &SearchRunState::instance()
{
    static SearchRunState state;
    return state;
}

void SearchRunState::cancelRunningSearchAndWait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_running)
        return;
    m_cancelRequested.store(true, std::memory_order_relaxed);
    m_ended.wait(lock, [this] { return !m_running; });
}

bool SearchRunState::cancelRunningSearchAndWaitFor(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_running)
        return true;
    m_cancelRequested.store(true, std::memory_order_relaxed);
    // The state is tested once more at the timeout, so a run that ended just then still gives
    // true.
    return m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_running; });
}

void SearchRunState::beginRun()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Left set, an old request would cancel the new run.
    m_cancelRequested.store(false, std::memory_order_relaxed);
    m_running = true;
}

void SearchRunState::endRun()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_ended.notify_all();
}

bool SearchRunState::isRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

} // namespace seek
