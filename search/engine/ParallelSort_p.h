#pragma once

// Sorting on every processor, for the catalogue's orders.
//
// parallelSort / parallelSortInto: the range is cut into one run per thread,
// the runs are sorted at once, then merged pairwise through one scratch
// buffer of the same size. Each merge is itself cut into pieces of equal
// output size (found by binary search), so every round keeps all threads
// busy. parallelSortInto's last round hands its elements to
// sink(position, element) instead of storing them, so a caller that wants a
// projection (record ids) saves a pass.
//
// sampleSortIds (below): ids put in buckets by a sample, each bucket sorted
// on its own; used by the name-order rebuild with its own bucket sort.
//
// Small ranges sort on the caller.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace seek {
namespace detail {

inline unsigned sortThreadCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

// Runs fn(part) for part in [0, parts) on up to `parts` threads (the
// caller's included). Parts are independent: when no thread can be started,
// the caller runs them itself.
template<typename Fn>
void runParts(unsigned parts, Fn fn)
{
    if (parts <= 1) {
        fn(0u);
        return;
    }
    std::vector<std::thread> workers;
    std::vector<unsigned> leftOver;
    try {
        workers.reserve(parts - 1);
        leftOver.reserve(parts - 1);
    } catch (const std::exception &) {
        for (unsigned p = 0; p < parts; ++p)
            fn(p);
        return;
    }
    for (unsigned p = 1; p < parts; ++p) {
        try {
            workers.emplace_back([&fn, p] { fn(p); });
        } catch (const std::exception &) {
            leftOver.push_back(p);
        }
    }
    fn(0u);
    for (unsigned p : leftOver)
        fn(p);
    for (std::thread &t : workers)
        t.join();
}

// How many of the first k outputs of a stable merge of a and b come from a.
template<typename T, typename Less>
std::size_t mergeSplit(const T *a, std::size_t la, const T *b, std::size_t lb, std::size_t k, Less &less)
{
    std::size_t lo = k > lb ? k - lb : 0;
    std::size_t hi = std::min(k, la);
    while (lo < hi) {
        const std::size_t i = lo + (hi - lo) / 2;
        const std::size_t j = k - i; // at least 1 here
        if (!less(b[j - 1], a[i]))
            lo = i + 1; // a[i] goes before b[j - 1]: take more of a
        else
            hi = i;
    }
    return lo;
}

// Stable merge of [a, ae) and [b, be); out(element) receives them in order.
template<typename T, typename Less, typename Out>
void mergeRuns(const T *a, const T *ae, const T *b, const T *be, Less &less, Out out)
{
    while (a != ae && b != be) {
        if (less(*b, *a))
            out(*b++);
        else
            out(*a++);
    }
    while (a != ae)
        out(*a++);
    while (b != be)
        out(*b++);
}

// Sorts [data, data + n) with `less` on up to `threads` threads. With
// UseSink the sorted elements go to sink(position, element) and data's
// content is undefined afterwards; otherwise they end in data. `scratch`
// must hold n elements (it may be uninitialised).
template<bool UseSink, typename T, typename Less, typename Sink>
void sortWithScratch(T *data, std::size_t n, T *scratch, Less less, unsigned threads, Sink sink)
{
    if (threads <= 1 || n < 32768) {
        std::sort(data, data + n, less);
        if (UseSink) {
            for (std::size_t i = 0; i < n; ++i)
                sink(i, data[i]);
        }
        return;
    }
    std::vector<std::size_t> bounds(threads + 1);
    for (unsigned i = 0; i <= threads; ++i)
        bounds[i] = n * i / threads;
    runParts(threads, [&](unsigned i) { std::sort(data + bounds[i], data + bounds[i + 1], less); });

    T *from = data;
    T *to = scratch;
    while (bounds.size() > 2) {
        const unsigned runs = unsigned(bounds.size() - 1);
        const unsigned pairs = runs / 2;
        const bool last = UseSink && runs == 2;
        const unsigned pieces = std::max(1u, threads / pairs);
        runParts(pairs * pieces + (runs % 2), [&](unsigned part) {
            if (part == pairs * pieces) {
                // An odd run at the end moves over unchanged.
                std::copy(from + bounds[runs - 1], from + bounds[runs], to + bounds[runs - 1]);
                return;
            }
            const unsigned pair = part / pieces;
            const unsigned piece = part % pieces;
            const std::size_t lo = bounds[2 * pair];
            const std::size_t mid = bounds[2 * pair + 1];
            const std::size_t hi = bounds[2 * pair + 2];
            const T *a = from + lo;
            const T *b = from + mid;
            const std::size_t la = mid - lo;
            const std::size_t lb = hi - mid;
            const std::size_t k0 = (la + lb) * piece / pieces;
            const std::size_t k1 = (la + lb) * (piece + 1) / pieces;
            const std::size_t i0 = mergeSplit(a, la, b, lb, k0, less);
            const std::size_t i1 = mergeSplit(a, la, b, lb, k1, less);
            if (last) {
                std::size_t pos = lo + k0;
                mergeRuns(a + i0, a + i1, b + (k0 - i0), b + (k1 - i1), less,
                          [&sink, &pos](const T &e) { sink(pos++, e); });
            } else {
                T *out = to + lo + k0;
                mergeRuns(a + i0, a + i1, b + (k0 - i0), b + (k1 - i1), less, [&out](const T &e) { *out++ = e; });
            }
        });
        std::vector<std::size_t> merged;
        for (std::size_t i = 0; i < bounds.size(); i += 2)
            merged.push_back(bounds[i]);
        if (merged.back() != n)
            merged.push_back(n);
        bounds.swap(merged);
        std::swap(from, to);
    }
    if (!UseSink && from != data) {
        runParts(threads, [&](unsigned p) {
            std::copy(from + n * p / threads, from + n * (p + 1) / threads, data + n * p / threads);
        });
    }
}

template<typename T, typename Less, typename Sink>
void parallelSortInto(T *data, std::size_t n, T *scratch, Less less, unsigned threads, Sink sink)
{
    sortWithScratch<true>(data, n, scratch, less, threads, sink);
}

// Sorts [data, data + n) in place; `scratch` must hold n elements.
template<typename T, typename Less>
void parallelSort(T *data, std::size_t n, T *scratch, Less less, unsigned threads)
{
    sortWithScratch<false>(data, n, scratch, less, threads, [](std::size_t, const T &) {});
}

// Sample sort of the ids 0 .. n-1 by the items makeItem(id) makes of them
// (an item carries its id in `.id`; `less` must be a strict total order on
// items, ties broken by id). Splitters drawn from a regular sample cut the
// ids into about four buckets per thread whatever the distribution of the
// items; each id is classified once and written to `out` bucket by bucket,
// then every bucket is made into items again, sorted with
// sortBucket(begin, end, spare) (spare: a buffer of the same length) and
// written back as ids, by whichever thread takes it. Only the ids of the
// whole range are held at once (in `out`, plus a byte each while they are
// classified); the items exist for one bucket per thread at a time, which
// is what keeps the memory of a rebuild small. Returns the bytes of scratch
// held at the peak, beside `out`.
template<typename Item, typename MakeItem, typename Less, typename SortBucket>
std::size_t sampleSortIds(std::uint32_t n, std::uint32_t *out, MakeItem makeItem, Less less, unsigned threads,
                          SortBucket sortBucket)
{
    if (threads <= 1 || n < 32768) {
        std::vector<Item> items(n);
        std::vector<Item> spare(n);
        for (std::uint32_t id = 0; id < n; ++id)
            items[id] = makeItem(id);
        sortBucket(items.data(), items.data() + n, spare.data());
        for (std::uint32_t i = 0; i < n; ++i)
            out[i] = items[i].id;
        return 2 * std::size_t(n) * sizeof(Item);
    }
    const unsigned buckets = std::min(255u, threads * 4);
    const std::uint32_t oversample = 32;
    std::vector<Item> sample;
    sample.reserve(buckets * oversample);
    const std::uint32_t stride = n / (buckets * oversample);
    for (std::uint32_t i = 0; i < buckets * oversample; ++i)
        sample.push_back(makeItem(i * stride + stride / 2));
    std::sort(sample.begin(), sample.end(), less);
    std::vector<Item> splitters;
    splitters.reserve(buckets - 1);
    for (unsigned b = 1; b < buckets; ++b)
        splitters.push_back(sample[b * oversample]);
    std::vector<Item>().swap(sample);

    // Classify: bucket = number of splitters not greater than the item.
    std::vector<std::uint8_t> bucketOf(n);
    std::vector<std::size_t> counts(std::size_t(threads) * buckets, 0);
    runParts(threads, [&](unsigned t) {
        std::size_t *mine = counts.data() + std::size_t(t) * buckets;
        const std::uint32_t lo = std::uint32_t(std::size_t(n) * t / threads);
        const std::uint32_t hi = std::uint32_t(std::size_t(n) * (t + 1) / threads);
        for (std::uint32_t id = lo; id < hi; ++id) {
            const unsigned b = unsigned(std::upper_bound(splitters.begin(), splitters.end(), makeItem(id), less)
                                        - splitters.begin());
            bucketOf[id] = std::uint8_t(b);
            ++mine[b];
        }
    });
    // Bucket-major offsets, so each bucket is contiguous in out, its ids ascending.
    std::vector<std::size_t> start(buckets + 1, 0);
    std::vector<std::size_t> offsets(counts.size());
    std::size_t at = 0;
    for (unsigned b = 0; b < buckets; ++b) {
        start[b] = at;
        for (unsigned t = 0; t < threads; ++t) {
            offsets[std::size_t(t) * buckets + b] = at;
            at += counts[std::size_t(t) * buckets + b];
        }
    }
    start[buckets] = at;
    runParts(threads, [&](unsigned t) {
        std::size_t *mine = offsets.data() + std::size_t(t) * buckets;
        const std::uint32_t lo = std::uint32_t(std::size_t(n) * t / threads);
        const std::uint32_t hi = std::uint32_t(std::size_t(n) * (t + 1) / threads);
        for (std::uint32_t id = lo; id < hi; ++id)
            out[mine[bucketOf[id]]++] = id;
    });
    std::vector<std::uint8_t>().swap(bucketOf);

    // Largest buckets first, so that a heavy one does not start last.
    std::vector<unsigned> byWeight(buckets);
    for (unsigned b = 0; b < buckets; ++b)
        byWeight[b] = b;
    std::sort(byWeight.begin(), byWeight.end(),
              [&start](unsigned a, unsigned b) { return start[a + 1] - start[a] > start[b + 1] - start[b]; });
    std::atomic<unsigned> next{0};
    std::vector<std::size_t> held(threads, 0);
    runParts(threads, [&](unsigned t) {
        std::vector<Item> items;
        std::vector<Item> spare;
        for (unsigned k = next++; k < buckets; k = next++) {
            const unsigned b = byWeight[k];
            const std::size_t size = start[b + 1] - start[b];
            std::uint32_t *const ids = out + start[b];
            items.resize(size);
            spare.resize(size);
            for (std::size_t i = 0; i < size; ++i)
                items[i] = makeItem(ids[i]);
            sortBucket(items.data(), items.data() + size, spare.data());
            for (std::size_t i = 0; i < size; ++i)
                ids[i] = items[i].id;
        }
        held[t] = (items.capacity() + spare.capacity()) * sizeof(Item);
    });
    std::size_t items = 0;
    for (std::size_t bytes : held)
        items += bytes;
    return std::max<std::size_t>(n, items) + splitters.size() * sizeof(Item);
}

} // namespace detail
} // namespace seek
