#pragma once

// seek::Indexer fills the catalogue with one volume or folder tree and keeps
// journal-read volumes current.
//
// Reading a volume (indexVolumeMft, indexTree) walks its file table through
// the platform volume layer: every entry comes with its file reference
// number, its folder's number and its metadata, and the volume's change
// journal is started before the walk, so that the VolumeState left behind
// (journalId, nextUsn) lets applyUsnChanges replay every change made during
// and after the walk. When the journal cannot run, indexRoot falls back to
// scanFolders, a walk that keeps no file numbers (files FRN 0, folders 1000 +
// their index) and so cannot be followed by the journal.
//
// On this system a slot letter stands for a mounted volume; the volume's
// mount point is kept in VolumeState::mountPoint and is where the catalogue's
// paths start. A drive root "C:\" names the volume in slot C (see
// platform/volumes/volumes.h for how slots are given out).
//
// Diagnostics go to the standard error stream with the tag "[index]".
// Threads: the indexer runs on its caller's thread; the platform walk uses
// worker threads of its own but hands every entry to this thread.

#include "CatalogueTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class VolumeHandle;
struct JournalEntry;
} // namespace platform

namespace seek {

class Database;

struct IndexProgress
{
    std::uint64_t filesIndexed = 0; // entries processed so far on this volume
    std::string text;               // left empty by the readers
    std::uint8_t driveLetter = 0;
};

using IndexProgressCallback = std::function<void(const IndexProgress &)>;

struct IndexOptions
{
    bool useMft = true;                    // a drive root may be read through its file table
    std::function<bool()> cancelRequested; // empty: never cancelled
    int threads = 0;                       // walk threads; 0: one per processor
    bool background = false;               // walk threads in the idle scheduling and I/O classes
};

class Indexer
{
public:
    explicit Indexer(Database *database)
        : m_db(database)
    {}

    // Indexes a drive root ("C:\", "C:", "C:/") or a folder tree. The caller
    // may hold catalogueMutex; the progress callback may release and retake it.
    bool indexRoot(const std::string &rootPath, const IndexOptions &options,
                   const IndexProgressCallback &progress);

    // Reads the volume in slot `letter` through its file table.
    bool indexVolumeMft(std::uint8_t letter, const IndexOptions &options, const IndexProgressCallback &progress);

    // Reads the folder tree at `folderPath` as the volume of slot `letter`
    // through its file table and journal (the tree's folder is the volume
    // root; paths start at it). Used for drive roots and for folder trees.
    bool indexTree(std::uint8_t letter, const std::string &folderPath, const IndexOptions &options,
                   const IndexProgressCallback &progress);

    // Brings the records of the journal volume in slot `letter`, read
    // earlier (by this process or from the index file), up to date with a
    // fresh walk of `folderPath`, in place: an entry whose folder, name, file
    // number and metadata are those stored is left alone, a changed one is
    // updated, a new one added, and what the walk did not find is removed
    // once it completed. The volume's state then names this process's
    // journal from where the walk began. The caller holds no lock; the
    // catalogue is locked per folder listing, so searches run meanwhile.
    // False when the volume, its journal or its stored state cannot be used,
    // or the walk failed or was cancelled; what it applied until then stays,
    // nothing is removed and the state keeps its old journal.
    bool refreshTree(std::uint8_t letter, const std::string &folderPath, const IndexOptions &options,
                     bool *changed);

    // Walks a folder tree without file numbers (no journal watch).
    bool scanFolders(const std::string &rootPath, std::uint8_t letter, const IndexOptions &options,
                     const IndexProgressCallback &progress);

    // Applies the volume's journal from state->nextUsn to its end. The caller
    // holds no catalogue lock. False when the volume or journal cannot be
    // used; *rebuildRequired then tells that the volume must be read afresh.
    bool applyUsnChanges(const std::string &rootPath, VolumeState *state, bool *changed, bool *rebuildRequired,
                         const std::function<bool()> &cancelRequested);

    // Adds or moves one file or folder; the caller holds catalogueMutex.
    // `metadata` carries size and times (null: read them from the volume).
    bool applyUsnRecord(std::uint8_t letter, platform::VolumeHandle *volume, std::uint64_t frn,
                        std::uint64_t parentFrn, bool isDirectory, const char *name, std::size_t length,
                        bool *changed, const FileRecord *metadata);

    // Size and times of the record `frn`, read from the file at `path`; false
    // leaves the record as it was.
    static bool readFileMetadata(platform::VolumeHandle *volume, FileRecord *record, std::uint64_t frn,
                                 const std::string &path);

    // "C:" / "C:\" / "C:/" -> "C:\"; anything else unchanged.
    static std::string normalizeDriveRoot(const std::string &path);
    static bool isDriveRoot(const std::string &path);

    // The mount point of slot `letter`: the stored one, else the volume that
    // holds the slot now; empty when none.
    std::string mountPointOf(std::uint8_t letter) const;

private:
    bool applyEntry(std::uint8_t letter, platform::VolumeHandle *volume, const platform::JournalEntry &entry,
                    bool *changed);
    std::uint32_t rootFolder(std::uint8_t letter);
    void removeSubtree(std::uint8_t letter, std::uint32_t folderIndex);
    // Removes the live record `id`, with what lies below it when it is a
    // folder: an item whose name another one took. The caller holds the lock.
    void removeReplaced(std::uint8_t letter, std::uint32_t id);
    bool removeByFrn(std::uint8_t letter, std::uint64_t frn, bool directory);
    void closeBatch();
    void followNoChanges(std::uint8_t letter, const std::string &folderPath);

    Database *m_db;
};

} // namespace seek
