// The journal catch-up of seek::Indexer: reads a volume's change journal from
// the stored position and applies each entry to the catalogue.

#include "Indexer.h"
#include "search/engine/SearchLog.h"

#include "Database.h"

#include "platform/volumes/volumehandle.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace seek {

namespace {

// Entries per journal read, and so per batch: the name order takes the
// records a batch appended in one merge, which costs a pass over the whole
// order, so a batch should hold what a poll under steady change brings
// (a few thousand entries), not a fraction of it.
constexpr std::size_t EntriesPerRead = 4096;

using namespace platform;

// Equality is byte for byte, so a rename that only changes case counts as a new name. The incoming
// length is cut to MaxNameLength first: a longer name equals a stored one that holds exactly its
// first MaxNameLength bytes.
bool sameBytes(std::pair<const char *, std::uint32_t> stored, const char *name, std::size_t length)
{
    length = std::min<std::size_t>(length, MaxNameLength);
    return stored.second == length && (length == 0 || std::memcmp(stored.first, name, length) == 0);
}

// A folder record's times as the journal read them (none when it read none);
// a folder has no size.
FileRecord folderTimes(const FileRecord *metadata)
{
    FileRecord r;
    if (metadata) {
        r.mtime = metadata->mtime;
        r.ctime = metadata->ctime;
    }
    return r;
}

} // namespace

// Finds the slot's root in two passes: a folder numbered RootFrn wins, then a nameless folder that
// is its own parent and still has a number. Only when both fail is a root added, so repeated calls
// don't pile up roots.
std::uint32_t Indexer::rootFolder(std::uint8_t letter)
{
    Database &db = *m_db;
    for (std::uint32_t i = 0; i < db.folders.size(); ++i)
        if (db.folders[i].letter == letter && db.folders[i].frn == RootFrn)
            return i;
    for (std::uint32_t i = 0; i < db.folders.size(); ++i)
        if (db.folders[i].letter == letter && db.folders[i].parent == i && db.folders[i].nameLength == 0
            && db.folders[i].frn != 0)
            return i;
    FolderEntry root;
    root.frn = RootFrn;
    root.letter = letter;
    const std::uint32_t index = db.addFolder(root, "", 0);
    // The root is its own parent, and its index is known only once it is added. Walks up the
    // parent links, such as the one in removeSubtree, end on this self-link.
    db.folders[index].parent = index;
    return index;
}

// Everything below a folder that left the catalogued tree as a whole (moved
// out of it): the journal names only the folder, so its content goes too.
void Indexer::removeSubtree(std::uint8_t letter, std::uint32_t folderIndex)
{
    Database &db = *m_db;
    // 0 unknown, 1 inside, 2 outside
    std::vector<std::uint8_t> state(db.folders.size(), 0);
    // Seeding the folder itself as inside lets each upward walk stop as soon as it meets a folder
    // already decided. With 5 as the folder, 7 below 5 and 9 below 7, the walk from 7 stops at 5
    // and marks 7 inside; the later walk from 9 stops at 7 after one step.
    state[folderIndex] = 1;
    std::vector<std::uint32_t> chain;
    for (std::uint32_t i = 0; i < db.folders.size(); ++i) {
        if (db.folders[i].letter != letter) {
            state[i] = 2;
            continue;
        }
        chain.clear();
        std::uint32_t current = i;
        // The length limit ends the walk if the parent links form a loop. The last folder is then
        // still undecided, and the whole chain is taken as outside, so nothing in it is removed.
        while (state[current] == 0 && chain.size() < 4096) {
            chain.push_back(current);
            const std::uint32_t parent = db.folders[current].parent;
            // A self-parented root or a parent index past the table means the top was reached
            // without meeting the folder, so the chain lies outside.
            if (parent == current || parent >= db.folders.size()) {
                state[current] = 2;
                break;
            }
            current = parent;
        }
        const std::uint8_t verdict = state[current] ? state[current] : 2;
        for (std::uint32_t c : chain)
            state[c] = verdict;
    }
    // Direct children of the folder go too, since its own state is 1. The folder's own record
    // hangs under its parent and is left, like its folder entry, for the caller to remove.
    for (std::uint32_t id = 0; id < db.records.size(); ++id) {
        const FileRecord &r = db.records[id];
        if (!r.isTombstone() && r.letter == letter && r.parent < state.size() && state[r.parent] == 1)
            db.removeRecord(id);
    }
    // Folders go after the records, whose parent indexes were tested against the states worked out
    // above. Entries with number 0 are passed over, as they can't be removed by number.
    for (std::uint32_t i = 0; i < db.folders.size(); ++i) {
        if (i != folderIndex && state[i] == 1 && db.folders[i].frn != 0)
            db.removeFolderByFrn(letter, db.folders[i].frn);
    }
}

