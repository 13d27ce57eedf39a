// The name-index operations of seek::Database: repair, rebuild, compaction,
// extension buckets and presorted orders.

#include "Database.h"
#include "IdRenumbering.h"
#include "search/engine/SearchLog.h"

#include "NameSortKey_p.h"
#include "ParallelSort_p.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

namespace seek {

namespace {

// One record while the rebuild sorts it. The keys hold the first 16 name
// bytes, A-Z folded and flipped at bit 7 so that unsigned comparison gives
// the signed-byte order; a name's end pads with 0. A smaller key pair
// therefore means a smaller name, and equal keys fall back to comparing the
// rest of the names.
struct SortItem
{
    std::uint64_t key0;
    std::uint64_t key1;
    std::uint32_t id;
    std::uint16_t length;
    std::uint8_t directory;
};

// Sorts items by their two keys with a least-significant-byte radix sort
// (bytes that are equal in every item are skipped, as happens for the
// shared prefixes within one bucket), then orders each run of equal keys
// with the full comparison. `spare` holds as many items as the range.
template<typename Less>
void radixSortKeys(SortItem *begin, SortItem *end, SortItem *spare, Less &less)
{
    const std::size_t n = std::size_t(end - begin);
    if (n < 256) {
        std::sort(begin, end, less);
        return;
    }
    // All sixteen histograms in one pass: bytes 0..7 of key1, then of key0.
    std::vector<std::uint32_t> counts(16 * 256, 0);
    for (const SortItem *it = begin; it != end; ++it) {
        for (int b = 0; b < 8; ++b) {
            ++counts[std::size_t(b) * 256 + ((it->key1 >> (8 * b)) & 0xFF)];
            ++counts[std::size_t(8 + b) * 256 + ((it->key0 >> (8 * b)) & 0xFF)];
        }
    }
    SortItem *src = begin;
    SortItem *dst = spare;
    for (int pass = 0; pass < 16; ++pass) {
        std::uint32_t *count = counts.data() + std::size_t(pass) * 256;
        const int shift = 8 * (pass % 8);
        const bool high = pass >= 8;
        bool constant = false;
        for (int v = 0; v < 256; ++v) {
            if (count[v] == n)
                constant = true;
        }
        if (constant)
            continue;
        std::uint32_t sum = 0;
        for (int v = 0; v < 256; ++v) {
            const std::uint32_t c = count[v];
            count[v] = sum;
            sum += c;
        }
        for (const SortItem *it = src; it != src + n; ++it) {
            const unsigned v = unsigned(((high ? it->key0 : it->key1) >> shift) & 0xFF);
            dst[count[v]++] = *it;
        }
        std::swap(src, dst);
    }
    if (src != begin)
        std::copy(src, src + n, begin);
    // Equal keys: the names agree on 16 bytes; the comparison decides.
    for (SortItem *run = begin; run != end;) {
        SortItem *runEnd = run + 1;
        while (runEnd != end && runEnd->key0 == run->key0 && runEnd->key1 == run->key1)
            ++runEnd;
        if (runEnd - run > 1)
            std::sort(run, runEnd, less);
        run = runEnd;
    }
}

// Directories before files, each part by its keys (radixSortKeys).
template<typename Less>
void radixSortItems(SortItem *begin, SortItem *end, SortItem *spare, Less &less)
{
    SortItem *const files = std::partition(begin, end, [](const SortItem &item) { return item.directory != 0; });
    radixSortKeys(begin, files, spare, less);
    radixSortKeys(files, end, spare + (files - begin), less);
}

// Counts a task that reads the name pool outside the catalogue mutex.
struct UnlockedReader
{
    explicit UnlockedReader(std::atomic<std::int32_t> &count)
        : m_count(count)
    {
        ++m_count;
    }
    ~UnlockedReader() { --m_count; }
    std::atomic<std::int32_t> &m_count;
};

} // namespace

bool Database::searchIndexUsable() const
{
    return nameIndex.built && nameIndex.nameOrder.size() == records.size();
}

void Database::noteRecordAppended()
{
    if (batchDepth > 0)
        return;
    const std::size_t slotCount = records.size();
    if (!nameIndex.built) {
        searchIndexDirty = 1;
        return;
    }
    const std::size_t sorted = nameIndex.nameOrder.size();
    if (sorted + 1 == slotCount) {
        nameIndex.appendNewFiles(*this, std::uint32_t(slotCount - 1));
        if (nameIndex.nameOrder.size() != records.size()) {
            qCDebug(lcSearch, "DIRTY after AppendNewFiles (sorted=%zu files=%zu)", nameIndex.nameOrder.size(),
                    records.size());
            searchIndexDirty = 1;
        }
    } else if (sorted >= slotCount) {
        searchIndexDirty = 1;
    } else {
        nameIndex.appendNewFiles(*this, std::uint32_t(sorted));
        if (nameIndex.nameOrder.size() != records.size())
            searchIndexDirty = 1;
    }
    if (nameIndex.nameOrder.size() == records.size()) {
        searchIndexReady = 1;
        searchIndexDirty = 0;
    }
}

namespace {

// Whether `order` holds every id of the `n` entries once, the `dirCount`
// directories first, no removed entry and, with `compareNames`, the names
// ascending on each side, equal names by id: the one order a rebuild can
// give, so that the order taken answers exactly as a sorted one would.
// `Entries` reads an entry: removed(id), directory(id), name(id) and
// where(id), the memory a step reads first.
template<typename Entries>
bool orderHolds(const std::vector<std::uint32_t> &order, std::uint32_t dirCount, std::size_t n,
                const Entries &entries, bool compareNames)
{
    if (n == 0 || order.size() != n || dirCount > n)
        return false;
    // In the order's sequence: each id once, and which side of the count
    // of directories it stands on. Then in the ids' sequence, which reads
    // the entries one after another: every entry is where its kind puts it.
    constexpr std::uint8_t Seen = 1, InDirectories = 2;
    std::vector<std::uint8_t> place(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t id = order[i];
        if (id >= n || place[id] != 0)
            return false;
        place[id] = std::uint8_t(Seen | (i < dirCount ? InDirectories : 0));
    }
    const unsigned parts = n < 32768 ? 1u : detail::sortThreadCount();
    std::atomic<bool> holds{true};
    detail::runParts(parts, [&](unsigned part) {
        const std::size_t hi = n * (part + 1) / parts;
        for (std::size_t id = n * part / parts; id < hi; ++id) {
            if (entries.removed(std::uint32_t(id))
                || entries.directory(std::uint32_t(id)) != ((place[id] & InDirectories) != 0)) {
                holds.store(false, std::memory_order_relaxed);
                return;
            }
        }
    });
    if (!holds.load() || !compareNames)
        return holds.load();
    // The entries are read in the order's sequence, which is random in
    // memory, so the comparison runs on every processor.
    detail::runParts(parts, [&](unsigned part) {
        const std::size_t lo = n * part / parts;
        const std::size_t hi = n * (part + 1) / parts;
        // Each step reads an entry and a name far apart in memory: the
        // entry of a later step and then its name are fetched ahead, so
        // that the waits overlap.
        constexpr std::size_t EntryAhead = 16, NameAhead = 8;
        for (std::size_t i = lo; i < hi && holds.load(std::memory_order_relaxed); ++i) {
            if (i + EntryAhead < hi)
                __builtin_prefetch(entries.where(order[i + EntryAhead]));
            if (i + NameAhead < hi)
                __builtin_prefetch(entries.name(order[i + NameAhead]).first);
            if (i == 0 || i == dirCount)
                continue;
            const std::uint32_t a = order[i - 1];
            const std::uint32_t b = order[i];
            const auto na = entries.name(a);
            const auto nb = entries.name(b);
            const int c = compareNameCaseless(na.first, na.second, nb.first, nb.second);
            if (c > 0 || (c == 0 && a > b))
                holds.store(false, std::memory_order_relaxed);
        }
    });
    return holds.load();
}

// The records of the catalogue, read under its mutex.
struct RecordEntries
{
    const Database &db;
    bool removed(std::uint32_t id) const { return db.records[id].isTombstone(); }
    bool directory(std::uint32_t id) const { return db.records[id].isDirectory(); }
    std::pair<const char *, std::uint32_t> name(std::uint32_t id) const { return db.recordName(db.records[id]); }
    const void *where(std::uint32_t id) const { return &db.records[id]; }
};

// Where each live record's name is and whether it is a directory, copied
// under the mutex and read without it, numbered as the index file numbers
// them (dense, in table order).
struct SavedEntries
{
    struct Span
    {
        std::uint32_t offset;
        std::uint16_t length;
        std::uint16_t directory;
    };
    std::vector<Span> spans;
    NamePool::Snapshot pool;
    bool removed(std::uint32_t) const { return false; }
    bool directory(std::uint32_t id) const { return spans[id].directory != 0; }
    std::pair<const char *, std::uint32_t> name(std::uint32_t id) const
    {
        return pool.view(spans[id].offset, spans[id].length);
    }
    const void *where(std::uint32_t id) const { return &spans[id]; }
};

} // namespace

bool Database::savedNameOrderHolds(std::unique_lock<std::mutex> &lock, const std::vector<std::uint32_t> &order,
                                   std::uint32_t dirCount)
{
    SavedEntries entries;
    entries.spans.reserve(records.size() - tombstones);
    for (const FileRecord &r : records) {
        if (!r.isTombstone())
            entries.spans.push_back({r.nameOffset, r.nameLength, std::uint16_t(r.isDirectory() ? 1 : 0)});
    }
    entries.pool = names.snapshot();
    UnlockedReader reader(unlockedReaders);
    lock.unlock();
    bool holds = false;
    try {
        holds = orderHolds(order, dirCount, entries.spans.size(), entries, true);
    } catch (const std::bad_alloc &) {
        holds = false;
    }
    lock.lock();
    return holds;
}

bool Database::adoptNameOrder(std::vector<std::uint32_t> &order, std::uint32_t dirCount, bool namesChecked)
{
    if (!orderHolds(order, dirCount, records.size(), RecordEntries{*this}, !namesChecked))
        return false;
    nameIndex.reset();
    nameIndex.nameOrder.swap(order);
    nameIndex.nameDirCount = dirCount;
    nameIndex.built = 1;
    searchIndexReady = 1;
    searchIndexDirty = 0;
    return true;
}

bool Database::rebuildSearchIndex(std::unique_lock<std::mutex> &lock)
{
    while (rebuildRunning) {
        if (rebuildCancel.load())
            return searchIndexUsable();
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
        if (searchIndexUsable()) {
            searchIndexReady = 1;
            return true;
        }
    }

    qCDebug(lcSearch, "REBUILD start files=%zu dirty=%d ready=%d", records.size(), int(searchIndexDirty),
            int(searchIndexReady));
    QElapsedTimer timer;
    timer.start();

    if (records.empty()) {
        nameIndex.reset();
        searchIndexReady = 1;
        searchIndexDirty = 0;
        qCDebug(lcSearch, "REBUILD done (empty) %lld ms", timer.elapsed());
        return true;
    }

    rebuildCancel.store(0);
    rebuildRunning = 1;
    const std::uint32_t n = std::uint32_t(records.size());
    const std::uint64_t generation = layoutGeneration.load();

    // Snapshot: where each record's name is and whether it is a directory,
    // indexed by id, filled by all threads.
    struct NameSpan
    {
        std::uint32_t offset;
        std::uint16_t length;
        std::uint16_t directory;
    };
    const unsigned threads = detail::sortThreadCount();
    const unsigned parts = n < 32768 ? 1u : threads;
    std::unique_ptr<NameSpan[]> spans;
    NamePool::Snapshot pool;
    std::uint32_t dirCount = 0;
    try {
        spans.reset(new NameSpan[n]);
        std::vector<std::uint32_t> partDirs(parts, 0);
        detail::runParts(parts, [&](unsigned part) {
            std::uint32_t dirs = 0;
            for (std::size_t id = std::size_t(n) * part / parts; id < std::size_t(n) * (part + 1) / parts; ++id) {
                const FileRecord &r = records[id];
                spans[id] = NameSpan{r.nameOffset, r.nameLength, std::uint16_t(r.isDirectory() ? 1 : 0)};
                dirs += r.isDirectory();
            }
            partDirs[part] = dirs;
        });
        for (const std::uint32_t dirs : partDirs)
            dirCount += dirs;
        pool = names.snapshot();
    } catch (const std::bad_alloc &) {
        rebuildRunning = 0;
        searchIndexDirty = 1;
        lowMemory = 1;
        return searchIndexUsable();
    }

    std::vector<std::uint32_t> order;
    bool sortFailed = false;
    std::size_t scratchBytes = 0;
    {
        UnlockedReader reader(unlockedReaders);
        lock.unlock();
        if (unlockedReadHook)
            unlockedReadHook();
        try {
            const NameSpan *const span = spans.get();
            auto makeItem = [&pool, span](std::uint32_t id) {
                const NameSpan &s = span[id];
                const auto name = pool.view(s.offset, s.length);
                return SortItem{nameSortKey(name.first, name.second, 0), nameSortKey(name.first, name.second, 8),
                                id, s.length, std::uint8_t(s.directory)};
            };
            auto less = [&pool, span](const SortItem &a, const SortItem &b) {
                if (a.directory != b.directory)
                    return a.directory > b.directory;
                if (a.key0 != b.key0)
                    return a.key0 < b.key0;
                if (a.key1 != b.key1)
                    return a.key1 < b.key1;
                // Equal keys: when a name has at most 16 bytes it is a prefix
                // of the other (padding and a 0x80 byte encode alike).
                // Equal names keep the order of their ids, as names added
                // later join after the older ones (NameIndex::appendNewFiles).
                const std::uint32_t la = a.length;
                const std::uint32_t lb = b.length;
                if (la <= 16 || lb <= 16)
                    return la != lb ? la < lb : a.id < b.id;
                const auto na = pool.view(span[a.id].offset + 16, la - 16);
                const auto nb = pool.view(span[b.id].offset + 16, lb - 16);
                const int c = compareNameCaseless(na.first, na.second, nb.first, nb.second);
                return c != 0 ? c < 0 : a.id < b.id;
            };
            auto sortBucket = [&less](SortItem *begin, SortItem *end, SortItem *spare) {
                radixSortItems(begin, end, spare, less);
            };
            order.resize(n);
            scratchBytes = std::size_t(n) * (sizeof(NameSpan) + sizeof(std::uint32_t))
                           + detail::sampleSortIds<SortItem>(n, order.data(), makeItem, less, threads, sortBucket);
        } catch (const std::bad_alloc &) {
            sortFailed = true;
        }
        spans.reset();
        lock.lock();
    }
    lastRebuildScratchBytes = scratchBytes;

    if (sortFailed) {
        rebuildRunning = 0;
        lowMemory = 1;
        searchIndexDirty = 1;
        return searchIndexUsable();
    }
    if (rebuildCancel.load()) {
        rebuildRunning = 0;
        if (searchIndexUsable()) {
            searchIndexReady = 1;
            qCDebug(lcSearch, "REBUILD cancelled but existing index still usable %lld ms", timer.elapsed());
            return true;
        }
        searchIndexDirty = 1;
        qCDebug(lcSearch, "REBUILD cancelled %lld ms", timer.elapsed());
        return false;
    }
    if (!searchIndexDirty && searchIndexUsable()) {
        rebuildRunning = 0;
        searchIndexReady = 1;
        qCDebug(lcSearch, "REBUILD skipped (already usable) %lld ms", timer.elapsed());
        return true;
    }
    // Ids of the snapshot are only valid while the layout is the one it was
    // taken from; the size test also catches tables cut back in place.
    if (layoutGeneration.load() != generation || records.size() < n) {
        rebuildRunning = 0;
        searchIndexDirty = 1;
        qCDebug(lcSearch, "REBUILD stale snapshot (shrunk), retry later %lld ms", timer.elapsed());
        return searchIndexUsable();
    }

    nameIndex.dropPresortedOrders();
    nameIndex.nameOrder.swap(order);
    nameIndex.nameDirCount = dirCount;
    nameIndex.built = 1;
    if (records.size() > n)
        nameIndex.appendNewFiles(*this, n);
    if (nameIndex.nameOrder.size() == records.size()) {
        searchIndexReady = 1;
        searchIndexDirty = 0;
    } else {
        searchIndexDirty = 1;
    }
    rebuildRunning = 0;
    qCDebug(lcSearch, "REBUILD done %lld ms files=%zu sorted=%zu dirty=%d", timer.elapsed(), records.size(),
            nameIndex.nameOrder.size(), int(searchIndexDirty));
    return !searchIndexDirty;
}

namespace {

// tryEnsureSearchIndex with the lock already held.
bool ensureUsable(Database &db, std::unique_lock<std::mutex> &lock, bool allowRebuild)
{
    if (db.searchIndexUsable()) {
        db.searchIndexReady = 1;
        db.searchIndexDirty = 0;
        return true;
    }
    if (!allowRebuild)
        return false;
    if (db.nameIndex.built && db.nameIndex.nameOrder.size() < db.records.size()) {
        db.nameIndex.appendNewFiles(db, std::uint32_t(db.nameIndex.nameOrder.size()));
        if (db.searchIndexUsable()) {
            db.searchIndexReady = 1;
            db.searchIndexDirty = 0;
            qCDebug(lcSearch, "TryEnsure repaired via AppendNewFiles sorted=%zu", db.nameIndex.nameOrder.size());
            return true;
        }
    }
    qCDebug(lcSearch, "TryEnsure needs rebuild (files=%zu sorted=%zu dirty=%d ready=%d)", db.records.size(),
            db.nameIndex.nameOrder.size(), int(db.searchIndexDirty), int(db.searchIndexReady));
    return db.rebuildSearchIndex(lock);
}

} // namespace

bool Database::tryEnsureSearchIndex(bool allowRebuild)
{
    std::unique_lock<std::mutex> lock(catalogueMutex);
    return ensureUsable(*this, lock, allowRebuild);
}

void Database::idleMaintenance(bool allowCompaction)
{
    std::unique_lock<std::mutex> lock(catalogueMutex);
    const std::size_t slotCount = records.size();
    const bool due =
        tombstones != 0 && (tombstones >= 4096 || (slotCount >= 1 && slotCount < std::size_t(tombstones) * 50));
    if (due && allowCompaction) {
        qCDebug(lcSearch, "idle compact tombstones=%zu slots=%zu", std::size_t(tombstones), slotCount);
        compact(lock);
        return;
    }
    if (due)
        qCDebug(lcSearch, "idle compact deferred (live results) tombstones=%zu", std::size_t(tombstones));
    if (searchIndexDirty || !searchIndexUsable()) {
        qCDebug(lcSearch, "idle rebuild (dirty=%d tombstones=%zu)", int(searchIndexDirty),
                std::size_t(tombstones));
        rebuildSearchIndex(lock);
    }
}

bool Database::compact(std::unique_lock<std::mutex> &lock)
{
    if (tombstones == 0)
        return true;
    // In place: the table keeps its capacity, so the appends that follow
    // do not make it grow (and copy every record) again.
    std::vector<std::uint32_t> removed;
    removed.reserve(tombstones);
    std::size_t kept = 0;
    for (std::size_t id = 0; id < records.size(); ++id) {
        if (records[id].isTombstone()) {
            removed.push_back(std::uint32_t(id));
            continue;
        }
        if (kept != id)
            records[kept] = records[id];
        ++kept;
    }
    const IdRenumbering newIdOf(std::move(removed), std::uint32_t(records.size()));
    records.resize(kept);
    tombstones = 0;
    layoutGeneration.fetch_add(1);
    parentNameIndex.renumber(newIdOf, layoutGeneration.load());
    // The live records keep their order, so every id-based structure
    // follows in one linear pass instead of being made again: the record
    // map's values are renumbered in place, and the name order (with the
    // valid presorted orders) drops the removed ids and stays sorted. The
    // records the order did not hold yet are merged after it, as appends
    // are. Only an order that was not built is sorted from scratch.
    if (frnMapsBuilt && !recordMap.renumberValues(newIdOf, IdRenumbering::Removed))
        frnMapsBuilt = 0; // held a removed record: made again below
    ensureFrnMaps();
    const bool orderComplete = nameIndex.built && nameIndex.nameOrder.size() <= newIdOf.oldSize();
    if (!orderComplete) {
        nameIndex.reset();
        searchIndexReady = 0;
        searchIndexDirty = 1;
        return rebuildSearchIndex(lock);
    }
    const std::uint32_t ordered = nameIndex.dropRemovedIds(newIdOf);
    nameIndex.appendNewFiles(*this, ordered);
    const bool usable = searchIndexUsable();
    searchIndexReady = usable ? 1 : 0;
    searchIndexDirty = usable ? 0 : 1;
    return usable || rebuildSearchIndex(lock);
}

void Database::ensureExtensionBucket(const char *ext, std::uint32_t length)
{
    if (!ext || length == 0)
        return;
    std::unique_lock<std::mutex> lock(catalogueMutex);
    if (searchIndexUsable()) {
        searchIndexReady = 1;
    } else if (!rebuildSearchIndex(lock)) {
        return;
    }
    std::string key(ext, length);
    for (char &c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (nameIndex.extensionBuckets.count(key))
        return;

    const std::uint64_t generation = layoutGeneration.load();
    const std::uint32_t n = std::uint32_t(records.size());
    std::vector<std::uint32_t> bucket;
    bool failed = false;
    {
        UnlockedReader reader(unlockedReaders);
        std::vector<std::pair<std::uint32_t, std::uint16_t>> spans;
        NamePool::Snapshot pool;
        try {
            spans.reserve(n);
            for (const FileRecord &r : records)
                spans.emplace_back(r.nameOffset, r.nameLength);
            pool = names.snapshot();
        } catch (const std::bad_alloc &) {
            lowMemory = 1;
            return;
        }
        lock.unlock();
        if (unlockedReadHook)
            unlockedReadHook();
        qCDebug(lcSearch, "EnsureExtensionBucket build .%s over %zu files...", key.c_str(), std::size_t(n));
        QElapsedTimer timer;
        timer.start();
        try {
            for (std::uint32_t id = 0; id < n; ++id) {
                const auto name = pool.view(spans[id].first, spans[id].second);
                if (!name.first)
                    continue;
                const char *dot = nullptr;
                for (std::uint32_t i = name.second; i-- > 0;) {
                    if (name.first[i] == '.') {
                        dot = name.first + i;
                        break;
                    }
                }
                if (!dot)
                    continue;
                const std::uint32_t tail = std::uint32_t(name.first + name.second - dot - 1);
                if (tail != length)
                    continue;
                bool same = true;
                for (std::uint32_t i = 0; i < length && same; ++i)
                    same = char(std::tolower(static_cast<unsigned char>(dot[1 + i]))) == key[i];
                if (same)
                    bucket.push_back(id);
            }
        } catch (const std::bad_alloc &) {
            failed = true;
        }
        lock.lock();
        if (failed) {
            lowMemory = 1;
            return;
        }
        // A bucket is only stored for the numbering it was built from; records
        // appended meanwhile are added here, as appendNewFiles does for
        // existing buckets.
        if (nameIndex.built && layoutGeneration.load() == generation && records.size() >= n
            && !nameIndex.extensionBuckets.count(key)) {
            for (std::uint32_t id = n; id < records.size(); ++id) {
                const auto name = recordName(records[id]);
                if (extensionOf(name.first, name.second) == key)
                    bucket.push_back(id);
            }
            try {
                nameIndex.extensionBuckets.emplace(key, std::move(bucket));
            } catch (const std::bad_alloc &) {
                lowMemory = 1;
            }
            qCDebug(lcSearch, "EnsureExtensionBucket done %lld ms", timer.elapsed());
        }
    }
}

template<typename Less>
void Database::ensurePresortedOrder(std::uint8_t &valid, std::vector<std::uint32_t> &target, Less less)
{
    std::unique_lock<std::mutex> lock(catalogueMutex);
    if (!ensureUsable(*this, lock, true) || !nameIndex.built || nameIndex.nameOrder.empty() || valid)
        return;
    try {
        std::vector<std::uint32_t> order = nameIndex.nameOrder;
        std::vector<std::uint32_t> scratch(order.size());
        // The lock stays held: the comparators read the tables.
        detail::parallelSort(order.data(), order.size(), scratch.data(), less, detail::sortThreadCount());
        target.swap(order);
        valid = 1;
    } catch (const std::bad_alloc &) {
        lowMemory = 1;
        shrinkToFit();
    }
}

void Database::ensurePathOrder()
{
    std::unique_lock<std::mutex> lock(catalogueMutex);
    if (!ensureUsable(*this, lock, true) || !nameIndex.built || nameIndex.nameOrder.empty()
        || nameIndex.pathOrderValid)
        return;
    try {
        // comparePath orders records by their folder chains, so the folders
        // are ranked once by their own chains (the same 64-folder cap), and
        // records then compare by (letter, rank of the parent, name). Two
        // distinct folders with equal names at the first differing level
        // compare equal under comparePath; the rank breaks that tie as the
        // result sort does (compareFolders: bytes, then index), which
        // comparePath allows.
        const std::uint32_t nf = std::uint32_t(folders.size());
        std::vector<std::uint32_t> chainStart(std::size_t(nf) + 1, 0);
        std::vector<std::uint32_t> chains;
        chains.reserve(std::size_t(nf) * 4);
        for (std::uint32_t f = 0; f < nf; ++f) {
            const std::size_t begin = chains.size();
            std::uint32_t current = f;
            while (chains.size() - begin < 64) {
                chains.push_back(current);
                const std::uint32_t parent = folders[current].parent;
                if (parent == current || parent >= nf)
                    break;
                current = parent;
            }
            std::reverse(chains.begin() + long(begin), chains.end());
            chainStart[f + 1] = std::uint32_t(chains.size());
        }
        std::vector<std::uint32_t> byChain(nf);
        for (std::uint32_t f = 0; f < nf; ++f)
            byChain[f] = f;
        std::sort(byChain.begin(), byChain.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::uint32_t *ca = chains.data() + chainStart[a];
            const std::uint32_t *cb = chains.data() + chainStart[b];
            const std::uint32_t la = chainStart[a + 1] - chainStart[a];
            const std::uint32_t lb = chainStart[b + 1] - chainStart[b];
            for (std::uint32_t i = 0; i < la && i < lb; ++i) {
                if (ca[i] == cb[i])
                    continue;
                return compareFolders(*this, ca[i], cb[i]) < 0;
            }
            return la < lb;
        });
        std::vector<std::uint32_t>().swap(chains);
        std::vector<std::uint32_t>().swap(chainStart);
        std::vector<std::uint32_t> rank(nf);
        for (std::uint32_t pos = 0; pos < nf; ++pos)
            rank[byChain[pos]] = pos + 1; // 0: no parent folder, before every chain
        std::vector<std::uint32_t>().swap(byChain);

        const std::uint32_t *const ranks = rank.data();
        auto less = [this, ranks, nf](std::uint32_t a, std::uint32_t b) {
            const FileRecord &ra = records[a];
            const FileRecord &rb = records[b];
            if (ra.isDirectory() != rb.isDirectory())
                return ra.isDirectory();
            if (ra.letter != rb.letter)
                return ra.letter < rb.letter;
            const std::uint32_t pa = ra.parent < nf ? ranks[ra.parent] : 0;
            const std::uint32_t pb = rb.parent < nf ? ranks[rb.parent] : 0;
            if (pa != pb)
                return pa < pb;
            const auto na = recordName(ra);
            const auto nb = recordName(rb);
            const int c = compareNameCaseless(na.first, na.second, nb.first, nb.second);
            return c != 0 ? c < 0 : a < b;
        };
        std::vector<std::uint32_t> order = nameIndex.nameOrder;
        std::vector<std::uint32_t> scratch(order.size());
        detail::parallelSort(order.data(), order.size(), scratch.data(), less, detail::sortThreadCount());
        nameIndex.pathOrder.swap(order);
        std::uint32_t dirs = 0;
        while (dirs < nameIndex.pathOrder.size() && records[nameIndex.pathOrder[dirs]].isDirectory())
            ++dirs;
        nameIndex.pathDirCount = dirs;
        nameIndex.pathOrderValid = 1;
    } catch (const std::bad_alloc &) {
        lowMemory = 1;
        shrinkToFit();
    }
}

void Database::ensureSizeOrder()
{
    ensurePresortedOrder(nameIndex.sizeOrderValid, nameIndex.sizeOrder,
                         [this](std::uint32_t a, std::uint32_t b) { return sizeLess(*this, a, b); });
}

void Database::ensureDateOrder()
{
    ensurePresortedOrder(nameIndex.dateOrderValid, nameIndex.dateOrder,
                         [this](std::uint32_t a, std::uint32_t b) { return dateLess(*this, a, b); });
}

} // namespace seek
