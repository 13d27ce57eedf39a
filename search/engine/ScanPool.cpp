/*
 * Splits a scan into numbered tasks that the caller and the pool threads claim from a shared
 * counter. run() puts a batch on the queue of the one shared state, wakes the threads and works on
 * the batch itself; whoever finishes the last task signals the caller. One mutex guards the queue
 * and the thread count, while each batch has its own for the wait at its end.
 */
#include "search/engine/ScanPool.h"
#include "search/engine/QueryEngine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace seek {

struct ScanPool::Batch
{
    // Points at the caller's function. run() returns only when every task is done, and a worker
    // that comes later claims an index past the end, so it never follows this pointer.
    const std::function<void(std::size_t)> *task = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;

    // Runs tasks of this batch until none is left to claim.
    void work()
    {
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            (*task)(i);
            // With count 3 the last finisher gets 2 back, and 2 + 1 == 3. Taking the mutex keeps
            // the signal from falling between the caller's test of done and its sleep.
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                std::lock_guard<std::mutex> lock(mutex);
                finished.notify_all();
            }
        }
    }
};

struct ScanPool::State
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Batch>> queue;
    std::size_t threads = 0;

    void worker()
    {
        for (;;) {
            std::shared_ptr<Batch> batch;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return !queue.empty(); });
                // Only copied, not popped, so that several threads can join the same batch.
                batch = queue.front();
                // A batch with nothing left to claim leaves the queue.
                if (batch->next.load(std::memory_order_relaxed) >= batch->count) {
                    queue.pop_front();
                    continue;
                }
            }
            batch->work();
        }
    }
};

ScanPool &ScanPool::instance()
{
    static ScanPool pool;
    return pool;
}

std::size_t ScanPool::maxThreads()
{
    // hardware_concurrency() may return 0 when the number is unknown.
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    return std::min<std::size_t>(hardware, kMaxScanThreads);
}

ScanPool::State *ScanPool::state()
{
    // Never freed: its threads wait in it until the process ends.
    static State *s = new State;
    return s;
}

void ScanPool::run(std::size_t n, const std::function<void(std::size_t)> &task)
{
    if (n == 0)
        return;
    if (n == 1) {
        task(0);
        return;
    }
    State *s = state();
    auto batch = std::make_shared<Batch>();
    batch->task = &task;
    batch->count = n;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        // The caller takes a share too: 8 tasks with maxThreads() at 4 want 3 threads.
        const std::size_t wanted = std::min(n, maxThreads()) - 1;
        while (s->threads < wanted) {
            std::thread([s] { s->worker(); }).detach();
            ++s->threads;
        }
        s->queue.push_back(batch);
    }
    s->wake.notify_all();
    batch->work();
    {
        std::unique_lock<std::mutex> lock(batch->mutex);
        batch->finished.wait(lock, [&] { return batch->done.load(std::memory_order_acquire) == n; });
    }
    std::lock_guard<std::mutex> lock(s->mutex);
    // A worker may already have dropped the finished batch.
    auto it = std::find(s->queue.begin(), s->queue.end(), batch);
    if (it != s->queue.end())
        s->queue.erase(it);
}

} // namespace seek
