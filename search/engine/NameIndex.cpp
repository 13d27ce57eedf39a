/*
 * Keeps record ids sorted by name, directories before files, and defines the comparisons for name,
 * path, size and date orders. appendNewFiles merges new records into the existing order instead of
 * sorting everything again, dropRemovedIds filters and renumbers it after a compaction, and
 * prefixRanges finds names in it by binary search. They rely on nameOrder being sorted by
 * compareNameDirsFirst and on nameDirCount marking where the files begin. After a compaction the
 * removed ids must go first; only then can the records behind them be appended.
 */
#include "NameIndex.h"

#include "Database.h"
#include "IdRenumbering.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace seek {

namespace {

// 'A' (0x41) folds to 0x61 and gives 97, while the UTF-8 lead byte 0xC3 gives -61 and sorts before
// ASCII. The cast to signed char is spelled out because plain char is unsigned on some platforms,
// where the order would otherwise differ.
inline int foldSigned(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z')
        u = static_cast<unsigned char>(u + 32);
    return static_cast<signed char>(u);
}

inline char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// A null pointer yields an empty string, whatever the length says.
std::string lowerAscii(const char *bytes, std::uint32_t length)
{
    std::string s(bytes ? bytes : "", bytes ? length : 0);
    for (char &c : s)
        c = asciiLower(c);
    return s;
}

// Compares a name with a prefix over min(name, prefix) bytes; a shorter name
// with equal bytes counts as smaller.
int comparePrefix(const char *name, std::uint32_t nameLength, const char *prefix, std::uint32_t prefixLength)
{
    const std::uint32_t n = std::min(nameLength, prefixLength);
    for (std::uint32_t i = 0; i < n; ++i) {
        const int a = foldSigned(name[i]);
        const int b = foldSigned(prefix[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // A result of 0 means that the name starts with the prefix, not that the two are equal: for
    // the prefix "read", "README" gives 0 and "re" gives -1.
    return nameLength < prefixLength ? -1 : 0;
}

} // namespace

// "Readme" and "README" compare equal, so a caller that needs a strict order must break ties
// itself. Letters outside A-Z are not folded and keep their case.
int compareNameCaseless(const char *a, std::uint32_t aLength, const char *b, std::uint32_t bLength)
{
    const std::uint32_t n = std::min(aLength, bLength);
    for (std::uint32_t i = 0; i < n; ++i) {
        const int x = foldSigned(a[i]);
        const int y = foldSigned(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (aLength == bLength)
        return 0;
    return aLength < bLength ? -1 : 1;
}

int compareNameDirsFirst(const Database &db, std::uint32_t a, std::uint32_t b)
{
    if (a == b)
        return 0;
    const std::size_t n = db.records.size();
    // Ids outside the table are equal to each other and greater than those inside. This keeps the
    // comparison consistent for sorting and stops the record reads below from running past the
    // table.
    if (a >= n || b >= n)
        return a >= n ? (b >= n ? 0 : 1) : -1;
    const FileRecord &ra = db.records[a];
    const FileRecord &rb = db.records[b];
    if (ra.isDirectory() != rb.isDirectory())
        return ra.isDirectory() ? -1 : 1;
    const auto na = db.recordName(ra);
    const auto nb = db.recordName(rb);
    return compareNameCaseless(na.first, na.second, nb.first, nb.second);
}

// Both indices are used unchecked and must lie inside db.folders.
int compareFolders(const Database &db, std::uint32_t a, std::uint32_t b)
{
    const auto na = db.folderName(db.folders[a]);
    const auto nb = db.folderName(db.folders[b]);
    int c = compareNameCaseless(na.first, na.second, nb.first, nb.second);
    if (c != 0)
        return c;
    const std::uint32_t n = std::min(na.second, nb.second);
    // Reached only when the names match apart from ASCII case, so the raw bytes decide: "B" (0x42)
    // goes before "b" (0x62). An empty name skips memcmp, which must not be given a null pointer
    // even for zero bytes.
    c = n ? std::memcmp(na.first, nb.first, n) : 0;
    if (c != 0)
        return c;
    if (na.second != nb.second)
        return na.second < nb.second ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

std::vector<std::uint32_t> folderChain(const Database &db, std::uint32_t recordId)
{
    std::vector<std::uint32_t> chain;
    if (recordId >= db.records.size())
        return chain;
    std::uint32_t current = db.records[recordId].parent;
    // The limit of 64 also ends the walk when parent links form a loop. A deeper path keeps its 64
    // innermost folders and loses the outermost ones.
    while (current < db.folders.size() && chain.size() < 64) {
        chain.push_back(current);
        const std::uint32_t parent = db.folders[current].parent;
        // The walk ends at a folder that is its own parent or whose parent is outside the table;
        // that folder is already in the chain.
        if (parent == current || parent >= db.folders.size())
            break;
        current = parent;
    }
    // Collected from the record upwards, so the chain is turned round to let two chains be
    // compared level by level from the root.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

int comparePath(const Database &db, std::uint32_t a, std::uint32_t b)
{
    if (a == b)
        return 0;
    const std::size_t n = db.records.size();
    if (a >= n || b >= n)
        return a >= n ? (b >= n ? 0 : 1) : -1;
    const FileRecord &ra = db.records[a];
    const FileRecord &rb = db.records[b];
    if (ra.letter != rb.letter)
        return ra.letter < rb.letter ? -1 : 1;
    // Both chains are built afresh on each call, which makes sorting by path much dearer than
    // sorting by name.
    const std::vector<std::uint32_t> ca = folderChain(db, a);
    const std::vector<std::uint32_t> cb = folderChain(db, b);
    const std::size_t common = std::min(ca.size(), cb.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (ca[i] != cb[i]) {
            const auto fa = db.folderName(db.folders[ca[i]]);
            const auto fb = db.folderName(db.folders[cb[i]]);
            return compareNameCaseless(fa.first, fa.second, fb.first, fb.second);
        }
    }
    // One chain is the start of the other here, so the record higher up goes first: "a/z.txt" with
    // the chain [a] precedes "a/b/c.txt" with [a, b].
    if (ca.size() != cb.size())
        return ca.size() < cb.size() ? -1 : 1;
    const auto na = db.recordName(ra);
    const auto nb = db.recordName(rb);
    return compareNameCaseless(na.first, na.second, nb.first, nb.second);
}

int comparePathDirsFirst(const Database &db, std::uint32_t a, std::uint32_t b)
{
    if (a == b)
        return 0;
    const std::size_t n = db.records.size();
    // Needed ahead of comparePath's own check, because the directory flags are read first.
    if (a >= n || b >= n)
        return a >= n ? (b >= n ? 0 : 1) : -1;
    const bool da = db.records[a].isDirectory();
    const bool dbDir = db.records[b].isDirectory();
    if (da != dbDir)
        return da ? -1 : 1;
    return comparePath(db, a, b);
}

bool sizeLess(const Database &db, std::uint32_t a, std::uint32_t b)
{
    const std::size_t n = db.records.size();
    // An id outside the table counts as size 0, so it sorts among directories and empty files, not
    // last as in the name and path comparisons.
    const std::uint64_t sa = a < n && !db.records[a].isDirectory() ? db.records[a].size : 0;
    const std::uint64_t sb = b < n && !db.records[b].isDirectory() ? db.records[b].size : 0;
    if (sa != sb)
        return sa < sb;
    // The id makes the order strict: of two empty files with ids 5 and 9, 5 goes first, whichever
    // sort is used.
    return a < b;
}

bool dateLess(const Database &db, std::uint32_t a, std::uint32_t b)
{
    const std::size_t n = db.records.size();
    // Directories keep their own time here, unlike their size in sizeLess; an id outside the table
    // counts as time 0.
    const std::uint32_t ta = a < n ? db.records[a].mtime : 0;
    const std::uint32_t tb = b < n ? db.records[b].mtime : 0;
    if (ta != tb)
        return ta < tb;
    return a < b;
}

std::string extensionOf(const char *name, std::uint32_t length)
{
    if (!name || length == 0)
        return std::string();
    // The test comes before the decrement, so the unsigned index runs from length - 1 down to 0
    // without wrapping.
    for (std::uint32_t i = length; i-- > 0;) {
        if (name[i] == '.') {
            if (i + 1 == length)
                return std::string();
            // For "photo.JPG" the length is 9 and the dot is at 5, so 9 - 5 - 1 = 3 bytes are
            // taken and lowered to "jpg".
            return lowerAscii(name + i + 1, length - i - 1);
        }
    }
    return std::string();
}

NameIndex::NameIndex()
{
    extensionBuckets.max_load_factor(1.0f);
    extensionBuckets.rehash(8);
}

void NameIndex::reset()
{
    built = 0;
    pathOrderValid = sizeOrderValid = dateOrderValid = 0;
    nameDirCount = pathDirCount = 0;
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<std::uint32_t>().swap(nameOrder);
    std::vector<std::uint32_t>().swap(pathOrder);
    std::vector<std::uint32_t>().swap(sizeOrder);
    std::vector<std::uint32_t>().swap(dateOrder);
    clearExtensionBuckets();
}

// nameOrder and nameDirCount stay as they are, so prefix searches go on working.
void NameIndex::dropPresortedOrders()
{
    pathOrderValid = sizeOrderValid = dateOrderValid = 0;
    pathDirCount = 0;
    std::vector<std::uint32_t>().swap(pathOrder);
    std::vector<std::uint32_t>().swap(sizeOrder);
    std::vector<std::uint32_t>().swap(dateOrder);
}

void NameIndex::clearExtensionBuckets()
{
    extensionBuckets.clear();
}

namespace {

// Drops the removed ids of one order and renumbers the others; `leading`
// (when given) counts the directories at its front and is recounted.
void renumberOrder(std::vector<std::uint32_t> &order, const IdRenumbering &newIdOf, std::uint32_t *leading)
{
    // kept never passes i, so writing in place cannot overwrite an entry still to be read. With
    // the order {4, 1, 3}, id 1 removed and 3 and 4 renumbered to 2 and 3, the result is {3, 2}; a
    // leading count of 2 becomes 1.
    std::size_t kept = 0;
    std::uint32_t leadingKept = 0;
    const std::size_t lead = leading ? std::min<std::size_t>(*leading, order.size()) : 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t id = newIdOf(order[i]);
        if (id == IdRenumbering::Removed)
            continue;
        leadingKept += i < lead;
        order[kept++] = id;
    }
    order.resize(kept);
    if (leading)
        *leading = leadingKept;
}

} // namespace

std::uint32_t NameIndex::dropRemovedIds(const IdRenumbering &newIdOf)
{
    renumberOrder(nameOrder, newIdOf, &nameDirCount);
    // An order without its valid flag is left alone, since its content does not count.
    if (pathOrderValid)
        renumberOrder(pathOrder, newIdOf, &pathDirCount);
    if (sizeOrderValid)
        renumberOrder(sizeOrder, newIdOf, nullptr);
    if (dateOrderValid)
        renumberOrder(dateOrder, newIdOf, nullptr);
    // The buckets still hold the old ids, so they are emptied rather than renumbered.
    clearExtensionBuckets();
    return std::uint32_t(nameOrder.size());
}

void NameIndex::appendNewFiles(const Database &db, std::uint32_t firstNewId)
{
    const std::uint32_t size = std::uint32_t(db.records.size());
    // Leaving before the drop below lets the presorted orders survive a call that brings no new
    // records.
    if (!built || firstNewId >= size)
        return;
    // These orders would lack the new ids, so they are released and not merged.
    dropPresortedOrders();
    std::vector<std::uint32_t> newDirs;
    std::vector<std::uint32_t> newFiles;
    // Walking the ids upwards is what later keeps new records of equal name in id order, in both
    // branches.
    for (std::uint32_t id = firstNewId; id < size; ++id)
        (db.records[id].isDirectory() ? newDirs : newFiles).push_back(id);
    if (newDirs.empty() && newFiles.empty())
        return;
    // The count serves as an offset into nameOrder below, so it must not exceed its size.
    if (nameDirCount > nameOrder.size())
        nameDirCount = std::uint32_t(nameOrder.size());

    auto less = [&db](std::uint32_t a, std::uint32_t b) { return compareNameDirsFirst(db, a, b) < 0; };
    // Up to eight new ids are inserted singly, each shifting the entries behind it; a larger batch
    // is sorted and merged in one pass.
    if (newDirs.size() + newFiles.size() > 8) {
        // Stable: new names equal to each other keep the order of their ids.
        std::stable_sort(newDirs.begin(), newDirs.end(), less);
        std::stable_sort(newFiles.begin(), newFiles.end(), less);
        // In place, from the back: the order grows by the new ids, and each
        // new id finds its place by a binary search below the place of the
        // one after it, the old ids above it moving up as a block. The
        // catalogue lock is held for one move of the order, not for a name
        // comparison per entry, and no second order is allocated; the slack
        // grows with the order so that steady appends rarely reallocate.
        // Old ids win ties: a new id goes after the old ones equal to it.
        const std::size_t dirs = nameDirCount;
        const std::size_t files = nameOrder.size() - dirs;
        const std::size_t total = nameOrder.size() + newDirs.size() + newFiles.size();
        if (nameOrder.capacity() < total)
            nameOrder.reserve(total + std::max<std::size_t>(1024, total / 64));
        nameOrder.resize(total);
        auto mergeBack = [&](std::vector<std::uint32_t>::iterator oldBegin,
                             std::vector<std::uint32_t>::iterator oldEnd, const std::vector<std::uint32_t> &fresh,
                             std::vector<std::uint32_t>::iterator out) {
            auto o = oldEnd;
            for (auto id = fresh.rbegin(); id != fresh.rend(); ++id) {
                // With old names {b, d, f} and new names {c, e}, e is handled first: f moves to
                // slot 4 and e takes slot 3. Then d moves to slot 2, c takes slot 1 and b stays
                // where it is.
                const auto place = std::upper_bound(oldBegin, o, *id, less);
                // Source and target may overlap; move_backward copes because the target ends above
                // the source.
                out = std::move_backward(place, o, out);
                *--out = *id;
                o = place;
            }
            // A gap is left only in the file part, when new directories need room below it.
            if (out != o)
                std::move_backward(oldBegin, o, out); // the old ids below every new one
        };
        const auto begin = nameOrder.begin();
        // Files go first: they move up by the number of new directories and free the slots the
        // directories grow into. The other way round, directories would overwrite old files that
        // have not moved yet.
        mergeBack(begin + long(dirs), begin + long(dirs + files), newFiles, nameOrder.end());
        mergeBack(begin, begin + long(dirs), newDirs, begin + long(dirs + newDirs.size()));
        nameDirCount = std::uint32_t(dirs + newDirs.size());
    } else {
        // As in the merge above, a new id goes after old ids with the same name.
        const std::size_t total = nameOrder.size() + newDirs.size() + newFiles.size();
        if (nameOrder.capacity() < total)
            nameOrder.reserve(total + std::max<std::size_t>(1024, total / 64));
        for (std::uint32_t id : newDirs) {
            auto pos = std::upper_bound(nameOrder.begin(), nameOrder.begin() + nameDirCount, id, less);
            nameOrder.insert(pos, id);
            ++nameDirCount;
        }
        for (std::uint32_t id : newFiles) {
            // nameDirCount already includes the directories inserted above, so the search covers
            // files alone.
            auto pos = std::upper_bound(nameOrder.begin() + nameDirCount, nameOrder.end(), id, less);
            nameOrder.insert(pos, id);
        }
    }

    if (extensionBuckets.empty())
        return;
    for (std::uint32_t id = firstNewId; id < size; ++id) {
        const auto name = db.recordName(db.records[id]);
        const std::string ext = extensionOf(name.first, name.second);
        if (ext.empty())
            continue;
        auto it = extensionBuckets.find(ext);
        // Only an existing bucket takes the id. A bucket created here would hold the new records
        // alone and yet look complete. New ids are higher than the old ones, so appending keeps
        // the bucket ascending.
        if (it != extensionBuckets.end())
            it->second.push_back(id);
    }
}

bool NameIndex::hasExtensionBucket(const char *ext, std::uint32_t length) const
{
    return extensionBucket(ext, length) != nullptr;
}

// Null means that no bucket exists for the extension, which is different from an empty bucket. The
// pointer leads into the map and is dead once the buckets are cleared.
const std::vector<std::uint32_t> *NameIndex::extensionBucket(const char *ext, std::uint32_t length) const
{
    if (!ext || length == 0)
        return nullptr;
    auto it = extensionBuckets.find(lowerAscii(ext, length));
    return it == extensionBuckets.end() ? nullptr : &it->second;
}

PrefixRanges NameIndex::prefixRanges(const Database &db, const char *prefix, std::uint32_t length) const
{
    PrefixRanges r;
    if (!built || !prefix || length == 0 || nameOrder.empty())
        return r;
    const std::uint32_t total = std::uint32_t(nameOrder.size());
    const std::uint32_t dirEnd = std::min(nameDirCount, total);
    auto nameOf = [&db](std::uint32_t id) -> std::pair<const char *, std::uint32_t> {
        // An id outside the table is treated as an empty name, which is smaller than any prefix
        // searched for.
        if (id >= db.records.size())
            return {nullptr, 0};
        return db.recordName(db.records[id]);
    };
    auto range = [&](std::uint32_t lo, std::uint32_t hi, std::uint32_t *outLo, std::uint32_t *outHi) {
        // The value 0u only fills the argument the algorithm requires; both searches compare with
        // the captured prefix.
        auto first = std::lower_bound(nameOrder.begin() + lo, nameOrder.begin() + hi, 0u,
                                      [&](std::uint32_t id, std::uint32_t) {
                                          const auto n = nameOf(id);
                                          return comparePrefix(n.first, n.second, prefix, length) < 0;
                                      });
        // The order sorts by folded bytes, so the names with the prefix form
        // one run: its end is found by a second search, not by a walk.
        const auto last =
            std::upper_bound(first, nameOrder.begin() + hi, 0u, [&](std::uint32_t, std::uint32_t id) {
                const auto n = nameOf(id);
                return comparePrefix(n.first, n.second, prefix, length) > 0;
            });
        *outLo = std::uint32_t(first - nameOrder.begin());
        *outHi = std::uint32_t(last - nameOrder.begin());
    };
    // Directories and files are each sorted on their own, so each part needs its own search. With
    // directories {bin, doc}, files {data, Do.txt, dog, zip} and the prefix "do", the ranges are
    // [1, 2) and [3, 5). Without a match, both ends of a range are the same position, not
    // necessarily 0.
    range(0, dirEnd, &r.dirLo, &r.dirHi);
    range(dirEnd, total, &r.fileLo, &r.fileHi);
    return r;
}

// Counts reserved capacity, not used entries, and leaves out the hash map's own nodes and table.
std::size_t NameIndex::allocatedBytes() const
{
    std::size_t bytes = (nameOrder.capacity() + pathOrder.capacity() + sizeOrder.capacity() + dateOrder.capacity())
                        * sizeof(std::uint32_t);
    for (const auto &bucket : extensionBuckets)
        bytes += bucket.second.capacity() * sizeof(std::uint32_t) + bucket.first.capacity();
    return bytes;
}

} // namespace seek
