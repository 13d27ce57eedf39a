#include "SysContextMenu.h"

#include <deque>

namespace {

struct Apartment
{
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::thread thread;
    bool started = false;

    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stop.load() || !jobs.empty(); });
                if (stop.load())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            try {
                job();
            } catch (...) {
                // A failing job must not take the apartment down.
            }
        }
    }
};

Apartment &apartment()
{
    static Apartment a;
    return a;
}

} // namespace

void SysContextMenu::stopApartmentThread()
{
    Apartment &a = apartment();
    a.stop.exchange(true);
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        if (!a.started)
            return;
        a.started = false;
        thread = std::move(a.thread);
    }
    a.wake.notify_all();
    if (thread.joinable())
        thread.join();
}

bool SysContextMenu::isStopping()
{
    return apartment().stop.load();
}

bool SysContextMenu::postToApartment(std::function<void()> job)
{
    Apartment &a = apartment();
    if (a.stop.load() || !job)
        return false;
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.stop.load())
            return false;
        if (!a.started) {
            a.thread = std::thread([&a] { a.run(); });
            a.started = true;
        }
        a.jobs.push_back(std::move(job));
    }
    a.wake.notify_one();
    return true;
}
