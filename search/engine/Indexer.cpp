/*
 * Fills the catalogue's volume, folder and record tables by walking file systems, and later brings
 * a stored volume up to date in place. A first read goes through indexRoot, which settles the slot
 * and the mount point, tries indexTree (a walk tied to the change journal) and, if that fails,
 * cuts the tables back and runs scanFolders, which follows no changes. The walks deliver batches
 * of entries to a sink that turns each parent file number into a folder index, so a folder has to
 * be entered before its children. The first reads append without locking here, while refreshTree
 * takes catalogueMutex itself and so must be called without it.
 */
#include "Indexer.h"
#include "search/engine/SearchLog.h"

#include "Database.h"

#include "platform/volumes/volumehandle.h"
#include "platform/volumes/volumes.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

namespace seek {

namespace {

// A read of a whole volume appends up to millions of entries in one go: the
// tables double while it runs, which copies them about three times fewer
// than the catalogue's own growth by an eighth, and at its end they give
// back what lies beyond a sixteenth of unused room, so a read leaves them
// about as tight as that growth would.
template<typename T>
void makeRoomForRead(std::vector<T> &table, std::size_t more)
{
    // Reserving just the size needed could copy the table again for every batch. With 1000 entries
    // in a capacity of 1000 and 10 more to come, this reserves 2000 rather than 1010.
    if (table.size() + more > table.capacity())
        table.reserve(std::max(table.size() + more, table.capacity() * 2));
}

template<typename T>
void trimAfterRead(std::vector<T> &table)
{
    // For 1600 entries room is 1700, and a capacity up to 1800 is left alone, so a small excess
    // does not cost a copy. A capacity of 3200 is brought down to 1700.
    const std::size_t room = table.size() + table.size() / 16;
    if (table.capacity() <= room + table.size() / 16)
        return;
    // A second vector is filled and swapped in because shrink_to_fit promises neither a smaller
    // buffer nor any spare room. Both buffers exist until the function returns. If the reservation
    // throws, the table is still whole.
    std::vector<T> trimmed;
    trimmed.reserve(room);
    trimmed.insert(trimmed.end(), table.begin(), table.end());
    table.swap(trimmed);
}

// Stored paths are bytes in the system's file name encoding. QFile::encodeName is the way back,
// and both directions have to use this pair for a path to survive the round trip.
QString qPath(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Changes ASCII letters only; any other character comes back as it is, so the caller must know
// that it has a letter.
std::uint8_t upperLetter(char c)
{
    return std::uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// Sets size and times only. File number, parent, letter and flags are the caller's to fill in
// before the record is added.
FileRecord metadataRecord(const platform::FileMetadata &m)
{
    FileRecord r;
    r.size = m.size;
    r.mtime = saturatedUnixTime(m.mtime);
    r.ctime = saturatedUnixTime(m.ctime);
    return r;
}

// The record of a walked folder: its times, no size.
FileRecord folderRecord(const platform::FileMetadata &m)
{
    FileRecord r = metadataRecord(m);
    r.size = 0;
    r.flags = RecordDirectory;
    return r;
}

// The tables as they were before a read, to cut back to when it fails.
struct TableMark
{
    // Sizes are enough to undo a read because a read only appends. The tombstone count is kept
    // separately, since cutting the tables does not restore it.
    std::size_t volumes, folders, records;
    std::uint32_t tombstones;
};

TableMark markTables(const Database &db)
{
    return {db.volumes.size(), db.folders.size(), db.records.size(), db.tombstones};
}

// Only valid while everything past the mark was appended by the failed read and the entries before
// it have kept their places.
void rollBack(Database &db, const TableMark &mark)
{
    db.volumes.resize(mark.volumes);
    db.folders.resize(mark.folders);
    db.records.resize(mark.records);
    db.tombstones = mark.tombstones;
    // Ids past the mark will name other records: the lookups forget them.
    db.parentNameIndex.clear();
    db.dropFrnMaps();
    db.invalidateSearchIndex();
}

} // namespace

// Accepts "C:", "c:\" and "C:/", but not "C:\data" or "/home", which are treated as folder paths.
bool Indexer::isDriveRoot(const std::string &path)
{
    const bool letter =
        !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (!letter || path.size() < 2 || path[1] != ':')
        return false;
    return path.size() == 2 || (path.size() == 3 && (path[2] == '\\' || path[2] == '/'));
}

// Gives the accepted spellings one form: "d:", "d:/" and "D:\" all become "D:\". Every other path
// is returned unchanged.
std::string Indexer::normalizeDriveRoot(const std::string &path)
{
    if (!isDriveRoot(path))
        return path;
    std::string out;
    out.push_back(char(upperLetter(path[0])));
    out += ":\\";
    return out;
}

// The mount point stored in the catalogue wins; the system's volumes are asked only when the slot
// has none. An empty result means that no volume is in the slot.
std::string Indexer::mountPointOf(std::uint8_t letter) const
{
    const std::string stored = m_db->mountPoint(letter);
    if (!stored.empty())
        return stored;
    QList<platform::VolumeSlotHint> hints;
    for (const VolumeState &v : m_db->volumes)
        hints.append({char(v.letter), v.serial, qPath(v.mountPoint)});
    for (const platform::VolumeInfo &v : platform::localVolumes(hints)) {
        if (std::uint8_t(v.slot) == letter)
            return QFile::encodeName(v.mountPoint).toStdString();
    }
    return std::string();
}

bool Indexer::indexRoot(const std::string &rootPath, const IndexOptions &options,
                        const IndexProgressCallback &progress)
{
    // This first guess counts only for a drive root. For "d:" the slot is D and the walk starts at
    // that slot's mount point; for "/home" the guess is '/', which is replaced below by the slot
    // of the volume holding the folder, or by C when it has none.
    std::uint8_t letter = rootPath.empty() ? 'C' : upperLetter(rootPath[0]);
    std::string walkRoot = rootPath;
    const bool driveRoot = isDriveRoot(rootPath);
    if (driveRoot) {
        walkRoot = mountPointOf(letter);
        if (walkRoot.empty()) {
            qCWarning(lcSearch, "no volume in index slot %c:", letter);
            return false;
        }
    } else {
        // A folder tree is catalogued in the slot of the volume that holds it.
        const platform::VolumeInfo v = platform::volumeOfPath(qPath(rootPath));
        letter = v.slot ? std::uint8_t(v.slot) : std::uint8_t('C');
    }
    if (options.useMft) {
        // The folder scan has to start from the tables as they were before the attempt; otherwise
        // entries of a half-read volume would stand beside those of the scan.
        const TableMark mark = markTables(*m_db);
        if (indexTree(letter, walkRoot, options, progress))
            return true;
        rollBack(*m_db, mark);
        qCWarning(lcSearch, "reading the file table of %s failed; scanning its folders instead", rootPath.c_str());
        qCWarning(lcSearch, "the change journal needs inotify or fanotify; a folder scan follows no changes");
    }
    // A cancelled tree walk also comes back as false. Without this test, cancelling would start a
    // complete folder scan.
    if (options.cancelRequested && options.cancelRequested())
        return false;
    return scanFolders(walkRoot, letter, options, progress);
}

// Unlike indexRoot this has no folder scan to fall back on: a volume without a usable journal is
// reported as a failure.
bool Indexer::indexVolumeMft(std::uint8_t letter, const IndexOptions &options,
                             const IndexProgressCallback &progress)
{
    const std::string mountPoint = mountPointOf(letter);
    if (mountPoint.empty()) {
        qCWarning(lcSearch, "no volume in index slot %c:", letter);
        return false;
    }
    return indexTree(letter, mountPoint, options, progress);
}

bool Indexer::indexTree(std::uint8_t letter, const std::string &folderPath, const IndexOptions &options,
                        const IndexProgressCallback &progress)
{
    Database &db = *m_db;
    // A second read would append every entry again, so a slot that already has a journal counts as
    // done and returns true with nothing read.
    for (const VolumeState &v : db.volumes) {
        if (v.letter == letter && v.journalId != 0) {
            qCWarning(lcSearch, "volume %c: is already in this index; skipped", letter);
            return true;
        }
    }
    int error = 0;
    std::unique_ptr<platform::VolumeHandle> volume =
        platform::openVolume(qPath(folderPath), platform::JournalMode::Automatic, &error);
    if (!volume) {
        qCWarning(lcSearch, "opening volume %s failed: error %d", folderPath.c_str(), error);
        return false;
    }
    platform::JournalData journal;
    // The position is taken before the walk, since a folder may change after it was read. If the
    // journal stands at 500 now and at 540 when the walk ends, replaying from 500 covers what the
    // walk missed. A volume without a journal fails here, before any table is touched.
    if (!volume->queryJournal(&journal, &error)) {
        qCWarning(lcSearch, "change journal of %s unavailable: error %d", folderPath.c_str(), error);
        return false;
    }
    // Taken before the volume state is appended, so that a rollback removes the state along with
    // the entries.
    const TableMark mark = markTables(db);

    VolumeState state;
    state.letter = letter;
    state.serial = volume->serial();
    state.journalId = journal.journalId;
    // Changes made while the walk runs are replayed from here.
    state.nextUsn = journal.nextUsn;
    state.present = 1;
    state.mountPoint = QFile::encodeName(volume->rootPath()).toStdString();
    db.volumes.push_back(state);
    db.setMountPoint(letter, state.mountPoint);

    IndexProgress report;
    report.driveLetter = letter;
    if (progress)
        progress(report);

    std::unordered_map<std::uint64_t, std::uint32_t> dirMap; // FRN -> folder index
    dirMap.reserve(65536);
    // Holds its own copy of the name, because the entry is used again only after the sink has
    // returned and its batch may be gone.
    struct Deferred
    {
        std::uint64_t frn, parentFrn;
        bool directory;
        FileRecord meta;
        std::string name;
    };
    std::vector<Deferred> deferred;
    deferred.reserve(4096);
    std::uint64_t counted = 0;
    std::uint32_t rootIndex = 0;
    bool rootSeen = false;

    auto addFile = [&](std::uint64_t frn, std::uint32_t parent, const FileRecord &meta, const char *name,
                       std::size_t length) {
        FileRecord r = meta;
        r.frn = frn;
        r.parent = parent;
        r.letter = letter;
        r.flags = 0;
        db.addRecord(r, name, length);
    };
    // A folder is stored twice: as a folder entry, which children refer to by index, and as a
    // record like that of a file. Both carry the same file number and parent. The index goes into
    // dirMap at once, so children later in the same batch find it.
    auto addDirectory = [&](std::uint64_t frn, std::uint32_t parent, const FileRecord &meta, const char *name,
                            std::size_t length) {
        FolderEntry f;
        f.frn = frn;
        f.parent = parent;
        f.letter = letter;
        const std::uint32_t index = db.addFolder(f, name, length);
        dirMap.emplace(frn, index);
        FileRecord r = meta;
        r.frn = frn;
        r.parent = parent;
        r.letter = letter;
        r.flags = RecordDirectory;
        db.addRecord(r, name, length);
        return index;
    };

    const platform::VolumeEntrySink sink = [&](const platform::VolumeEntry *entries, std::size_t count) {
        // Nothing tells yet how many of the entries are folders, so both tables get room for the
        // whole batch.
        makeRoomForRead(db.records, count);
        makeRoomForRead(db.folders, count);
        for (std::size_t i = 0; i < count; ++i) {
            const platform::VolumeEntry &e = entries[i];
            // The root is the nameless entry that is its own parent. It gets a folder entry but no
            // record, and it is not counted.
            if (e.frn == platform::RootFrn && e.parentFrn == platform::RootFrn && e.nameLength == 0) {
                if (!rootSeen) {
                    FolderEntry f;
                    f.frn = platform::RootFrn;
                    f.letter = letter;
                    rootIndex = db.addFolder(f, "", 0);
                    // The root's index is known only once it has been added, so its link to itself
                    // is set afterwards.
                    db.folders[rootIndex].parent = rootIndex;
                    dirMap.emplace(platform::RootFrn, rootIndex);
                    rootSeen = true;
                }
                continue;
            }
            if (e.directory && dirMap.count(e.frn))
                continue; // the same folder seen twice (a second name of one folder)
            auto parent = dirMap.find(e.parentFrn);
            if (parent == dirMap.end()) {
                deferred.push_back({e.frn, e.parentFrn, e.directory,
                                    e.directory ? folderRecord(e.metadata) : metadataRecord(e.metadata),
                                    std::string(e.name, e.nameLength)});
            } else if (e.directory) {
                addDirectory(e.frn, parent->second, folderRecord(e.metadata), e.name, e.nameLength);
            } else {
                addFile(e.frn, parent->second, metadataRecord(e.metadata), e.name, e.nameLength);
            }
            ++counted;
            // Deferred entries are counted too. With 4500 entries the callback runs at 2000 and
            // 4000, and the report after the walk brings the final 4500.
            if (progress && counted % 2000 == 0) {
                report.filesIndexed = counted;
                progress(report);
            }
        }
    };

    platform::EnumerateOptions walk;
    walk.threads = options.threads;
    walk.cancelRequested = options.cancelRequested;
    const bool walked = volume->enumerate(walk, sink, &error);
    // Cancellation is asked for again even when the walk reports success, so that a volume cut
    // short is not kept as complete. Only a real failure is logged.
    if (!walked || (options.cancelRequested && options.cancelRequested())) {
        if (!walked && !(options.cancelRequested && options.cancelRequested()))
            qCWarning(lcSearch, "reading %s failed: error %d", folderPath.c_str(), error);
        rollBack(db, mark);
        return false;
    }

    // Entries whose folder came later (never by this walk, kept for safety):
    // a few passes, then what is left is dropped.
    for (int pass = 0; pass < 8 && !deferred.empty(); ++pass) {
        // A folder placed in one pass lets its children be placed later in that pass or in the
        // next. If c (in b), b (in a) and a (in the root) wait in that order, the first pass
        // places a, the second b and the third c.
        std::vector<Deferred> left;
        for (const Deferred &d : deferred) {
            auto parent = dirMap.find(d.parentFrn);
            if (parent == dirMap.end()) {
                left.push_back(d);
            } else if (d.directory) {
                if (!dirMap.count(d.frn))
                    addDirectory(d.frn, parent->second, d.meta, d.name.data(), d.name.size());
            } else {
                addFile(d.frn, parent->second, d.meta, d.name.data(), d.name.size());
            }
        }
        // A pass that placed nothing added no folder either, so another one would end the same
        // way.
        const bool progressMade = left.size() < deferred.size();
        deferred.swap(left);
        if (!progressMade)
            break;
    }

    report.filesIndexed = counted;
    if (progress)
        progress(report);
    if (!deferred.empty())
        qCWarning(lcSearch, "%zu files deferred without parent folder on %s.", deferred.size(),
                  folderPath.c_str());
    // A walk that delivered not even the root counts as failed, which lets indexRoot try the
    // folder scan. An empty volume whose root was seen is a success.
    if (counted == 0 && !rootSeen) {
        qCWarning(lcSearch, "reading the file table of %s gave no usable entries", folderPath.c_str());
        rollBack(db, mark);
        return false;
    }
    trimAfterRead(db.records);
    trimAfterRead(db.folders);
    // The answer from before the walk does not show whether the journal lasted through it, so it
    // is asked again.
    if (!volume->queryJournal(&journal, &error))
        followNoChanges(letter, folderPath);
    return true;
}

// The journal stopped while the walk ran (a folder could not be watched):
// what the walk read stands, but no journal follows it; the volume is now
// one that is read again periodically.
void Indexer::followNoChanges(std::uint8_t letter, const std::string &folderPath)
{
    qCWarning(lcSearch, "the changes of %s cannot be followed; it is read again periodically", folderPath.c_str());
    // A journalId of 0 marks a volume without a journal, and the position is cleared with it
    // because it means nothing without that journal.
    for (VolumeState &v : m_db->volumes) {
        if (v.letter == letter) {
            v.journalId = 0;
            v.nextUsn = 0;
        }
    }
}

// Works in three steps: it checks under the lock that the stored volume can be matched, merges the
// walk batch by batch, then removes what the walk did not find. There is no rollback: after a
// false result the batches already merged remain, and *changed tells whether they altered
// anything.
bool Indexer::refreshTree(std::uint8_t letter, const std::string &folderPath, const IndexOptions &options,
                          bool *changed)
{
    Database &db = *m_db;
    bool changedLocal = false;
    bool &anyChange = changed ? *changed : changedLocal;
    anyChange = false;
    auto cancelled = [&options] { return options.cancelRequested && options.cancelRequested(); };
    int error = 0;
    std::unique_ptr<platform::VolumeHandle> volume =
        platform::openVolume(qPath(folderPath), platform::JournalMode::Automatic, &error);
    if (!volume)
        return false;
    // Without a journal (one that stopped at the watch limit) the walk still
    // brings the entries up to date; the volume stays one read periodically.
    platform::JournalData journal;
    const bool followed = volume->queryJournal(&journal, &error);

    std::size_t startRecords = 0;
    std::size_t startFolders = 0;
    std::uint32_t rootIndex = 0;
    std::uint64_t generation = 0;
    bool renumbered = false; // ids changed under the walk: it cannot finish
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        // Another file system in the slot now: nothing stored is its.
        const std::uint32_t serial = volume->serial();
        // A serial of 0 on either side is unknown and is accepted. Only two known serials that
        // differ, such as 12 and 34, rule the stored volume out.
        const bool stored = std::any_of(db.volumes.begin(), db.volumes.end(), [&](const VolumeState &v) {
            return v.letter == letter && (v.serial == 0 || serial == 0 || v.serial == serial);
        });
        if (!stored)
            return false;
        // Only entries that carry their file numbers can be matched: a
        // volume read by the plain folder scan (its root is FRN 1) cannot.
        db.ensureFrnMaps();
        if (!db.frnMapsBuilt || !db.findFolderByFrn(letter, platform::RootFrn, &rootIndex)
            || rootIndex >= db.folders.size())
            return false;
        // The sizes and the generation are read under one lock so that they belong together. Only
        // ids below these sizes can be removed at the end: with 1000 records now, a file added
        // during the walk gets id 1000 or higher and is never taken for a vanished one.
        startRecords = db.records.size();
        startFolders = db.folders.size();
        generation = db.layoutGeneration.load();
    }
    // The walk finds an entry by its file number; the lookup by folder and
    // name, for entries that are not where they were, is built on the first
    // need, off the lock.
    bool byNameBuilt = false;
    // The incoming name is cut to MaxNameLength before comparing, so an overlong name still
    // matches a stored one that was cut at that length. The test for length 0 keeps memcmp away
    // from a pointer that may be null.
    auto sameName = [&db](const FileRecord &r, const char *name, std::size_t length) {
        const auto stored = db.recordName(r);
        length = std::min<std::size_t>(length, MaxNameLength);
        return stored.second == length && (length == 0 || std::memcmp(stored.first, name, length) == 0);
    };

    // Entries of the catalogue as it was that the walk found again. Ids and
    // folder indices stay valid through the walk: changes tombstone and
    // append, nothing is renumbered.
    std::vector<bool> seenRecords(startRecords, false);
    std::vector<bool> seenFolders(startFolders, false);
    // The sink skips the root entry, so the root is marked here; otherwise the final removal would
    // take it for a vanished folder.
    seenFolders[rootIndex] = true;

    // Returns with the lock held and no unlocked reader active. The lock is let go while waiting
    // so that others can use the catalogue meanwhile. Only the outermost batch notes the record
    // count at its start, and closeBatch has to follow once the changes are made.
    auto lockForChanges = [&db](std::unique_lock<std::mutex> &lock) {
        // A name-order rebuild or bucket build reads the pool without the lock.
        while (db.unlockedReaders.load() > 0) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.lock();
        }
        if (db.batchDepth++ == 0)
            db.batchStartRecords = std::uint32_t(db.records.size());
    };

