#pragma once

// Holds every folder watcher thread started while it lives before it begins
// to watch, the way a file system that does not answer would, until
// release() (or the end of its life). Header-only: the suites that use it
// link the platform library themselves.

#include "platform/base/folderwatch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

class StuckWatchers
{
public:
    StuckWatchers()
    {
        platform::DirectoryWatcher::setBeforeWatchHookForTests([this](const QString &) {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_held;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_free; });
            --m_held;
            m_changed.notify_all();
        });
    }
    // Releases the threads and waits until they have left the hook.
    ~StuckWatchers()
    {
        release();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_held == 0; });
    }
    StuckWatchers(const StuckWatchers &) = delete;
    StuckWatchers &operator=(const StuckWatchers &) = delete;

    // True once `count` threads are held (waits up to 3 s).
    bool waitHeld(int count = 1)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(3), [&] { return m_held >= count; });
    }

    // Lets the held threads go on; new ones are not held any more.
    void release()
    {
        platform::DirectoryWatcher::setBeforeWatchHookForTests({});
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_free = false;
};

} // namespace testsupport
