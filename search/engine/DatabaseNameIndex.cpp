// The name-index operations of seek::Database: repair, rebuild, compaction,
// extension buckets and presorted orders.

#include "Database.h"

#include "ParallelSort_p.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <new>
#include <thread>

namespace seek {

namespace {

// One record of the rebuild snapshot. `key` holds the first 8 name bytes,
// A-Z folded and flipped at bit 7 so that unsigned comparison gives the
// signed-byte order; a name's end pads with 0. A smaller key therefore means
// a smaller name, and equal keys fall back to comparing the whole names.
struct SortItem
{
    std::uint64_t key;
    std::uint32_t id;
    std::uint32_t offset;
};

inline std::uint64_t nameKey(const char *bytes, std::uint32_t length)
{
    std::uint64_t key = 0;
    for (std::uint32_t i = 0; i < 8; ++i) {
        std::uint8_t b = 0;
        if (i < length && bytes) {
            std::uint8_t c = static_cast<std::uint8_t>(bytes[i]);
            if (c >= 'A' && c <= 'Z')
                c = std::uint8_t(c + 32);
            b = std::uint8_t(c ^ 0x80);
        }
        key = (key << 8) | b;
    }
    return key;
}

template<typename Fn>
void forEachRange(std::size_t n, unsigned threads, Fn fn)
{
    if (threads <= 1 || n < 32768) {
        fn(std::size_t(0), n);
        return;
    }
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        const std::size_t lo = n * t / threads;
        const std::size_t hi = n * (t + 1) / threads;
        workers.emplace_back([=] { fn(lo, hi); });
    }
    for (std::thread &w : workers)
        w.join();
}

// Counts a task that reads the name pool outside the catalogue mutex.
struct UnlockedReader
{
    explicit UnlockedReader(std::atomic<std::int32_t> &count) : m_count(count) { ++m_count; }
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
            qDebug("[search-index] DIRTY after AppendNewFiles (sorted=%zu files=%zu)",
                   nameIndex.nameOrder.size(), records.size());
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

    qDebug("[search-index] REBUILD start files=%zu dirty=%d ready=%d", records.size(),
           int(searchIndexDirty), int(searchIndexReady));
    QElapsedTimer timer;
    timer.start();

    if (records.empty()) {
        nameIndex.reset();
        searchIndexReady = 1;
        searchIndexDirty = 0;
        qDebug("[search-index] REBUILD done (empty) %lld ms", timer.elapsed());
        return true;
    }

    rebuildCancel.store(0);
    rebuildRunning = 1;
    const std::uint32_t n = std::uint32_t(records.size());
    const std::uint64_t generation = layoutGeneration.load();

    // Snapshot: directories first, then files; each item carries its name's
    // offset, the lengths go to a side table indexed by id.
    std::vector<SortItem> items;
    std::vector<std::uint16_t> lengths;
    NamePool::Snapshot pool;
    std::uint32_t dirCount = 0;
    try {
        items.resize(n);
        lengths.resize(n);
        for (const FileRecord &r : records)
            dirCount += r.isDirectory();
        std::uint32_t nextDir = 0;
        std::uint32_t nextFile = dirCount;
        for (std::uint32_t id = 0; id < n; ++id) {
            const FileRecord &r = records[id];
            lengths[id] = r.nameLength;
            items[r.isDirectory() ? nextDir++ : nextFile++] = SortItem{0, id, r.nameOffset};
        }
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
            const unsigned threads = detail::sortThreadCount();
            forEachRange(n, threads, [&](std::size_t lo, std::size_t hi) {
                for (std::size_t i = lo; i < hi; ++i) {
                    SortItem &item = items[i];
                    const auto name = pool.view(item.offset, lengths[item.id]);
                    item.key = nameKey(name.first, name.second);
                }
            });
            auto less = [&pool, &lengths](const SortItem &a, const SortItem &b) {
                if (a.key != b.key)
                    return a.key < b.key;
                const auto na = pool.view(a.offset, lengths[a.id]);
                const auto nb = pool.view(b.offset, lengths[b.id]);
                return compareNameCaseless(na.first, na.second, nb.first, nb.second) < 0;
            };
            std::vector<SortItem> scratch(n);
            detail::parallelSort(items.data(), dirCount, scratch.data(), less, threads);
            detail::parallelSort(items.data() + dirCount, n - dirCount, scratch.data(), less, threads);
            scratchBytes = (items.capacity() + scratch.capacity()) * sizeof(SortItem)
                    + lengths.capacity() * sizeof(std::uint16_t);
            std::vector<SortItem>().swap(scratch);
            order.resize(n);
            for (std::uint32_t i = 0; i < n; ++i)
                order[i] = items[i].id;
            scratchBytes = std::max(scratchBytes, items.capacity() * sizeof(SortItem)
                                    + lengths.capacity() * sizeof(std::uint16_t)
                                    + order.capacity() * sizeof(std::uint32_t));
        } catch (const std::bad_alloc &) {
            sortFailed = true;
        }
        std::vector<SortItem>().swap(items);
        std::vector<std::uint16_t>().swap(lengths);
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
            qDebug("[search-index] REBUILD cancelled but existing index still usable %lld ms", timer.elapsed());
            return true;
        }
        searchIndexDirty = 1;
        qDebug("[search-index] REBUILD cancelled %lld ms", timer.elapsed());
        return false;
    }
    if (!searchIndexDirty && searchIndexUsable()) {
        rebuildRunning = 0;
        searchIndexReady = 1;
        qDebug("[search-index] REBUILD skipped (already usable) %lld ms", timer.elapsed());
        return true;
    }
    // Ids of the snapshot are only valid while the layout is the one it was
    // taken from; the size test also catches tables cut back in place.
    if (layoutGeneration.load() != generation || records.size() < n) {
        rebuildRunning = 0;
        searchIndexDirty = 1;
        qDebug("[search-index] REBUILD stale snapshot (shrunk), retry later %lld ms", timer.elapsed());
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
    qDebug("[search-index] REBUILD done %lld ms files=%zu sorted=%zu dirty=%d", timer.elapsed(),
           records.size(), nameIndex.nameOrder.size(), int(searchIndexDirty));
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
            qDebug("[search-index] TryEnsure repaired via AppendNewFiles sorted=%zu",
                   db.nameIndex.nameOrder.size());
            return true;
        }
    }
    qDebug("[search-index] TryEnsure needs rebuild (files=%zu sorted=%zu dirty=%d ready=%d)",
           db.records.size(), db.nameIndex.nameOrder.size(), int(db.searchIndexDirty),
           int(db.searchIndexReady));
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
    const bool due = tombstones != 0
            && (tombstones >= 4096 || (slotCount >= 1 && slotCount < std::size_t(tombstones) * 50));
    if (due && allowCompaction) {
        qDebug("[search-index] idle compact tombstones=%zu slots=%zu", std::size_t(tombstones), slotCount);
        compact(lock);
        return;
    }
    if (due)
        qDebug("[search-index] idle compact deferred (live results) tombstones=%zu", std::size_t(tombstones));
    if (searchIndexDirty || !searchIndexUsable()) {
        qDebug("[search-index] idle rebuild (dirty=%d tombstones=%zu)", int(searchIndexDirty),
               std::size_t(tombstones));
        rebuildSearchIndex(lock);
    }
}