    const platform::VolumeEntrySink sink = [&](const platform::VolumeEntry *entries, std::size_t count) {
        // The lock is held for a batch and not for the whole walk, so searches and monitors get
        // their turn in between.
        std::unique_lock<std::mutex> lock(db.catalogueMutex);
        // Once set, this stays set: the remaining batches are ignored and the refresh ends with
        // false, since the ids noted so far may name other records.
        renumbered = renumbered || db.layoutGeneration.load() != generation;
        if (renumbered)
            return;
        lockForChanges(lock);
        std::uint64_t parentFrn = 0;
        std::uint32_t parent = 0;
        bool parentKnown = false;
        for (std::size_t i = 0; i < count; ++i) {
            const platform::VolumeEntry &e = entries[i];
            if (e.frn == platform::RootFrn && e.parentFrn == platform::RootFrn && e.nameLength == 0)
                continue;
            // A listing is one folder's: its index is looked up once.
            if (e.parentFrn != parentFrn) {
                parentFrn = e.parentFrn;
                // A folder entry with file number 0 is no longer in use and cannot take children.
                parentKnown = db.findFolderByFrn(letter, e.parentFrn, &parent) && parent < db.folders.size()
                              && db.folders[parent].frn != 0;
            }
            if (!parentKnown)
                continue; // its folder was not taken in
            const FileRecord meta = e.directory ? folderRecord(e.metadata) : metadataRecord(e.metadata);
            std::uint32_t id = 0;
            bool same = false;
            // The file number alone does not settle it. If file 77 is stored as a.txt and the walk
            // finds it as b.txt or in another folder, the entry has to be changed and not just
            // have its times refreshed.
            if (db.findRecordByFrn(letter, e.frn, &id) && id < db.records.size()) {
                const FileRecord &r = db.records[id];
                same = !r.isTombstone() && r.parent == parent && r.isDirectory() == e.directory
                       && sameName(r, e.name, e.nameLength);
            }
            bool named = false;
            if (!same) {
                if (!byNameBuilt) {
                    lock.unlock();
                    db.parentNameIndex.buildUnlocked(db);
                    lock.lock();
                    byNameBuilt = true;
                }
                // Looks for a different item under this name. When a.txt was deleted and created
                // again, the catalogue has it as file 77 and the walk reports file 91; the record
                // of 77 has to go before 91 is entered.
                named = db.parentNameIndex.find(db, letter, parent, e.name, e.nameLength, &id);
            }
            if (same) {
                const FileRecord &stored = db.records[id];
                // Writing only on a difference leaves *changed false for a volume where nothing
                // happened.
                if (stored.size != meta.size || stored.mtime != meta.mtime || stored.ctime != meta.ctime) {
                    FileRecord incoming = meta;
                    incoming.letter = 0; // keeps the stored folder
                    db.updateRecordByFrn(letter, e.frn, incoming, e.name, e.nameLength);
                    anyChange = true;
                }
            } else {
                if (named) {
                    // Another item holds the name now: the stored one goes.
                    removeReplaced(letter, id);
                    anyChange = true;
                }
                applyUsnRecord(letter, volume.get(), e.frn, e.parentFrn, e.directory, e.name, e.nameLength,
                               &anyChange, &meta);
            }
            // Applying the entry may have given it another record, so the id is looked up again.
            // An id from startRecords on needs no mark, because the removal at the end does not
            // reach that far.
            std::uint32_t now = id;
            if ((same || db.findRecordByFrn(letter, e.frn, &now)) && now < startRecords)
                seenRecords[now] = true;
            std::uint32_t folder = 0;
            if (e.directory && db.findFolderByFrn(letter, e.frn, &folder) && folder < startFolders)
                seenFolders[folder] = true;
        }
        closeBatch();
    };