void Indexer::removeReplaced(std::uint8_t letter, std::uint32_t id)
{
    Database &db = *m_db;
    // This is a copy because its number is still needed after removeSubtree has changed the
    // catalogue.
    const FileRecord old = db.records[id];
    std::uint32_t folder = 0;
    // The content has to go first: removeSubtree finds it through the folder's index and the
    // parent links, which must still be in place.
    if (old.isDirectory() && old.frn != 0 && db.findFolderByFrn(letter, old.frn, &folder)) {
        removeSubtree(letter, folder);
        db.removeFolderByFrn(letter, old.frn);
    }
    db.removeRecord(id);
}

// A directory is removed through its folder entry. One that has no folder entry falls through to
// the removal by record, as files do. The result tells whether something was removed, which
// applyEntry turns into the changed flag.
bool Indexer::removeByFrn(std::uint8_t letter, std::uint64_t frn, bool directory)
{
    if (directory) {
        std::uint32_t folder = 0;
        if (m_db->findFolderByFrn(letter, frn, &folder))
            return m_db->removeFolderByFrn(letter, frn);
    }
    return m_db->removeRecordByFrn(letter, frn);
}

// Ends one level of the batch that applyUsnChanges opened; only the outermost close brings the
// name order up to date. The caller must hold the catalogue lock.
void Indexer::closeBatch()
{
    Database &db = *m_db;
    if (--db.batchDepth > 0)
        return;
    db.batchDepth = 0;
    // No records were appended since the batch began, so there is nothing to merge into the order.
    if (db.records.size() <= db.batchStartRecords)
        return;
    if (!db.nameIndex.built) {
        db.searchIndexDirty = 1;
        return;
    }
    // Merging starts at the order's own size, not at the batch's start, so records an earlier pass
    // left out are taken as well. With 100000 names in order and 100250 records, the last 250 are
    // merged.
    if (db.nameIndex.nameOrder.size() < db.records.size())
        db.nameIndex.appendNewFiles(db, std::uint32_t(db.nameIndex.nameOrder.size()));
    // The index counts as ready only if the order covers every record; otherwise it is marked
    // dirty.
    if (db.nameIndex.nameOrder.size() == db.records.size()) {
        db.searchIndexReady = 1;
        db.searchIndexDirty = 0;
    } else {
        qCDebug(lcSearch, "DIRTY by USN batch add (ready=%d sorted=%zu start=%zu files=%zu)",
                int(db.searchIndexReady), db.nameIndex.nameOrder.size(), std::size_t(db.batchStartRecords),
                db.records.size());
        db.searchIndexDirty = 1;
    }
}

