#include "search/engine/ResultSort.h"

#include <algorithm>
#include <unordered_map>

#include "search/engine/Database.h"
#include "search/engine/NameIndex.h"
#include "search/engine/NameSortKey_p.h"

namespace seek {

namespace {

constexpr int kMaxChainDepth = 64;

struct SortItem
{
    uint32_t id;
    bool stale; // outside the record table
    bool directory;
    uint8_t letter;
    uint32_t pathRank; // rank of the parent folder in path order
    uint64_t size;
    uint32_t mtime;
    const char *name; // in the pool's chunks, kept alive by a snapshot
    uint32_t nameLength;
    uint64_t key0; // the first 16 name bytes as sort keys
    uint64_t key1;
};

// The folder and its ancestors, outermost first, at most 64.
std::vector<uint32_t> chainOf(const Database &db, uint32_t folder)
{
    std::vector<uint32_t> chain;
    uint32_t current = folder;
    while (current < db.folders.size() && chain.size() < size_t(kMaxChainDepth)) {
        chain.push_back(current);
        const uint32_t parent = db.folders[current].parent;
        if (parent == current || parent >= db.folders.size())
            break;
        current = parent;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Ranks the distinct parent folders of the items by their chains: level by
// level, the first differing folder decides; a chain that is a prefix of
// another comes first, so a folder's entries precede its subfolders'.
void rankParents(const Database &db, std::vector<SortItem> &items)
{
    std::unordered_map<uint32_t, uint32_t> rankOf;
    std::vector<uint32_t> parents;
    for (const SortItem &item : items) {
        if (item.stale)
            continue;
        const uint32_t parent = db.records[item.id].parent;
        if (rankOf.emplace(parent, 0).second)
            parents.push_back(parent);
    }
    std::vector<std::vector<uint32_t>> chains(parents.size());
    std::unordered_map<uint32_t, size_t> slot;
    for (size_t k = 0; k < parents.size(); ++k) {
        chains[k] = chainOf(db, parents[k]);
        slot.emplace(parents[k], k);
    }
    std::vector<size_t> order(parents.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const std::vector<uint32_t> &a = chains[x], &b = chains[y];
        const size_t n = std::min(a.size(), b.size());
        for (size_t level = 0; level < n; ++level) {
            if (a[level] != b[level])
                // Two different folders whose names are equal without case
                // (possible on file systems that tell case apart) must not
                // compare equal, or the records of the two would interleave
                // by id, which breaks transitivity.
                return compareFolders(db, a[level], b[level]) < 0;
        }
        if (a.size() != b.size())
            return a.size() < b.size();
        return parents[x] < parents[y]; // parents outside the table: empty chains
    });
    for (size_t r = 0; r < order.size(); ++r)
        rankOf[parents[order[r]]] = uint32_t(r);
    for (SortItem &item : items) {
        if (!item.stale)
            item.pathRank = rankOf[db.records[item.id].parent];
    }
}

int compareNames(const SortItem &a, const SortItem &b)
{
    if (a.key0 != b.key0)
        return a.key0 < b.key0 ? -1 : 1;
    if (a.key1 != b.key1)
        return a.key1 < b.key1 ? -1 : 1;
    return compareRecordNames(a.name, a.nameLength, b.name, b.nameLength);
}

} // namespace

int compareRecordNames(const char *a, uint32_t aLength, const char *b, uint32_t bLength)
{
    return compareNameCaseless(a, aLength, b, bLength);
}

FileIdListPtr sortFileIds(Database *catalogue, const FileIdListPtr &ids, int sortKey, bool descending)
{
    auto sorted = std::make_shared<FileIdList>(ids ? *ids : FileIdList());
    if (!catalogue || sorted->size() < 2)
        return sorted;

    // What the order needs is copied under the catalogue lock (the names stay
    // readable through a snapshot of the pool); the sort itself runs without
    // it, so that the views and the monitors are not held up by it.
    std::unique_lock<std::mutex> lock(catalogue->catalogueMutex);
    const Database &db = *catalogue;
    const uint32_t count = uint32_t(db.records.size());
    const NamePool::Snapshot names = db.names.snapshot();

    std::vector<SortItem> items(sorted->size());
    for (size_t k = 0; k < items.size(); ++k) {
        SortItem &item = items[k];
        item = SortItem{(*sorted)[k], true, false, 0, 0, 0, 0, nullptr, 0, 0, 0};
        if (item.id >= count)
            continue;
        const FileRecord &rec = db.records[item.id];
        const auto name = db.recordName(rec);
        item.stale = false;
        item.directory = rec.isDirectory();
        item.letter = rec.letter;
        item.size = rec.isDirectory() ? 0 : rec.size;
        item.mtime = rec.mtime;
        item.name = name.first;
        item.nameLength = name.first ? name.second : 0;
        item.key0 = nameSortKey(item.name, item.nameLength, 0);
        item.key1 = nameSortKey(item.name, item.nameLength, 8);
    }
    if (sortKey == SortByPath)
        rankParents(db, items);
    lock.unlock();

    // Each branch is a strict weak order: stale ids are all above every
    // valid id, so ordering them by id keeps them consistently last.
    auto comesFirst = [sortKey, descending](const SortItem &a, const SortItem &b) {
        if (a.stale || b.stale)
            return a.id < b.id;
        switch (sortKey) {
        case SortBySize:
            if (a.size != b.size)
                return descending ? a.size > b.size : a.size < b.size;
            return compareNames(a, b) < 0;
        case SortByModified:
            if (a.mtime != b.mtime)
                return descending ? a.mtime > b.mtime : a.mtime < b.mtime;
            return compareNames(a, b) < 0;
        case SortByPath: {
            if (a.directory != b.directory)
                return a.directory;
            int c = a.letter < b.letter ? -1 : a.letter > b.letter ? 1 : 0;
            if (c == 0)
                c = a.pathRank < b.pathRank ? -1 : a.pathRank > b.pathRank ? 1 : 0;
            if (c == 0)
                c = compareNames(a, b);
            if (c == 0)
                return a.id < b.id;
            return descending ? c > 0 : c < 0;
        }
        default: {
            if (a.directory != b.directory)
                return a.directory;
            const int c = compareNames(a, b);
            if (c == 0)
                return a.id < b.id;
            return descending ? c > 0 : c < 0;
        }
        }
    };
    std::stable_sort(items.begin(), items.end(), comesFirst);
    for (size_t k = 0; k < items.size(); ++k)
        (*sorted)[k] = items[k].id;
    return sorted;
}

} // namespace seek