    platform::EnumerateOptions walk;
    walk.threads = options.threads;
    walk.background = options.background;
    walk.cancelRequested = options.cancelRequested;
    // Without a journal there is nothing to feed, so the walk is told not to watch the folders.
    walk.watch = followed;
    const bool walked = volume->enumerate(walk, sink, &error);
    // Leaving here skips the removal below, which is right only after a complete walk: a folder
    // not yet reached would look like one that vanished.
    if (!walked || cancelled()) {
        if (!walked && !cancelled())
            qCWarning(lcSearch, "reading %s again failed: error %d", folderPath.c_str(), error);
        return false;
    }

    std::unique_lock<std::mutex> lock(db.catalogueMutex);
    // The layout may also have changed after the last batch, when no sink call was left to notice
    // it.
    if (renumbered || db.layoutGeneration.load() != generation)
        return false;
    lockForChanges(lock);
    // What was stored at the start and not found again has vanished from the volume. The table
    // holds all volumes, so the letter has to match. Removal leaves a tombstone, which keeps the
    // later ids valid while the loop runs.
    for (std::uint32_t id = 0; id < startRecords; ++id) {
        const FileRecord &r = db.records[id];
        if (!seenRecords[id] && r.letter == letter && !r.isTombstone() && db.removeRecord(id))
            anyChange = true;
    }
    for (std::uint32_t f = 0; f < startFolders; ++f) {
        const FolderEntry &entry = db.folders[f];
        if (!seenFolders[f] && entry.letter == letter && entry.frn != 0 && db.removeFolderByFrn(letter, entry.frn))
            anyChange = true;
    }
    // The journal position is replaced only now that the entries match the walk. A refresh that
    // failed earlier has left the old position in place, so the changes since then can still be
    // replayed.
    for (VolumeState &v : db.volumes) {
        if (v.letter != letter)
            continue;
        v.serial = volume->serial();
        v.journalId = followed ? journal.journalId : 0;
        // Changes made while the walk ran are replayed from here.
        v.nextUsn = followed ? journal.nextUsn : 0;
        v.present = 1;
        v.mountPoint = QFile::encodeName(volume->rootPath()).toStdString();
    }
    // Has to come after the loop above, which would otherwise put back the journal id and position
    // that followNoChanges clears.
    platform::JournalData after;
    if (followed && !volume->queryJournal(&after, &error))
        followNoChanges(letter, folderPath);
    closeBatch();
    return true;
}

// Reads a tree without following its changes. Nothing is cut back here: when the walk fails or is
// cancelled the result is false and the entries added so far stay in the tables.
bool Indexer::scanFolders(const std::string &rootPath, std::uint8_t letter, const IndexOptions &options,
                          const IndexProgressCallback &progress)
{
    Database &db = *m_db;
    int error = 0;
    std::unique_ptr<platform::VolumeHandle> volume =
        platform::openVolume(qPath(rootPath), platform::JournalMode::Automatic, &error);
    if (!volume)
        return false;
    bool haveState = false;
    for (const VolumeState &v : db.volumes)
        haveState = haveState || v.letter == letter;
    // A slot that already has a state keeps it. After a failed indexTree the rollback has removed
    // the one added there, so a new one is made here.
    if (!haveState) {
        VolumeState state;
        state.letter = letter;
        state.serial = volume->serial();
        state.mountPoint = QFile::encodeName(volume->rootPath()).toStdString();
        db.volumes.push_back(state);
    }
    FolderEntry root;
    // The number 1 instead of platform::RootFrn is what makes refreshTree decline this volume, as
    // it looks for the root under RootFrn.
    root.frn = 1;
    root.letter = letter;
    const std::uint32_t rootIndex = db.addFolder(root, "", 0);
    db.folders[rootIndex].parent = rootIndex;
    IndexProgress report;
    report.driveLetter = letter;
    if (progress)
        progress(report);

    // Walk numbers -> folder index; the catalogue keeps no file numbers.
    std::unordered_map<std::uint64_t, std::uint32_t> folderOf;
    folderOf.emplace(platform::RootFrn, rootIndex);
    std::uint64_t counted = 0;
    const platform::VolumeEntrySink sink = [&](const platform::VolumeEntry *entries, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const platform::VolumeEntry &e = entries[i];
            if (e.frn == platform::RootFrn && e.nameLength == 0)
                continue;
            auto parent = folderOf.find(e.parentFrn);
            // Nothing is deferred here. An entry with an unknown parent is dropped, and if it is a
            // folder everything below it goes too, because its number never enters the map.
            if (parent == folderOf.end())
                continue;
            if (e.directory) {
                FolderEntry f;
                // A made-up number taken from the table's size, which grows with each folder: with
                // 250 folders stored the next gets 1250 and the one after it 1251. The folder's
                // record carries the same number.
                f.frn = 1000 + db.folders.size();
                f.parent = parent->second;
                f.letter = letter;
                const std::uint32_t index = db.addFolder(f, e.name, e.nameLength);
                folderOf.emplace(e.frn, index);
                FileRecord r = folderRecord(e.metadata);
                r.frn = f.frn;
                r.parent = parent->second;
                r.letter = letter;
                r.flags = RecordDirectory;
                db.addRecord(r, e.name, e.nameLength);
            } else {
                FileRecord r = metadataRecord(e.metadata);
                r.parent = parent->second;
                r.letter = letter;
                db.addRecord(r, e.name, e.nameLength);
            }
            ++counted;
            if (progress && counted % 2000 == 0) {
                report.filesIndexed = counted;
                progress(report);
            }
        }
    };
    platform::EnumerateOptions walk;
    walk.threads = options.threads;
    walk.cancelRequested = options.cancelRequested;
    walk.watch = false;
    const bool ok = volume->enumerate(walk, sink, &error);
    report.filesIndexed = counted;
    if (progress)
        progress(report);
    return ok;
}

// On false the record is untouched, be it for a null volume, a failed read or metadata marked
// invalid. On success only size and times are replaced.
bool Indexer::readFileMetadata(platform::VolumeHandle *volume, FileRecord *record, std::uint64_t frn,
                               const std::string &path)
{
    if (!volume)
        return false;
    platform::FileMetadata m;
    if (!volume->readMetadata(path, frn, &m) || !m.valid)
        return false;
    record->size = m.size;
    record->mtime = saturatedUnixTime(m.mtime);
    record->ctime = saturatedUnixTime(m.ctime);
    return true;
}

} // namespace seek