// Updates what is stored under the number, or adds it if there is none. A directory lives in two
// places, a folder entry that gives paths and a record that is searched, and both are kept in step
// here. Values equal to the stored ones cause no write, so replaying entries the walk already saw
// is harmless. *changed is only ever set, never cleared, so it adds up over many calls.
bool Indexer::applyUsnRecord(std::uint8_t letter, VolumeHandle *volume, std::uint64_t frn, std::uint64_t parentFrn,
                             bool isDirectory, const char *name, std::size_t length, bool *changed,
                             const FileRecord *metadata)
{
    Database &db = *m_db;
    std::uint32_t parent = 0;
    // An unknown or removed parent puts the item under the volume's root. applyEntry checks the
    // parent before it calls, so this serves other callers.
    if (!db.findFolderByFrn(letter, parentFrn, &parent) || parent >= db.folders.size()
        || db.folders[parent].frn == 0)
        parent = rootFolder(letter);
    bool touched = false;

    if (isDirectory) {
        std::uint32_t folder = 0;
        if (db.findFolderByFrn(letter, frn, &folder) && folder < db.folders.size()
            && db.folders[folder].frn != 0) {
            FolderEntry &f = db.folders[folder];
            const bool sameName = sameBytes(db.folderName(f), name, length);
            if (!sameName || f.parent != parent) {
                if (!sameName) {
                    const auto stored = db.names.append(name, length);
                    db.folders[folder].nameOffset = stored.first;
                    db.folders[folder].nameLength = stored.second;
                }
                db.folders[folder].parent = parent;
                // Renaming or moving a folder changes the path of everything below it although
                // none of those records is touched, so presorted orders can no longer be relied
                // on.
                if (db.batchDepth > 0 || db.nameIndex.built)
                    db.nameIndex.dropPresortedOrders();
                db.epoch.fetch_add(1);
                touched = true;
            }
            FileRecord r = folderTimes(metadata);
            r.frn = frn;
            r.parent = parent;
            r.letter = letter;
            r.flags = RecordDirectory;
            std::uint32_t id = 0;
            if (db.findRecordByFrn(letter, frn, &id)) {
                const FileRecord &stored = db.records[id];
                // Without metadata the times in r are mere defaults, so they must not count as a
                // difference.
                const bool newTimes = metadata && (stored.mtime != r.mtime || stored.ctime != r.ctime);
                if (stored.parent != parent || !sameBytes(db.recordName(stored), name, length) || newTimes) {
                    db.updateRecordByFrn(letter, frn, r, name, length);
                    touched = true;
                }
            } else {
                db.addRecord(r, name, length);
                touched = true;
            }
        } else {
            FolderEntry f;
            f.frn = frn;
            f.parent = parent;
            f.letter = letter;
            db.addFolder(f, name, length);
            FileRecord r = folderTimes(metadata);
            r.frn = frn;
            r.parent = parent;
            r.letter = letter;
            r.flags = RecordDirectory;
            db.addRecord(r, name, length);
            touched = true;
        }
    } else {
        FileRecord r;
        if (metadata) {
            r = *metadata;
        } else {
            std::string path = db.folderPath(parent);
            // Exactly one separator is put before the name, whether or not the folder's path
            // already ends in one.
            if (path.empty() || path.back() != '/')
                path.push_back('/');
            path.append(name, length);
            // The result is ignored on purpose: a file whose metadata can't be read is still
            // catalogued, with default size and times.
            readFileMetadata(volume, &r, frn, path);
        }
        // The identity fields are set after the metadata copy, which would otherwise overwrite
        // them.
        r.frn = frn;
        r.parent = parent;
        r.letter = letter;
        r.flags = 0;
        std::uint32_t id = 0;
        if (db.findRecordByFrn(letter, frn, &id)) {
            const FileRecord stored = db.records[id];
            // A record that was a directory never counts as the same, so a number now used by a
            // file gets its record rewritten.
            const bool same = stored.parent == parent && !stored.isDirectory() && stored.size == r.size
                              && stored.mtime == r.mtime && stored.ctime == r.ctime
                              && sameBytes(db.recordName(stored), name, length);
            if (!same) {
                db.updateRecordByFrn(letter, frn, r, name, length);
                touched = true;
            }
        } else {
            db.addRecord(r, name, length);
            touched = true;
        }
    }
    if (touched && changed)
        *changed = true;
    return true;
}