bool Database::compact(std::unique_lock<std::mutex> &lock)
{
    if (tombstones == 0)
        return true;
    std::vector<FileRecord> live;
    live.reserve(records.size() - std::min<std::size_t>(tombstones, records.size()));
    for (const FileRecord &r : records)
        if (!r.isTombstone())
            live.push_back(r);
    records.swap(live);
    std::vector<FileRecord>().swap(live);
    tombstones = 0;
    // Every id-based structure goes with the old numbering: the name order,
    // the presorted orders and the extension buckets.
    nameIndex.reset();
    dropFrnMaps();
    ensureFrnMaps();
    searchIndexReady = 0;
    searchIndexDirty = 1;
    layoutGeneration.fetch_add(1);
    return rebuildSearchIndex(lock);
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
        qDebug("[search-index] EnsureExtensionBucket build .%s over %zu files...", key.c_str(), std::size_t(n));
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
            qDebug("[search-index] EnsureExtensionBucket done %lld ms", timer.elapsed());
        }
    }
}

template<typename Less>
void Database::ensurePresortedOrder(int which, Less less)
{
    std::unique_lock<std::mutex> lock(catalogueMutex);
    if (!ensureUsable(*this, lock, true) || !nameIndex.built || nameIndex.nameOrder.empty())
        return;
    std::uint8_t &valid = which == 0 ? nameIndex.pathOrderValid
                                     : which == 1 ? nameIndex.sizeOrderValid : nameIndex.dateOrderValid;
    std::vector<std::uint32_t> &target = which == 0 ? nameIndex.pathOrder
                                                    : which == 1 ? nameIndex.sizeOrder : nameIndex.dateOrder;
    if (valid)
        return;
    try {
        std::vector<std::uint32_t> order = nameIndex.nameOrder;
        std::vector<std::uint32_t> scratch(order.size());
        // The lock stays held: the comparators read the tables.
        detail::parallelSort(order.data(), order.size(), scratch.data(), less, detail::sortThreadCount());
        target.swap(order);
        if (which == 0) {
            std::uint32_t dirs = 0;
            while (dirs < target.size() && target[dirs] < records.size() && records[target[dirs]].isDirectory())
                ++dirs;
            nameIndex.pathDirCount = dirs;
        }
        valid = 1;
    } catch (const std::bad_alloc &) {
        lowMemory = 1;
        shrinkToFit();
    }
}

void Database::ensurePathOrder()
{
    ensurePresortedOrder(0, [this](std::uint32_t a, std::uint32_t b) { return comparePathDirsFirst(*this, a, b) < 0; });
}

void Database::ensureSizeOrder()
{
    ensurePresortedOrder(1, [this](std::uint32_t a, std::uint32_t b) { return sizeLess(*this, a, b); });
}

void Database::ensureDateOrder()
{
    ensurePresortedOrder(2, [this](std::uint32_t a, std::uint32_t b) { return dateLess(*this, a, b); });
}

} // namespace seek
