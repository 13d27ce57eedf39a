/*
 * Checks the three parallel sorts against the standard library on random data, for several thread
 * counts and sizes. Two of them take values, of which one sorts in place and the other hands each
 * value to a callback with its final position. The third takes only a count of ids and builds
 * items from them while sorting. Its check is shared by both tests and also bounds the scratch
 * memory it reports.
 */
#include "search/engine/ParallelSort_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// An id with its value, as the name-order rebuild makes items of ids.
struct Item
{
    // Sort key. Many ids may share one value.
    std::uint32_t value;
    std::uint32_t id;
};

// Orders by value and then by id: {7, 2} comes before {7, 5}, and both before {9, 0}. No two items
// compare equal, so there is one right result, whatever the number of threads.
bool itemLess(const Item &a, const Item &b)
{
    return a.value != b.value ? a.value < b.value : a.id < b.id;
}

// Sorts one range of items for sampleSortIds. The third pointer goes unused because std::sort
// works in place.
void byStdSort(Item *begin, Item *end, Item *)
{
    std::sort(begin, end, itemLess);
}

// The ids of `values` sorted by sampleSortIds, and the same by std::sort.
void expectSampleSortOfIds(const std::vector<std::uint32_t> &values, unsigned threads)
{
    const std::uint32_t n = std::uint32_t(values.size());
    std::vector<std::uint32_t> expected(n);
    for (std::uint32_t id = 0; id < n; ++id)
        expected[id] = id;
    // The ids start ascending and a stable sort keeps equal values in that order, which gives the
    // same tie rule as itemLess.
    std::stable_sort(expected.begin(), expected.end(),
                     [&values](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
    // Filled with a number no id here reaches, so a slot that was never written shows up in the
    // comparison.
    std::vector<std::uint32_t> ids(n, 0xFFFFFFFFu);
    const std::size_t scratch = seek::detail::sampleSortIds<Item>(
        n, ids.data(),
        [&values](std::uint32_t id) {
            return Item{values[id], id};
        },
        itemLess, threads, byStdSort);
    EXPECT_EQ(ids, expected);
    // On several threads the items of only a few buckets exist at once.
    if (threads > 1 && n >= 32768)
        EXPECT_LT(scratch, std::size_t(n) * sizeof(Item));
}

} // namespace

TEST(ParallelSort, MatchesStdSortForAnyThreadCount)
{
    std::mt19937 rng(1);
    for (unsigned threads : {1u, 2u, 3u, 5u, 8u, 13u}) {
        // Covers an empty input, a short one and two long ones. 100003 cannot be divided evenly
        // among any of the thread counts above one.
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

            // The callback places each value by the index it is given, so a skipped position keeps
            // its filler and fails the comparison.
            std::vector<std::uint32_t> emitted(n, 0xFFFFFFFFu);
            std::vector<std::uint32_t> input = data;
            seek::detail::parallelSortInto(input.data(), n, scratch.data(), std::less<std::uint32_t>(), threads,
                                           [&emitted](std::size_t i, std::uint32_t v) { emitted[i] = v; });
            ASSERT_EQ(emitted, expected) << threads << " threads, " << n;

            SCOPED_TRACE(testing::Message() << threads << " threads, " << n);
            expectSampleSortOfIds(data, threads);
        }
    }
}

TEST(ParallelSort, SampleSortCopesWithSkew)
{
    std::mt19937 rng(2);
    struct Case
    {
        const char *what;
        // Number of different values. Zero selects the mix in which about nine of ten values are 7
        // and the others are spread over the whole range.
        std::uint32_t distinct;
    };
    for (const Case c : {Case{"all equal", 1}, Case{"two values", 2}, Case{"one value dominates", 0}}) {
        std::vector<std::uint32_t> data(200000);
        for (auto &v : data)
            v = c.distinct ? rng() % c.distinct : (rng() % 10 ? 7u : rng());
        SCOPED_TRACE(c.what);
        // With 200000 items and 8 threads the scratch limit applies as well, so equal values must
        // not lead to all items being held at once.
        expectSampleSortOfIds(data, 8u);
    }
}
