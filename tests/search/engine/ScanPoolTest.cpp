#include "search/engine/ScanPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Every task runs once, also when several threads run batches at once and a
// task starts a batch of its own (the caller then does the work itself
// rather than wait for busy pool threads).
TEST(ScanPool, EveryTaskRunsOnceUnderConcurrentAndNestedRuns)
{
    seek::ScanPool &pool = seek::ScanPool::instance();
    for (std::size_t n : {0u, 1u, 2u, 7u, 8u, 33u}) {
        std::vector<std::atomic<int>> runs(n);
        pool.run(n, [&](std::size_t i) { runs[i].fetch_add(1); });
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "n " << n << " task " << i;
    }

    constexpr int Callers = 6, Rounds = 200, Outer = 8, Inner = 5;
    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < Callers; ++c)
        callers.emplace_back([&] {
            for (int r = 0; r < Rounds; ++r)
                pool.run(Outer, [&](std::size_t) { pool.run(Inner, [&](std::size_t) { total.fetch_add(1); }); });
        });
    for (std::thread &t : callers)
        t.join();
    EXPECT_EQ(total.load(), long(Callers) * Rounds * Outer * Inner);
}
