#pragma once

// seek::Database: the in-memory catalogue of every file and folder on the
// indexed volumes, with its name index and its index file.
//
// One instance exists per search program; the index service, the workers,
// the result model and the monitors use it by pointer. It is a plain data
// catalogue in the manner of QStyleOption: the tables and flags are public
// members, read directly by the query engine and the views.
//
// Rules callers rely on:
// - catalogueMutex guards every member; every operation expects it held
//   unless its comment says "locks" (it then takes the mutex itself).
//   saveMutex is taken only by save(), always before catalogueMutex.
// - A record id is its index in `records`, a folder index its index in
//   `folders`. Ids only grow between renumberings; removal tombstones a record
//   (isTombstone()) and its id stays valid until layoutGeneration changes
//   (clear, replaceVolume, compaction). Holders of ids compare the
//   layoutGeneration their ids belong to.
// - epoch grows with every change of content; the catalogue is unsaved while
//   epoch differs from savedEpoch. Both, and layoutGeneration, are atomics
//   that may be read without the mutex.
// - Paths are built as the slot's mount point + "/" + names ("/home/a/b");
//   a slot without a known mount point gives "C:/a/b".
// - Exhaustion of memory while growing the tables or the pool propagates as
//   std::bad_alloc; building the FRN maps, buckets or presorted orders
//   catches it and sets lowMemory instead.

#include "CatalogueTypes.h"
#include "FrnMap.h"
#include "NameIndex.h"
#include "NameOrderFile.h"
#include "NamePool.h"
#include "ParentNameIndex.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QFile;

namespace seek {

class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // ---- tables (catalogue data model) ----
    std::vector<VolumeState> volumes; // in the order they were indexed or loaded
    std::vector<FolderEntry> folders;
    std::vector<FileRecord> records;
    NamePool names;
    NameIndex nameIndex;

    // ---- name-index state ----
    std::uint8_t searchIndexReady = 0;          // the name order may be used by searches
    std::uint8_t searchIndexDirty = 1;          // the name order needs a rebuild
    std::uint8_t rebuildRunning = 0;            // a rebuild sorts outside the mutex
    std::atomic<std::uint8_t> rebuildCancel{0}; // set at shutdown without the lock
    std::int32_t batchDepth = 0;                // nesting of journal batches
    std::uint32_t batchStartRecords = 0;        // record slots when the outermost batch began
    std::uint32_t tombstones = 0;               // records carrying the tombstone flag
    std::uint8_t lowMemory = 0;                 // an FRN map, bucket or order ran out of memory
    std::uint8_t frnMapsBuilt = 0;              // both FRN maps are complete and kept current
    std::uint8_t folderMapBuilt = 0; // the folder map is complete and kept current (so with frnMapsBuilt)

    std::atomic<std::uint64_t> epoch{0};
    std::atomic<std::uint64_t> savedEpoch{0};
    std::atomic<std::uint64_t> layoutGeneration{1};
    std::atomic<std::int32_t> unlockedReaders{0}; // tasks reading the pool outside the mutex

    FrnMap folderMap{&Database::folderKeyOf, this}; // FRN key -> folder index
    FrnMap recordMap{&Database::recordKeyOf, this}; // FRN key -> record id (live records only)
    // (slot, folder, name) -> live record, for changes reported by name;
    // built on first use and kept current by itself (see its header).
    ParentNameIndex parentNameIndex;

    std::mutex catalogueMutex;
    std::mutex saveMutex;

    // ---- names and paths ----
    std::pair<const char *, std::uint32_t> recordName(const FileRecord &record) const;
    std::pair<const char *, std::uint32_t> folderName(const FolderEntry &folder) const;
    std::string folderPath(std::uint32_t folderIndex) const;
    std::string recordPath(std::uint32_t id) const;

    // The mount point stored for a slot ("" when none), and setting it on
    // every volume state of that slot (false when the slot has none).
    std::string mountPoint(std::uint8_t letter) const;
    bool setMountPoint(std::uint8_t letter, const std::string &mountPoint);

