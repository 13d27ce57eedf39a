#include "search/engine/ParallelSort_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

void byStdSort(std::uint32_t *begin, std::uint32_t *end, std::uint32_t *)
{
    std::sort(begin, end);
}

} // namespace

TEST(ParallelSort, MatchesStdSortForAnyThreadCount)
{
    std::mt19937 rng(1);
    for (unsigned threads : {1u, 2u, 3u, 5u, 8u, 13u}) {
        for (std::size_t n : {std::size_t(0), std::size_t(1000), std::size_t(40000), std::size_t(100003)}) {
            std::vector<std::uint32_t> data(n);
            for (auto &v : data)
                v = rng() % 5000; // many duplicates
            std::vector<std::uint32_t> expected = data;
            std::sort(expected.begin(), expected.end());
            std::vector<std::uint32_t> scratch(n);
            std::vector<std::uint32_t> sorted = data;
            seek::detail::parallelSort(sorted.data(), n, scratch.data(), std::less<std::uint32_t>(), threads);
            ASSERT_EQ(sorted, expected) << threads << " threads, " << n;

            std::vector<std::uint32_t> emitted(n, 0xFFFFFFFFu);
            std::vector<std::uint32_t> input = data;
            seek::detail::parallelSortInto(input.data(), n, scratch.data(), std::less<std::uint32_t>(), threads,
                                           [&emitted](std::size_t i, std::uint32_t v) { emitted[i] = v; });
            ASSERT_EQ(emitted, expected) << threads << " threads, " << n;

            std::fill(emitted.begin(), emitted.end(), 0xFFFFFFFFu);
            std::vector<std::uint32_t> input2 = data;
            seek::detail::sampleSortInto(input2.data(), n, scratch.data(), std::less<std::uint32_t>(), threads,
                                         [&emitted](std::size_t i, std::uint32_t v) { emitted[i] = v; }, byStdSort);
            ASSERT_EQ(emitted, expected) << threads << " threads, " << n;
        }
    }
}

TEST(ParallelSort, SampleSortCopesWithSkew)
{
    std::mt19937 rng(2);
    struct Case { const char *what; std::uint32_t distinct; };
    for (const Case c : {Case{"all equal", 1}, Case{"two values", 2}, Case{"one value dominates", 0}}) {
        std::vector<std::uint32_t> data(200000);
        for (auto &v : data)
            v = c.distinct ? rng() % c.distinct : (rng() % 10 ? 7u : rng());
        std::vector<std::uint32_t> expected = data;
        std::sort(expected.begin(), expected.end());
        std::vector<std::uint32_t> scratch(data.size());
        std::vector<std::uint32_t> emitted(data.size());
        seek::detail::sampleSortInto(data.data(), data.size(), scratch.data(), std::less<std::uint32_t>(), 8u,
                                     [&emitted](std::size_t i, std::uint32_t v) { emitted[i] = v; }, byStdSort);
        EXPECT_EQ(emitted, expected) << c.what;
    }
}
