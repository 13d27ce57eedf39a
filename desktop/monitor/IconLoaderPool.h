#pragma once

// The one pool on which the item views of all cards load their icons: at
// most three loads run at a time for the whole process (the semaphore's
// permits), on at most three threads. A view takes a permit without waiting
// before it starts a load and the load gives it back when it ends; a view
// that finds no permit free retries a little later.
//
// The desktop monitor's shut-down (QDesktopManager::shutdown) stops the pool:
// from then on no load starts, and it waits for the running ones.
//
// permits and pool may be used from any thread; stopping is set on the GUI
// thread and read from any.

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>

struct IconLoaderPool
{
    static constexpr int MaxLoads = 3;

    IconLoaderPool();
    IconLoaderPool(const IconLoaderPool &) = delete;
    IconLoaderPool &operator=(const IconLoaderPool &) = delete;

    QSemaphore permits{MaxLoads};
    QThreadPool pool;
    std::atomic<bool> stopping{false};

    // Sets stopping and waits for every load that runs (without a limit:
    // a load reads one icon and ends).
    void stop();
};

// The process's pool, made on first use.
IconLoaderPool &iconLoaderPool();