// Sorts one entry by its reasons, in a fixed order: delete, then create or new name, then data and
// attribute changes. An entry can carry several reasons at once, and the first match decides: one
// with both create and delete only removes. False means the entry could not be placed in the
// catalogue; applyUsnChanges goes on to the next entry regardless.
bool Indexer::applyEntry(std::uint8_t letter, VolumeHandle *volume, const JournalEntry &e, bool *changed)
{
    Database &db = *m_db;
    const std::uint32_t reasons = e.reasons;
    const char *name = e.name.data();
    const std::size_t length = e.name.size();

    std::uint32_t parent = 0;
    const bool parentKnown = db.findFolderByFrn(letter, e.parentFrn, &parent) && parent < db.folders.size()
                             && db.folders[parent].frn != 0;
    // The record that holds the entry's name now, when its folder is known.
    std::uint32_t byName = 0;
    const bool named =
        parentKnown && length > 0 && db.parentNameIndex.find(db, letter, parent, name, length, &byName);

    std::uint64_t frn = e.frn;
    bool isDirectory = e.directory;
    if (frn == 0) {
        // Named by folder and name only (a delete, a move out of the tree).
        if (!named)
            return false;
        // The record found by name supplies both the number and the kind, as the entry itself has
        // no number to look up.
        frn = db.records[byName].frn;
        isDirectory = db.records[byName].isDirectory();
        if (frn == 0) {
            // A record of a walked volume keeps no number; only a delete applies.
            if ((reasons & JournalFileDelete) && db.removeRecord(byName))
                *changed = true;
            return true;
        }
    }

    FileRecord meta;
    const bool haveMeta = e.metadata.valid;
    if (haveMeta) {
        meta.size = e.metadata.size;
        meta.mtime = saturatedUnixTime(e.metadata.mtime);
        meta.ctime = saturatedUnixTime(e.metadata.ctime);
    }

    if (reasons & JournalFileDelete) {
        std::uint32_t folder = 0;
        // Delete together with the old-name reason marks a folder that moved out of the tree with
        // its content. A folder deleted in place has to be empty first, so a plain delete needs no
        // subtree pass.
        if (isDirectory && (reasons & JournalRenameOldName) && db.findFolderByFrn(letter, frn, &folder))
            removeSubtree(letter, folder);
        if (removeByFrn(letter, frn, isDirectory))
            *changed = true;
        return true;
    }

    if (reasons & (JournalFileCreate | JournalRenameNewName)) {
        if (!parentKnown)
            return false; // outside the catalogued tree
        // A rename onto an existing name replaced that item without an entry
        // of its own: it goes now, so no record of it stays behind.
        if (named && db.records[byName].frn != frn) {
            removeReplaced(letter, byName);
            *changed = true;
        }
        return applyUsnRecord(letter, volume, frn, e.parentFrn, isDirectory, name, length, changed,
                              haveMeta ? &meta : nullptr);
    }

    // A close counts as a data change unless it also carries the old-name reason: Close with
    // DataExtend on a file qualifies, Close with RenameOldName alone does not. Overwrite and
    // extend count for files even before the close.
    const bool dataChange = ((reasons & JournalClose) && !(reasons & JournalRenameOldName))
                            || ((reasons & (JournalDataOverwrite | JournalDataExtend)) && !isDirectory);
    const bool basicInfo = (reasons & JournalBasicInfoChange) != 0;
    if (dataChange || basicInfo) {
        std::uint32_t id = 0;
        const bool known = db.findRecordByFrn(letter, frn, &id);
        if (!known) {
            // A file with no record yet is added from its data change, provided its folder is
            // catalogued.
            if (dataChange && !isDirectory && parentKnown)
                return applyUsnRecord(letter, volume, frn, e.parentFrn, false, name, length, changed,
                                      haveMeta ? &meta : nullptr);
            // A directory may have a folder entry but no record; its name is then corrected in the
            // folder entry alone.
            if (basicInfo && isDirectory) {
                std::uint32_t folder = 0;
                if (db.findFolderByFrn(letter, frn, &folder)
                    && !sameBytes(db.folderName(db.folders[folder]), name, length)) {
                    const auto stored = db.names.append(name, length);
                    db.folders[folder].nameOffset = stored.first;
                    db.folders[folder].nameLength = stored.second;
                    db.epoch.fetch_add(1);
                    *changed = true;
                }
            }
            return true;
        }
        const bool folder = isDirectory || db.records[id].isDirectory();
        if (folder && !basicInfo)
            return true;
        // A data or attribute change of a known file refreshes its size and
        // times (an append changes both); an attribute change of a folder
        // its times.
        FileRecord incoming = meta;
        // If the entry brought no metadata and the file can't be read either, the stored size and
        // times are kept.
        if (!haveMeta) {
            std::string path = db.recordPath(id);
            if (!readFileMetadata(volume, &incoming, frn, path))
                return true;
        }
        if (folder) {
            incoming.size = 0;
            incoming.flags = RecordDirectory;
        }
        const FileRecord &stored = db.records[id];
        if (stored.size == incoming.size && stored.mtime == incoming.mtime && stored.ctime == incoming.ctime)
            return true;
        incoming.letter = 0; // keep the stored folder
        const auto storedName = db.recordName(stored);
        // The name is copied out so that the update isn't handed a pointer into the name storage
        // it works on.
        const std::string keepName =
            storedName.first ? std::string(storedName.first, storedName.second) : std::string();
        db.updateRecordByFrn(letter, frn, incoming, keepName.data(), keepName.size());
        *changed = true;
        return true;
    }
    // RENAME_OLD_NAME alone: the new-name entry does the work.
    return true;
}