    // ---- mutation ----
    std::uint32_t addFolder(const FolderEntry &entry, const char *name, std::size_t length);
    std::uint32_t addRecord(const FileRecord &record, const char *name, std::size_t length);
    bool removeRecord(std::uint32_t id);
    bool removeRecordByFrn(std::uint8_t letter, std::uint64_t frn);
    bool removeFolderByFrn(std::uint8_t letter, std::uint64_t frn);
    bool updateRecordByFrn(std::uint8_t letter, std::uint64_t frn, const FileRecord &incoming, const char *name,
                           std::size_t length);
    // Gives a live record another name, as after a rename in place: the
    // record is tombstoned and appended again under the new name (same file
    // reference number, folder, flags, size and times), so the name order
    // takes it in like any new record; a folder's entry in the folder table
    // takes the name too, so that the paths below it follow. Works for
    // records without a file reference number (folder-walk volumes). Returns
    // the new id; NoRecord for an id outside the table, a removed record or
    // an empty name.
    static constexpr std::uint32_t NoRecord = 0xFFFFFFFFu;
    std::uint32_t renameRecord(std::uint32_t id, const char *name, std::size_t length);

    bool findFolderByFrn(std::uint8_t letter, std::uint64_t frn, std::uint32_t *folderIndex) const;
    bool findRecordByFrn(std::uint8_t letter, std::uint64_t frn, std::uint32_t *id) const;

    void buildFrnMaps();  // may throw std::bad_alloc
    void ensureFrnMaps(); // builds when not built; on bad_alloc drops both and sets lowMemory
    // Builds the folder map alone when it is not built (a small table: one
    // entry a folder); on bad_alloc drops both maps and sets lowMemory.
    void ensureFolderMap();
    // Locks. Builds the FRN maps when they are not built, the record map
    // outside catalogueMutex: the records' keys are copied under it and the
    // table is made from the copy, so that searches meanwhile do not wait
    // for it. A table made while the catalogue changed is not taken; the
    // maps are then built under the mutex. On bad_alloc both are dropped
    // and lowMemory is set.
    void buildFrnMapsUnlocked();
    void dropFrnMaps();

    void clear();
    void shrinkToFit();
    // Adds a directory record for each folder that has none (index files of
    // older writers lack some); builds both FRN maps first.
    void ensureDirectoryRecords();
    // The same records as ensureDirectoryRecords adds, found with the folder
    // map alone (built if need be), so that a load need not wait for the
    // record map; the record map is left as it was.
    void addMissingDirectoryRecords();
    void invalidateSearchIndex();
    bool sameVolumeContent(std::uint8_t letter, const Database &other) const;
    bool replaceVolume(std::uint8_t letter, const Database &other);

    // ---- name index ----
    bool tryEnsureSearchIndex(bool allowRebuild); // locks
    bool rebuildSearchIndex(std::unique_lock<std::mutex> &lock);
    bool searchIndexUsable() const;
    void idleMaintenance(bool allowCompaction); // locks
    bool compact(std::unique_lock<std::mutex> &lock);
    void ensureExtensionBucket(const char *ext, std::uint32_t length); // locks
    void ensurePathOrder();                                            // locks
    void ensureSizeOrder();                                            // locks
    void ensureDateOrder();                                            // locks
    void noteRecordAppended();

    // ---- index file ----
    // Writes the file atomically (temporary file, sync, rename), readable by
    // its owner only; true only when the new file is in place. Takes
    // saveMutex, and catalogueMutex while reading the catalogue.
    // The plain save releases catalogueMutex around every write and gives up
    // when the catalogue changed meanwhile; with `holdCatalogue` it keeps the
    // mutex to the end, so that it completes however busy the volumes are
    // (searches wait for it). When it returns false, `failure` (if given)
    // says why: a plain save that gave way to a change of the catalogue
    // (the designed path, not an error) or the writer's error text. After a
    // save that succeeded, the name-order file beside it is written when the
    // name order is usable for the saved content (saveNameOrder).
    struct SaveFailure
    {
        bool catalogueChanged = false;
        QString reason;
    };
    bool save(const QString &targetPath, bool transform, bool holdCatalogue = false,
              SaveFailure *failure = nullptr);
    // Replaces the content with the file's; the caller holds catalogueMutex.
    // The name order comes from the name-order file beside it when that
    // belongs to this file and holds the sorted order; otherwise it is left
    // to be sorted, as without the file.
    bool load(const QString &path, QString *errorText = nullptr);
    // Builds the payload; false only when `flush` asks to stop.
    bool serializePayload(std::vector<std::uint8_t> &out,
                          const std::function<bool(std::vector<std::uint8_t> &)> &flush = {});
    bool parsePayload(const std::uint8_t *bytes, std::size_t length, bool presizePool,
                      std::uint32_t version = 0x00020006);
    bool loadLegacy(QFile &file);

