#pragma once

// Reading a volume's file table and following its changes: the journal
// query, the enumeration of the file table, the journal reads and the
// metadata of a record by its file number.
//
// A handle is opened for a folder: the mount point of a volume, or any folder
// tree (tests and folder roots). Records name themselves by a file reference
// number (FRN):
// - the FRN is the inode number; the handle's root folder is FRN 5, and an
//   inode that happens to be 5 takes the root's inode number instead;
// - inode numbers that need more than 48 bits (or fall in the top 2^32 values
//   of the 48-bit range) are given numbers from that top range, remembered per
//   volume, so that FRNs always fit the catalogue's 48-bit key;
// - a file with several hard links is reported once per link: the first link
//   seen keeps the inode's FRN, every further (folder, name) pair gets its
//   own number from the same top range, so no path is lost.
// FRNs are stable for the life of the process; a new process may number high
// inodes and extra links differently, and it also starts a new journal.
//
// The journal is kept in this process: a sequence of entries numbered by a
// growing USN, fed by fanotify (whole file system, with folder handle and
// name) when the process may use it, otherwise by an inotify watch on every
// folder that an enumeration of this handle opened. Its journal id is new for
// every process and changes whenever continuity is lost (a notification queue
// overflow, a watch that could not be placed); the entries before such a
// break are dropped, so a reader of the old id is told to rebuild. The
// journal keeps at most `JournalCapacity` entries; reading from a position it
// no longer holds answers JournalEntryDeleted.
//
// Creation that fails returns null. Tests script a journal or pick a
// notifier through the seams of volumetesthooks_p.h.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Reasons of a journal entry: bits, several per entry; the values are fixed.
enum JournalReason : std::uint32_t {
    JournalDataOverwrite = 0x1,
    JournalDataExtend = 0x2,
    JournalFileCreate = 0x100,
    JournalFileDelete = 0x200,
    JournalRenameOldName = 0x1000,
    JournalRenameNewName = 0x2000,
    JournalBasicInfoChange = 0x8000,
    JournalClose = 0x80000000u,
};

// Error codes of the volume calls. The values are fixed: callers keep them
// in their state and compare them as numbers.
enum VolumeError : int {
    VolumeOk = 0,
    VolumeAccessDenied = 5,
    VolumeNotFound = 2,
    JournalDeleteInProgress = 1178,
    JournalNotActive = 1179,
    JournalEntryDeleted = 1181,
};

constexpr std::uint64_t RootFrn = 5;
constexpr std::size_t JournalCapacity = 1u << 18; // about 25 MB of entries at most

// Size and times of one file; times are Unix seconds, 0 unknown.
struct FileMetadata
{
    bool valid = false;
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    std::int64_t ctime = 0; // creation (birth) time; 0 where the file system keeps none
};

// One entry of the file table.
struct VolumeEntry
{
    std::uint64_t frn = 0;
    std::uint64_t parentFrn = 0;
    const char *name = nullptr; // raw bytes of the name, not terminated
    std::uint32_t nameLength = 0;
    bool directory = false;
    FileMetadata metadata; // filled for files and folders
};

struct JournalData
{
    std::uint64_t journalId = 0;
    std::uint64_t firstUsn = 0;       // first position the journal ever held for this id
    std::uint64_t nextUsn = 0;        // position the next entry gets
    std::uint64_t lowestValidUsn = 0; // first position still held
};

struct JournalEntry
{
    std::uint64_t usn = 0;
    std::uint64_t frn = 0; // 0 when the entry names the item only by (parent, name)
    std::uint64_t parentFrn = 0;
    std::uint32_t reasons = 0; // JournalReason bits
    bool directory = false;
    std::string name;      // raw bytes
    FileMetadata metadata; // as read when the change was seen (valid for live items)
};

enum class JournalMode { Automatic, Fanotify, Inotify };

struct EnumerateOptions
{
    int threads = 0;                       // 0: one per processor
    bool watch = true;                     // an inotify journal watches the folders walked
    std::function<bool()> cancelRequested; // polled per folder; empty: never
    // The walk's own threads run in the scheduler's idle class and the idle
    // I/O class: they get the processor and the disk only when nothing else
    // wants them. The caller's thread, which runs the sink, keeps its own.
    bool background = false;
};

// Called with the entries of one folder listing, always on the thread that
// called enumerate; a folder's own entry always comes before the entries
// inside it.
using VolumeEntrySink = std::function<void(const VolumeEntry *entries, std::size_t count)>;

class VolumeHandle
{
public:
    virtual ~VolumeHandle() = default;

    // The folder the handle was opened for.
    virtual QString rootPath() const = 0;
    virtual std::uint32_t serial() const = 0;

    // Starts the journal when it does not run yet and describes it. False
    // with *error JournalNotActive when no notifier can follow this volume.
    virtual bool queryJournal(JournalData *data, int *error) = 0;

    // Entries from `startUsn` on (at most `maxEntries`); *nextUsn is where the
    // following read starts. False with JournalEntryDeleted when `startUsn`
    // lies before the lowest valid position or `journalId` is not the current
    // id, JournalNotActive when the journal does not run.
    virtual bool readJournal(std::uint64_t startUsn, std::uint64_t journalId, std::size_t maxEntries,
                             std::vector<JournalEntry> *entries, std::uint64_t *nextUsn, int *error) = 0;

    // Whether the journal stopped because a folder could not be watched
    // (fs.inotify.max_user_watches reached); it does not run again in this
    // process.
    virtual bool watchLimitReached() const { return false; }

    // Walks the tree below the root without leaving its file system and
    // without following symbolic links; reports the root itself first (FRN
    // 5, parent 5, empty name). Folders that cannot be listed are reported
    // but not entered. While the journal runs on inotify, every folder the
    // walk opens is watched. False when the root cannot be listed or the
    // walk was cancelled.
    virtual bool enumerate(const EnumerateOptions &options, const VolumeEntrySink &sink, int *error) = 0;

    // Metadata of the item at `path` (raw bytes, absolute), checking that it
    // still is `frn` (0: any item); false when it is gone or another item.
    virtual bool readMetadata(const std::string &path, std::uint64_t frn, FileMetadata *metadata) = 0;
};

// Opens a handle for a folder; null when it cannot be opened (*error set).
std::unique_ptr<VolumeHandle> openVolume(const QString &rootPath, JournalMode mode = JournalMode::Automatic,
                                         int *error = nullptr);

// Whether this process may follow a whole file system with fanotify (it
// then reads changes of files it may not open, so what it stores of them
// belongs to its user only).
bool fanotifyAvailable();

// The effective user of this process, and whether it reads volumes with
// more rights than that user has on its own (fanotify, root).
unsigned effectiveUserId();
bool processHasVolumePrivileges();

} // namespace platform