// Copies the stored position under the lock, checks it against the live journal, then reads and
// applies batches until a read comes back empty. The lock is not held while the volume is opened
// or the journal read. state->nextUsn moves only as entries are applied, so a later call resumes
// where this one stopped. Cancelling is not a failure: it returns true.
bool Indexer::applyUsnChanges(const std::string &rootPath, VolumeState *state, bool *changed,
                              bool *rebuildRequired, const std::function<bool()> &cancelRequested)
{
    bool changedLocal = false;
    bool rebuildLocal = false;
    bool &anyChange = changed ? *changed : changedLocal;
    bool &rebuild = rebuildRequired ? *rebuildRequired : rebuildLocal;
    anyChange = false;
    rebuild = false;
    auto cancelled = [&cancelRequested] { return cancelRequested && cancelRequested(); };
    if (cancelled())
        return true;
    if (!state)
        return false;

    Database &db = *m_db;
    std::uint8_t letter = 0;
    std::string mountPoint;
    std::uint64_t position = 0;
    std::uint64_t journalId = 0;
    std::uint32_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        // The state's letter wins, then the first character of the path, then 'C': with no stored
        // letter, "D:\" gives 'D'.
        letter = state->letter ? state->letter : std::uint8_t(rootPath.empty() ? 'C' : rootPath[0]);
        mountPoint = state->mountPoint;
        position = state->nextUsn;
        journalId = state->journalId;
        serial = state->serial;
    }
    if (mountPoint.empty())
        mountPoint = mountPointOf(letter);
    int error = 0;
    std::unique_ptr<VolumeHandle> volume =
        mountPoint.empty()
            ? nullptr
            : openVolume(QFile::decodeName(QByteArray::fromStdString(mountPoint)), JournalMode::Automatic, &error);
    if (!volume)
        return false;

    JournalData journal;
    if (!volume->queryJournal(&journal, &error)) {
        if (error == JournalNotActive || error == JournalDeleteInProgress)
            rebuild = true;
        return false;
    }
    // Entries below both limits are gone. With firstUsn 5000 and lowestValidUsn 4000 the lowest
    // usable position is 5000, so a stored 4800 has missed changes and forces a rebuild. A
    // position equal to nextUsn is fine and means nothing is new.
    const std::uint64_t lowest = std::max(journal.firstUsn, journal.lowestValidUsn);
    // A serial of 0 on either side means unknown and is not compared.
    const bool serialChanged = serial != 0 && volume->serial() != 0 && volume->serial() != serial;
    if (journal.journalId != journalId || position < lowest || position > journal.nextUsn || serialChanged) {
        rebuild = true;
        return false;
    }

    std::vector<JournalEntry> entries;
    for (;;) {
        if (cancelled())
            break;
        std::uint64_t next = position;
        if (!volume->readJournal(position, journalId, EntriesPerRead, &entries, &next, &error)) {
            // These errors mean that entries were lost or the journal is gone, so catching up is
            // impossible. Other errors leave rebuild false. Batches applied before the failure
            // stay, and so does their position.
            if (error == JournalEntryDeleted || error == JournalNotActive || error == JournalDeleteInProgress)
                rebuild = true;
            return false;
        }
        std::unique_lock<std::mutex> lock(db.catalogueMutex);
        if (entries.empty()) {
            // The journal's end may have moved although no entry came back; taking the larger
            // value keeps the stored position from going backwards.
            state->nextUsn = std::max(state->nextUsn, next);
            break;
        }
        if (cancelled())
            break;
        // Built only once there are changes to apply: a journal that cannot
        // be followed leaves the maps to be made later.
        db.ensureFrnMaps();
        // The record count is noted only by the outermost batch, and closeBatch compares against
        // it. Each increment here is matched by the closeBatch call below, on the stopped path
        // too.
        if (db.batchDepth++ == 0)
            db.batchStartRecords = std::uint32_t(db.records.size());
        bool stopped = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (cancelled()) {
                // Entry i has not been applied yet, so the next call must start with it.
                state->nextUsn = entries[i].usn;
                stopped = true;
                break;
            }
            // Nothing is applied while unlockedReaders is above zero. The lock is dropped during
            // the sleep so that other threads can take it, and a cancel ends the wait.
            while (db.unlockedReaders.load() > 0 && !stopped) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                lock.lock();
                if (cancelled()) {
                    state->nextUsn = entries[i].usn;
                    stopped = true;
                }
            }
            if (stopped)
                break;
            applyEntry(letter, volume.get(), entries[i], &anyChange);
            // Letting go of the lock after each entry gives waiting threads a turn and runs the
            // cancel callback outside it. The catalogue may change in between, which is why
            // applyEntry looks up its folders and records afresh each time.
            lock.unlock();
            const bool stop = cancelled();
            lock.lock();
            if (stop) {
                // Entry i is done, so the position moves past it. With entries at 100, 180 and 260
                // and next at 340, stopping after the second stores 260, and after the third 340.
                state->nextUsn = i + 1 < entries.size() ? entries[i + 1].usn : next;
                stopped = true;
                break;
            }
        }
        if (!stopped)
            state->nextUsn = next;
        position = state->nextUsn;
        // Runs with the lock still held, and also after a cancel, so that the records added so far
        // reach the name order.
        closeBatch();
        if (stopped)
            break;
    }
    return true;
}

} // namespace seek