    // ---- the name-order file beside the index file (NameOrderFile.h) ----
    // The index file last written by save() or read by load(), when it
    // carries a checksum: where it is, the catalogue's epoch and layout
    // generation that its content is, and whether the order file beside it
    // holds the order of that content. Cleared by clear().
    struct IndexOnDisk
    {
        QString path;
        IndexFileStamp stamp;
        std::uint64_t epoch = 0;
        std::uint64_t layoutGeneration = 0;
        bool known = false;
        bool orderCurrent = false;
    };
    IndexOnDisk indexOnDisk;
    // Writes the order file of the index file last saved or loaded, when the
    // catalogue is still what that file holds and its name order is usable
    // (a save writes it itself when the order is usable then). True when the
    // order file is current afterwards. Takes saveMutex, then catalogueMutex
    // while copying the order.
    bool saveNameOrder();
    // Takes `order` (every record id, directories first, `dirCount` of them)
    // as the name order when it is exactly the order a rebuild makes: each
    // live id once, directories before files, names ascending by
    // compareNameCaseless and equal names by id. With `namesChecked` (the
    // order comes from a file whose writer compared its names over this
    // very content) the names are not compared again; everything else is.
    // False leaves the name index as it was. The caller holds
    // catalogueMutex.
    bool adoptNameOrder(std::vector<std::uint32_t> &order, std::uint32_t dirCount, bool namesChecked = false);
    // Whether `order`, numbered as the index file numbers the live records
    // (nameOrderAsSaved), is the order adoptNameOrder takes, names compared.
    // The caller holds catalogueMutex through `lock`, which this releases
    // while it compares and holds again when it returns. May throw
    // std::bad_alloc.
    bool savedNameOrderHolds(std::unique_lock<std::mutex> &lock, const std::vector<std::uint32_t> &order,
                             std::uint32_t dirCount);

    // ---- diagnostics ----
    struct MemoryUsage
    {
        std::size_t names = 0, records = 0, folders = 0, nameOrder = 0, presortedOrders = 0, extensionBuckets = 0,
                    frnMaps = 0, volumes = 0;
        std::size_t total() const;
    };
    MemoryUsage memoryUsage() const;
    // Scratch memory held at the peak of the last name-order rebuild.
    std::size_t lastRebuildScratchBytes = 0;
    // Test seam: called without the mutex while a rebuild or a bucket build
    // reads its snapshot, while a streaming save writes and while the record
    // map is made from its copy, so a test can change the catalogue meanwhile.
    std::function<void()> unlockedReadHook;

private:
    // The FRN key of a folder and of a record, as the FRN maps read them back.
    static std::uint64_t folderKeyOf(const void *db, std::uint32_t index);
    static std::uint64_t recordKeyOf(const void *db, std::uint32_t id);
    void tombstone(std::uint32_t id);
    void bumpEpoch() { epoch.fetch_add(1, std::memory_order_relaxed); }
    bool anyMountPoint() const;
    // saveNameOrder with saveMutex held.
    bool writeNameOrderHeld();
    // After a save: the file written, its stamp and the catalogue it holds;
    // then its order file when the order is usable. saveMutex is held.
    void noteSaved(const QString &path, const IndexFileStamp &stamp, std::uint64_t savedAt,
                   std::uint64_t generation);
    // The order file as read for an index file, before its records are.
    struct SavedNameOrder
    {
        std::uint32_t recordCount = 0; // the count it was read for
        bool read = false;
        std::vector<std::uint32_t> order;
        std::uint32_t dirCount = 0;
        std::uint32_t flags = 0;
    };
    // After a load (indexOnDisk set): reads and adopts the order file, or
    // takes what `preRead` found when it was read for as many records as
    // were loaded.
    bool takeSavedNameOrder(SavedNameOrder *preRead = nullptr);
    // The name order in the numbering of the index file (tombstones left
    // out, ids dense); the caller holds catalogueMutex and has checked that
    // the order is usable.
    std::vector<std::uint32_t> nameOrderAsSaved(std::uint32_t *dirCount) const;
    template<typename Less>
    void ensurePresortedOrder(std::uint8_t &valid, std::vector<std::uint32_t> &target, Less less);
    friend class NameIndex;
};

} // namespace seek
