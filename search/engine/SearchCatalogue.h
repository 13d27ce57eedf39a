#pragma once

// The narrow view of the catalogue that query execution, the matchers and
// the sort worker read: records and folders by index, the sorted name order,
// its prefix ranges and extension buckets, the catalogue mutex and the
// layout generation. Everything except the operations marked "locks"
// expects the caller to hold mutex().

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace seek {

struct RecordView
{
    enum Flag : uint8_t { FolderFlag = 1, RemovedFlag = 2 };

    uint64_t size = 0;          // bytes; 0 for folders
    uint32_t parent = 0;        // folder index of the containing folder
    uint32_t mtime = 0;         // Unix seconds, 0 unknown
    uint32_t ctime = 0;         // Unix seconds, 0 unknown
    uint8_t flags = 0;
    uint8_t letter = 0;         // volume tag; first key of the path order
    const char *name = nullptr; // UTF-8 bytes in the catalogue's name store
    uint32_t nameLength = 0;

    bool isFolder() const { return flags & FolderFlag; }
    bool isRemoved() const { return flags & RemovedFlag; }
    std::string_view nameView() const { return std::string_view(name ? name : "", nameLength); }
};

struct FolderView
{
    uint32_t parent = 0;        // a volume root is its own parent
    uint8_t letter = 0;
    const char *name = nullptr;
    uint32_t nameLength = 0;

    std::string_view nameView() const { return std::string_view(name ? name : "", nameLength); }
};

class SearchCatalogue
{
public:
    virtual ~SearchCatalogue() = default;

    virtual std::mutex &mutex() = 0;

    virtual uint32_t recordCount() const = 0;
    virtual uint32_t folderCount() const = 0;
    // False (and `out` untouched) for an id or index outside the table.
    virtual bool record(uint32_t id, RecordView &out) const = 0;
    virtual bool folder(uint32_t index, FolderView &out) const = 0;
    // "/a/b" for a folder; "" outside the table.
    virtual std::string folderPath(uint32_t index) const = 0;
    virtual uint32_t removedCount() const = 0;
    virtual uint64_t layoutGeneration() const = 0;

    // Locks. True when the name order is usable afterwards.
    virtual bool tryEnsureSearchIndex(bool allowRebuild) = 0;
    // The name order is built and covers every record slot.
    virtual bool searchIndexUsable() const = 0;
    // The name order: folder ids first (`folderPart` of them), then files.
    virtual const uint32_t *nameOrder(size_t &count, size_t &folderPart) const = 0;
    // [dirLo, dirHi, fileLo, fileHi) of the names that begin with the prefix
    // (A-Z folded); all 0 when the order is not built or the prefix is empty.
    virtual void prefixRanges(std::string_view prefix, uint32_t out[4]) const = 0;
    // Locks. Builds the bucket of a lower-cased extension when missing.
    virtual void ensureExtensionBucket(std::string_view extension) = 0;
    // Ids with that lower-cased extension, ascending; null when no bucket exists.
    virtual const std::vector<uint32_t> *extensionBucket(std::string_view lowerExtension) const = 0;

    // Locks. Makes the presorted order for a result column ready
    // (1 path, 2 size, 3 modified; other keys need only the name order).
    virtual void ensurePresortedOrder(int sortKey) = 0;
};

} // namespace seek
