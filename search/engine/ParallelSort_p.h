#pragma once

// Sorting on every processor: the range is cut into one run per thread, the
// runs are sorted at once, then merged pairwise (also in parallel) through
// one scratch buffer of the same size. Small ranges sort on the caller.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace seek {
namespace detail {

inline unsigned sortThreadCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// Sorts [data, data + n) with `less` using up to `threads` threads.
// `scratch` must hold n elements; it is used as the merge buffer.
template<typename T, typename Less>
void parallelSort(T *data, std::size_t n, T *scratch, Less less, unsigned threads)
{
    if (threads <= 1 || n < 32768) {
        std::sort(data, data + n, less);
        return;
    }
    // Run count: a power of two not above the thread count.
    unsigned runs = 1;
    while (runs * 2 <= threads)
        runs *= 2;
    std::vector<std::size_t> bounds(runs + 1);
    for (unsigned i = 0; i <= runs; ++i)
        bounds[i] = n * i / runs;

    {
        std::vector<std::thread> workers;
        workers.reserve(runs);
        for (unsigned i = 0; i < runs; ++i)
            workers.emplace_back([&, i] { std::sort(data + bounds[i], data + bounds[i + 1], less); });
        for (std::thread &t : workers)
            t.join();
    }

    // Merge rounds alternate between data and scratch.
    T *from = data;
    T *to = scratch;
    for (unsigned width = 1; width < runs; width *= 2) {
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < runs; i += 2 * width) {
            const std::size_t lo = bounds[i];
            const std::size_t mid = bounds[std::min(i + width, runs)];
            const std::size_t hi = bounds[std::min(i + 2 * width, runs)];
            workers.emplace_back([=] { std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, less); });
        }
        for (std::thread &t : workers)
            t.join();
        std::swap(from, to);
    }
    if (from != data)
        std::copy(from, from + n, data);
}

} // namespace detail
} // namespace seek
