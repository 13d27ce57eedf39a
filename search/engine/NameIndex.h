#pragma once

// The sorted name order of the catalogue, the presorted path/size/date
// orders and the per-extension id lists (member `nameIndex` of seek::Database).
//
// Invariants callers may rely on:
// - the index is usable when `built` is set and nameOrder holds exactly as
//   many ids as the record table has slots (seek::Database::searchIndexUsable);
// - nameOrder is [0, nameDirCount) directories by name, then files by name
//   (compareNameDirsFirst), equal names by id, whether built at once or
//   grown by appendNewFiles; pathOrder likewise with pathDirCount;
// - every valid presorted order holds exactly the ids of nameOrder;
// - tombstoned ids stay in every order and bucket until the next compaction:
//   skip records whose isTombstone() is set;
// - extensionBuckets holds only the extensions somebody asked for (lower-case
//   ASCII, no dot), ids ascending; it is emptied whenever the order is reset
//   or invalidated and whenever ids are renumbered.
// Everything here is guarded by the catalogue mutex.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace seek {

class Database;
class IdRenumbering;

struct PrefixRanges
{
    // Half-open ranges of positions in nameOrder.
    std::uint32_t dirLo = 0;
    std::uint32_t dirHi = 0;
    std::uint32_t fileLo = 0;
    std::uint32_t fileHi = 0;
};

class NameIndex
{
public:
    NameIndex();

    std::uint8_t built = 0;
    std::uint8_t pathOrderValid = 0;
    std::uint8_t sizeOrderValid = 0;
    std::uint8_t dateOrderValid = 0;
    std::uint32_t nameDirCount = 0;
    std::uint32_t pathDirCount = 0;
    std::vector<std::uint32_t> nameOrder;
    std::vector<std::uint32_t> pathOrder;
    std::vector<std::uint32_t> sizeOrder;
    std::vector<std::uint32_t> dateOrder;
    std::unordered_map<std::string, std::vector<std::uint32_t>> extensionBuckets;

    // Releases all four orders and the buckets; built and the flags cleared.
    void reset();
    // Clears the three valid flags and releases the presorted orders.
    void dropPresortedOrders();
    // Empties the extension buckets (keeps the hash map's settings).
    void clearExtensionBuckets();

    // Follows a compaction that kept the order of the live records
    // (`newIdOf(old id)` is the new id, or IdRenumbering::Removed): the name order and the
    // valid presorted orders lose the removed ids and take the new ids in
    // one pass each, which keeps them sorted, ties by id included; the
    // extension buckets are emptied. Returns how many ids nameOrder holds
    // now (the records after them are for appendNewFiles).
    std::uint32_t dropRemovedIds(const IdRenumbering &newIdOf);

    // Merges the records firstNewId .. end of the table into nameOrder and
    // the existing extension buckets. Does nothing when not built.
    void appendNewFiles(const Database &db, std::uint32_t firstNewId);

    bool hasExtensionBucket(const char *ext, std::uint32_t length) const;
    // The bucket of an extension, or nullptr (lower-cases the extension).
    const std::vector<std::uint32_t> *extensionBucket(const char *ext, std::uint32_t length) const;

    // Positions in nameOrder of the names that start with `prefix` (A-Z
    // folded); all zero when not built, the prefix is empty or the order is.
    PrefixRanges prefixRanges(const Database &db, const char *prefix, std::uint32_t length) const;

    std::size_t allocatedBytes() const;
};

// Three-way comparisons used by the orders, the sort worker and the result
// model. Names: bytes with 'A'..'Z' folded to lower case, compared as signed
// 8-bit values (so UTF-8 lead bytes sort before ASCII); a prefix sorts first.
int compareNameCaseless(const char *a, std::uint32_t aLength, const char *b, std::uint32_t bLength);
// Ids: out-of-table ids last, directories before files, then by name.
int compareNameDirsFirst(const Database &db, std::uint32_t a, std::uint32_t b);
// Folder indices at one level of two folder chains: by name without case,
// then by the name's bytes, then by index, so that two folders whose names
// differ only in case ("b", "B") sort the same whatever order they were made in.
int compareFolders(const Database &db, std::uint32_t a, std::uint32_t b);
// Ids: by slot, then folder chain from the root down, then name; out-of-table ids last.
int comparePath(const Database &db, std::uint32_t a, std::uint32_t b);
int comparePathDirsFirst(const Database &db, std::uint32_t a, std::uint32_t b);
// Strict orders: size (directories count 0) then id; mtime then id.
bool sizeLess(const Database &db, std::uint32_t a, std::uint32_t b);
bool dateLess(const Database &db, std::uint32_t a, std::uint32_t b);

// The parent folder of a record and its ancestors, outermost first, at most 64.
std::vector<std::uint32_t> folderChain(const Database &db, std::uint32_t recordId);

// The lower-cased text after the last '.' of a name; empty when there is no
// '.' or it is the last byte (".profile" -> "profile", "a.tar.gz" -> "gz").
std::string extensionOf(const char *name, std::uint32_t length);

} // namespace seek
