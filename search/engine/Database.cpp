/*
 * Keeps the in-memory catalogue of volumes, folders, records and names, and finds entries by file
 * reference number through two maps that are built on demand. Records are addressed by table
 * position: a removed or renamed one leaves a tombstone and changed names are appended, so other
 * ids stay valid until clear() or replaceVolume(). Changes to the tables bump the epoch or the
 * layout generation, which work done outside the mutex compares to notice them. Only
 * buildFrnMapsUnlocked() locks catalogueMutex in its own body. When memory for the maps runs out,
 * they are dropped and lowMemory is set.
 */
#include "Database.h"

#include "ParallelSort_p.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace seek {

std::uint32_t saturatedUnixTime(std::int64_t seconds)
{
    if (seconds == 0)
        return 0;
    // The largest count, 4294967295, has the same bits as TimeOutOfRange, so it too reads as out
    // of range. A negative count such as -1 gives that value as well.
    if (seconds < 0 || seconds > std::int64_t(0xFFFFFFFFll))
        return TimeOutOfRange;
    return std::uint32_t(seconds);
}

std::uint32_t unixTimeFromFileTime(std::uint64_t fileTime)
{
    if (fileTime == 0)
        return 0;
    // FILETIME counts from 1601, and 11,644,473,600 seconds lie between that and 1970. The count
    // 116444736010000000 divides to 11644473601 and gives 1. Dividing first also brings any 64-bit
    // input into the signed range before the subtraction.
    const std::int64_t seconds = std::int64_t(fileTime / 10000000ull) - 11644473600ll;
    if (seconds < 0 || seconds > std::int64_t(0xFFFFFFFFll))
        return TimeOutOfRange;
    return std::uint32_t(seconds);
}

namespace {

// Makes room for one more entry in a full large table by an eighth of its
// size rather than by the doubling push_back does: a table of millions that
// a load sized exactly would otherwise carry up to its own size again in
// unused capacity after the first change. Appends stay amortised constant;
// small tables grow as push_back grows them.
template<typename T>
void growByAnEighth(std::vector<T> &table)
{
    // A full table of 80,000 entries reserves 90,000 here; a full one of 1,000 is left to
    // push_back.
    constexpr std::size_t Large = 1 << 16;
    if (table.size() == table.capacity() && table.size() >= Large)
        table.reserve(table.size() + table.size() / 8);
}

} // namespace

Database::Database() = default;

std::uint64_t Database::folderKeyOf(const void *db, std::uint32_t index)
{
    const auto &folders = static_cast<const Database *>(db)->folders;
    // An index past the table gives key 0, which is never stored, so it cannot match a real entry.
    return index < folders.size() ? frnKey(folders[index].letter, folders[index].frn) : 0;
}

std::uint64_t Database::recordKeyOf(const void *db, std::uint32_t id)
{
    const auto &records = static_cast<const Database *>(db)->records;
    return id < records.size() ? frnKey(records[id].letter, records[id].frn) : 0;
}
Database::~Database() = default;

std::pair<const char *, std::uint32_t> Database::recordName(const FileRecord &record) const
{
    return names.view(record.nameOffset, record.nameLength);
}

std::pair<const char *, std::uint32_t> Database::folderName(const FolderEntry &folder) const
{
    return names.view(folder.nameOffset, folder.nameLength);
}

std::string Database::mountPoint(std::uint8_t letter) const
{
    for (const VolumeState &v : volumes) {
        // States without a mount point are passed over, so the first one of the slot that has a
        // value decides.
        if (v.letter == letter && !v.mountPoint.empty())
            return v.mountPoint;
    }
    return std::string();
}

bool Database::setMountPoint(std::uint8_t letter, const std::string &mount)
{
    std::string clean = mount;
    // "/home//" becomes "/home", while "/" keeps its only character because of the size test.
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    bool found = false;
    for (VolumeState &v : volumes) {
        // The loop goes on after a match, so every state of the slot gets the same mount point.
        // False means that the slot has no state, and nothing was stored.
        if (v.letter == letter) {
            v.mountPoint = clean;
            found = true;
        }
    }
    return found;
}

bool Database::anyMountPoint() const
{
    for (const VolumeState &v : volumes) {
        if (v.letter >= 'A' && v.letter <= 'Z' && !v.mountPoint.empty())
            return true;
    }
    return false;
}

std::string Database::folderPath(std::uint32_t folderIndex) const
{
    if (folderIndex >= folders.size())
        return std::string();
    std::vector<std::pair<const char *, std::uint32_t>> parts;
    std::uint32_t current = folderIndex;
    // Walks from the folder up to its root and collects the names in reverse. The bound ends the
    // walk if parent links form a cycle; a chain deeper than 512 keeps only its lowest 512 levels.
    for (int depth = 0; depth < 512; ++depth) {
        const FolderEntry &f = folders[current];
        const auto name = folderName(f);
        // Drive-root names ("C:") stand for the slot itself, not a folder.
        const bool driveName = name.second == 2 && name.first[1] == ':';
        if (name.second != 0 && !driveName)
            parts.push_back(name);
        // A root is its own parent. An index past the table also ends the walk, so the path then
        // starts at the last folder that could be reached.
        if (f.parent == current || f.parent >= folders.size())
            break;
        current = f.parent;
    }
    const std::uint8_t letter = folders[folderIndex].letter;
    std::string path = mountPoint(letter);
    if (path.empty()) {
        // Unknown mount point: the slot name keeps the path recognisable
        // without pretending that it lies under "/".
        path.push_back(letter ? char(letter) : '?');
        path += ":/";
    }
    // For the folders "usr" and "lib" below a root without a name, the mount point "/" gives
    // "/usr/lib", "/mnt" gives "/mnt/usr/lib", and an unknown mount point of slot C gives
    // "C:/usr/lib". The test for a trailing '/' keeps the first and last from getting a double
    // slash.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (path.back() != '/')
            path.push_back('/');
        path.append(it->first, it->second);
    }
    return path;
}

std::string Database::recordPath(std::uint32_t id) const
{
    if (id >= records.size())
        return std::string();
    const FileRecord &r = records[id];
    // A directory takes the path of its own folder entry, so it agrees with the prefix its
    // children get. If the folder map has no entry for it, the path is made like that of a file,
    // from the parent folder and the record's own name.
    if (r.isDirectory() && r.frn != 0) {
        std::uint32_t folder = 0;
        if (folderMap.find(frnKey(r.letter, r.frn), &folder))
            return folderPath(folder);
    }
    std::string path = folderPath(r.parent);
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    const auto name = recordName(r);
    if (name.first)
        path.append(name.first, name.second);
    return path;
}

std::uint32_t Database::addFolder(const FolderEntry &entry, const char *name, std::size_t length)
{
    // The name position and length in the caller's entry are ignored; those the pool reports for
    // its stored copy replace them. An entry with FRN 0 goes into the table but not into the map.
    FolderEntry f = entry;
    const auto stored = names.append(name, length);
    f.nameOffset = stored.first;
    f.nameLength = stored.second;
    growByAnEighth(folders);
    folders.push_back(f);
    const std::uint32_t index = std::uint32_t(folders.size() - 1);
    if (folderMapBuilt && f.frn != 0)
        folderMap.insert(frnKey(f.letter, f.frn), index);
    bumpEpoch();
    return index;
}

std::uint32_t Database::addRecord(const FileRecord &record, const char *name, std::size_t length)
{
    // The id of a record is its position in the table, so rows are only appended here. A live
    // record with an FRN enters the record map only if that map is built; a map built later picks
    // it up from the table.
    FileRecord r = record;
    const auto stored = names.append(name, length);
    r.nameOffset = stored.first;
    r.nameLength = stored.second;
    growByAnEighth(records);
    records.push_back(r);
    const std::uint32_t id = std::uint32_t(records.size() - 1);
    if (frnMapsBuilt && r.frn != 0 && !r.isTombstone())
        recordMap.insert(frnKey(r.letter, r.frn), id);
    if (r.isTombstone())
        ++tombstones;
    noteRecordAppended();
    bumpEpoch();
    return id;
}

// Marks a row dead but leaves it in place, so the ids after it do not shift. It neither erases the
// map entry nor bumps the epoch. Callers must erase the key first, because it can no longer be
// made from the record once the FRN is cleared.
void Database::tombstone(std::uint32_t id)
{
    FileRecord &r = records[id];
    r.frn = 0;
    r.flags |= RecordTombstone;
    ++tombstones;
}

bool Database::removeRecord(std::uint32_t id)
{
    // Refusing a row that is already dead keeps the tombstone count right when a removal is
    // repeated.
    if (id >= records.size() || records[id].isTombstone())
        return false;
    const FileRecord &r = records[id];
    if (frnMapsBuilt && r.frn != 0)
        recordMap.erase(frnKey(r.letter, r.frn));
    tombstone(id);
    bumpEpoch();
    return true;
}

// Being const, this cannot build the map, so false means either an unknown key or a map that is
// not built. The sequence number takes no part in the key: 0x0002000000000005 finds the same
// folder as 5.
bool Database::findFolderByFrn(std::uint8_t letter, std::uint64_t frn, std::uint32_t *folderIndex) const
{
    if (!folderMapBuilt || frn == 0 || folderMap.empty())
        return false;
    return folderMap.find(frnKey(letter, frn), folderIndex);
}

bool Database::findRecordByFrn(std::uint8_t letter, std::uint64_t frn, std::uint32_t *id) const
{
    if (!frnMapsBuilt || frn == 0 || recordMap.empty())
        return false;
    return recordMap.find(frnKey(letter, frn), id);
}

bool Database::removeRecordByFrn(std::uint8_t letter, std::uint64_t frn)
{
    // The lookup below does not build the maps itself. If they cannot be built for lack of memory,
    // it finds nothing and the record stays.
    ensureFrnMaps();
    std::uint32_t id = 0;
    if (!findRecordByFrn(letter, frn, &id))
        return false;
    return removeRecord(id);
}

// Children refer to their parent by index, so the entry keeps its place and name and only loses
// its FRN. They are not removed here, and their paths still resolve. The folder's own directory
// record goes too, if there is one.
bool Database::removeFolderByFrn(std::uint8_t letter, std::uint64_t frn)
{
    ensureFrnMaps();
    std::uint32_t index = 0;
    if (!findFolderByFrn(letter, frn, &index))
        return false;
    if (index >= folders.size() || folders[index].frn == 0)
        return false;
    // The key must leave the map while the entry still holds its FRN; after that the FRN can be
    // set to 0.
    folderMap.erase(frnKey(letter, frn));
    removeRecordByFrn(letter, frn);
    folders[index].frn = 0;
    bumpEpoch();
    return true;
}

// Brings a record up to date with a newly read one. A different name, parent or kind makes a new
// row with a new id and turns the old one into a tombstone; otherwise size and times are changed
// in place and the id stays. True means that the record was found, even if nothing differed.
bool Database::updateRecordByFrn(std::uint8_t letter, std::uint64_t frn, const FileRecord &incoming,
                                 const char *name, std::size_t length)
{
    ensureFrnMaps();
    if (frn == 0 || recordMap.empty())
        return false;
    std::uint32_t id = 0;
    if (!findRecordByFrn(letter, frn, &id) || id >= records.size() || records[id].isTombstone())
        return false;

    // Both times at 0 mean that the caller has no file data, so the stored size is kept as well.
    // With a stored size of 500, an incoming size of 0 without times leaves 500, but with a write
    // time it sets 0.
    const bool hasTimes = incoming.mtime != 0 || incoming.ctime != 0;
    // A copy rather than a reference, since addRecord() may move the table and tombstone() clears
    // the FRN.
    const FileRecord stored = records[id];
    // Slot 0 in the incoming record means that it names no parent, so the stored one stays.
    const std::uint32_t parent = incoming.letter != 0 ? incoming.parent : stored.parent;
    // Compared at the length that can be stored. A name of 70,000 bytes is matched by its first
    // 65,535; otherwise it would look renamed at every update.
    const std::size_t newLength = std::min<std::size_t>(length, MaxNameLength);
    const auto oldName = recordName(stored);
    const bool sameName =
        oldName.second == newLength && (newLength == 0 || std::memcmp(oldName.first, name, newLength) == 0);
    const bool incomingDir = incoming.isDirectory();

    if (!sameName || parent != stored.parent || incomingDir != stored.isDirectory()) {
        FileRecord replacement;
        replacement.frn = stored.frn;
        replacement.letter = stored.letter;
        replacement.parent = parent;
        replacement.flags = std::uint8_t((stored.flags & ~(RecordDirectory | RecordTombstone))
                                         | (incomingDir ? RecordDirectory : 0));
        replacement.size = hasTimes ? incoming.size : stored.size;
        replacement.mtime = hasTimes ? incoming.mtime : stored.mtime;
        replacement.ctime = hasTimes ? incoming.ctime : stored.ctime;
        // The old key has to go before addRecord() puts the same key in for the new id.
        recordMap.erase(frnKey(stored.letter, stored.frn));
        tombstone(id);
        addRecord(replacement, name, length);
        return true;
    }
    if (hasTimes) {
        FileRecord &r = records[id];
        r.size = incoming.size;
        r.mtime = incoming.mtime;
        r.ctime = incoming.ctime;
        // Orders sorted by size or date may no longer hold after a change in place. The name order
        // is unaffected, since the name is the same.
        if (batchDepth > 0 || nameIndex.built)
            nameIndex.dropPresortedOrders();
        bumpEpoch();
    }
    return true;
}

// Gives the record a new row under the new name and returns its id; the old id is dead afterwards.
// Parent, size, times and FRN carry over. For a directory the folder entry is renamed too, because
// the paths of everything below it are made from that entry. An empty name or a dead record gives
// NoRecord and changes nothing.
std::uint32_t Database::renameRecord(std::uint32_t id, const char *name, std::size_t length)
{
    if (id >= records.size() || records[id].isTombstone() || !name || length == 0)
        return NoRecord;
    // Taken before tombstone() clears the FRN and sets the dead flag, so the new row starts out
    // live.
    const FileRecord stored = records[id];
    if (frnMapsBuilt && stored.frn != 0)
        recordMap.erase(frnKey(stored.letter, stored.frn));
    tombstone(id);
    const std::uint32_t newId = addRecord(stored, name, length);
    if (stored.isDirectory() && stored.frn != 0) {
        // If the maps are built only now, they already include the row just added.
        ensureFrnMaps();
        std::uint32_t folder = 0;
        if (findFolderByFrn(stored.letter, stored.frn, &folder) && folder < folders.size()) {
            const auto storedName = names.append(name, length);
            folders[folder].nameOffset = storedName.first;
            folders[folder].nameLength = storedName.second;
            // The path order compares folder names.
            nameIndex.dropPresortedOrders();
        }
    }
    return newId;
}

// Lets std::bad_alloc through to the caller. The flags are set last, so after a failure they still
// say that no map is built.
void Database::buildFrnMaps()
{
    dropFrnMaps();
    std::vector<std::uint32_t> indices;
    indices.reserve(std::max(folders.size(), records.size()));
    for (std::uint32_t i = 0; i < folders.size(); ++i) {
        if (folders[i].frn != 0)
            indices.push_back(i);
    }
    folderMap.assign(indices);
    indices.clear();
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        if (records[i].frn != 0 && !records[i].isTombstone())
            indices.push_back(i);
    }
    recordMap.assign(indices);
    folderMapBuilt = 1;
    frnMapsBuilt = 1;
}

// Builds only the folder map, for work that can do without the larger record map. folderMapBuilt
// may therefore be set while frnMapsBuilt is not. Callers must test the flag afterwards, since a
// lack of memory is not reported in any other way.
void Database::ensureFolderMap()
{
    if (folderMapBuilt)
        return;
    try {
        folderMap.clear();
        std::vector<std::uint32_t> indices;
        indices.reserve(folders.size());
        for (std::uint32_t i = 0; i < folders.size(); ++i) {
            if (folders[i].frn != 0)
                indices.push_back(i);
        }
        folderMap.assign(indices);
        folderMapBuilt = 1;
    } catch (const std::bad_alloc &) {
        dropFrnMaps();
        lowMemory = 1;
    }
}

namespace {

// The key of a record as copied for a record map made outside the mutex.
std::uint64_t copiedKeyOf(const void *keys, std::uint32_t id)
{
    return (*static_cast<const std::vector<std::uint64_t> *>(keys))[id];
}

} // namespace

// Builds the record map mostly outside the mutex, so that others can use the catalogue meanwhile.
// It copies the keys under the lock, fills a table from the copy, then locks again and installs
// the table only if nothing has changed. The caller must not hold catalogueMutex, which cannot be
// locked twice by one thread.
void Database::buildFrnMapsUnlocked()
{
    std::vector<std::uint64_t> keys;
    std::uint64_t notedEpoch = 0;
    std::uint64_t notedGeneration = 0;
    std::unique_lock<std::mutex> lock(catalogueMutex);
    if (frnMapsBuilt)
        return;
    try {
        // Noted under the same lock as the copy, so they describe exactly the state the keys come
        // from.
        notedEpoch = epoch.load();
        notedGeneration = layoutGeneration.load();
        keys.resize(records.size());
        for (std::size_t id = 0; id < records.size(); ++id) {
            const FileRecord &r = records[id];
            // Other rows keep the 0 from resize(), which marks them as not to be inserted.
            if (r.frn != 0 && !r.isTombstone())
                keys[id] = frnKey(r.letter, r.frn);
        }
        // From here to the next lock only local data may be read, since the tables can change or
        // move.
        lock.unlock();
        // The values in rising order, as buildFrnMaps inserts them.
        std::vector<std::uint32_t> ids;
        ids.reserve(keys.size());
        for (std::size_t id = 0; id < keys.size(); ++id) {
            if (keys[id] != 0)
                ids.push_back(std::uint32_t(id));
        }
        FrnMap table(&copiedKeyOf, &keys);
        table.assign(ids);
        std::vector<std::uint32_t>().swap(ids);
        if (unlockedReadHook)
            unlockedReadHook();
        lock.lock();
        // Another thread may have built the maps in the meantime; its result stands and this table
        // is discarded.
        if (frnMapsBuilt)
            return;
        // Every change of a record's key bumps the epoch or the layout.
        if (epoch.load() != notedEpoch || layoutGeneration.load() != notedGeneration
            || records.size() != keys.size()) {
            // The copy is out of date, so the maps are built from the current tables with the
            // mutex held. This takes longer under the lock but does not have to be repeated.
            ensureFrnMaps();
            return;
        }
        ensureFolderMap();
        if (!folderMapBuilt)
            return;
        // Only the table is handed over: the key source of the local map points at `keys`, which
        // ends with this function.
        recordMap.takeTable(table);
        frnMapsBuilt = 1;
    } catch (const std::bad_alloc &) {
        // Memory can run out with the mutex held or released, and the shared maps may be dropped
        // only while it is held.
        if (!lock.owns_lock())
            lock.lock();
        dropFrnMaps();
        lowMemory = 1;
    }
}

// A failure shows only in frnMapsBuilt, which stays 0, and in lowMemory. Callers go on without the
// maps or test the flag.
void Database::ensureFrnMaps()
{
    if (frnMapsBuilt)
        return;
    try {
        buildFrnMaps();
    } catch (const std::bad_alloc &) {
        dropFrnMaps();
        lowMemory = 1;
    }
}

void Database::dropFrnMaps()
{
    folderMap.clear();
    recordMap.clear();
    frnMapsBuilt = 0;
    folderMapBuilt = 0;
}

void Database::clear()
{
    volumes.clear();
    folders.clear();
    records.clear();
    names.clear();
    nameIndex.reset();
    searchIndexReady = 0;
    searchIndexDirty = 1;
    tombstones = 0;
    lowMemory = 0;
    // After this the catalogue's epoch and its saved epoch agree. The epoch itself is not raised;
    // the layout generation raised below tells a map build outside the mutex that its copied ids
    // are void.
    savedEpoch.store(epoch.load());
    dropFrnMaps();
    layoutGeneration.fetch_add(1);
    indexOnDisk = IndexOnDisk();
}

void Database::shrinkToFit()
{
    names.releaseEmptyTail();
    folders.shrink_to_fit();
    records.shrink_to_fit();
    volumes.shrink_to_fit();
    // A map that is not in use may still hold memory, so it is emptied as well.
    if (!folderMapBuilt)
        folderMap.clear();
    if (!frnMapsBuilt)
        recordMap.clear();
}

void Database::ensureDirectoryRecords()
{
    // Without the record map nothing is added here, although addMissingDirectoryRecords() itself
    // can work without it.
    ensureFrnMaps();
    if (frnMapsBuilt)
        addMissingDirectoryRecords();
}

// Gives each folder that has an FRN and a name, but no live record, a directory record. Whether a
// record exists is answered by the record map if it is built, and otherwise by marks in `held`.
// Only records are appended, so the folder indices and folderCount hold throughout.
void Database::addMissingDirectoryRecords()
{
    ensureFolderMap();
    if (!folderMapBuilt)
        return;
    const std::uint32_t folderCount = std::uint32_t(folders.size());
    // Without the record map, which folder keys a live record holds is
    // marked on the folder the folder map gives for the key (folders that
    // share a key share the mark): the directory records first, and every
    // record only when a folder is left without one. The table is read
    // from one end to the other, in parts on every processor.
    std::vector<std::uint8_t> held;
    constexpr std::uint32_t NoFolder = 0xFFFFFFFFu;
    auto representative = [this](const FolderEntry &f) {
        std::uint32_t index = NoFolder;
        return folderMap.find(frnKey(f.letter, f.frn), &index) ? index : NoFolder;
    };
    auto hasRecord = [&](const FolderEntry &f) {
        if (frnMapsBuilt)
            return recordMap.find(frnKey(f.letter, f.frn), nullptr);
        const std::uint32_t index = representative(f);
        return index != NoFolder && held[index] != 0;
    };
    auto missing = [&] {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < folderCount; ++i) {
            if (folders[i].frn != 0 && folders[i].nameLength != 0 && !hasRecord(folders[i]))
                out.push_back(i);
        }
        return out;
    };
    auto mark = [&](bool directoriesOnly) {
        const std::size_t n = records.size();
        const unsigned parts = n < 65536 ? 1u : std::min(16u, detail::sortThreadCount());
        std::vector<std::vector<std::uint32_t>> found(parts);
        // Each part reads the shared tables and writes only its own list; the marks are set
        // afterwards by one thread. With 100,000 records and 4 parts, part 1 covers ids 25,000 to
        // 49,999.
        detail::runParts(parts, [&](unsigned part) {
            const std::size_t hi = n * (part + 1) / parts;
            for (std::size_t id = n * part / parts; id < hi; ++id) {
                const FileRecord &r = records[id];
                std::uint32_t index = 0;
                if (r.frn != 0 && (r.isDirectory() || !directoriesOnly) && !r.isTombstone()
                    && folderMap.find(frnKey(r.letter, r.frn), &index))
                    found[part].push_back(index);
            }
        });
        for (const std::vector<std::uint32_t> &indices : found) {
            for (const std::uint32_t index : indices)
                held[index] = 1;
        }
    };
    if (!frnMapsBuilt) {
        held.assign(folderCount, 0);
        mark(true);
    }
    std::vector<std::uint32_t> without = missing();
    if (!frnMapsBuilt && !without.empty()) {
        mark(false);
        without = missing();
    }
    // The root of each slot (its first folder of FRN 5), looked up once: a
    // table of many self-parented folders would otherwise cost a scan each.
    constexpr std::uint32_t NoRoot = 0xFFFFFFFFu;
    std::uint32_t roots[256];
    std::fill(std::begin(roots), std::end(roots), NoRoot);
    for (std::uint32_t j = 0; j < folderCount; ++j) {
        if (folders[j].frn == 5 && roots[folders[j].letter] == NoRoot)
            roots[folders[j].letter] = j;
    }
    for (const std::uint32_t i : without) {
        const FolderEntry f = folders[i];
        // An earlier folder of the same key has its record now.
        if (hasRecord(f))
            continue;
        std::uint32_t parent = f.parent;
        if (parent == i || parent >= folderCount) {
            // A self-parented folder other than the root hangs under the root.
            parent = roots[f.letter];
            // The root itself gets no record, and neither does a folder whose slot has no root to
            // hang it under.
            if (parent == NoRoot || parent == i)
                continue;
        }
        FileRecord r;
        r.frn = f.frn;
        r.letter = f.letter;
        r.parent = parent;
        r.flags = RecordDirectory;
        // Copy the name first: appending may start a new pool chunk.
        const auto name = folderName(f);
        const std::string copy = name.first ? std::string(name.first, name.second) : std::string();
        addRecord(r, copy.data(), copy.size());
        // With the record map built, addRecord() has already entered the key. Otherwise the mark
        // must be set here, or a second folder with the same key would get a second record.
        const std::uint32_t index = frnMapsBuilt ? NoFolder : representative(f);
        if (index != NoFolder)
            held[index] = 1;
    }
}

void Database::invalidateSearchIndex()
{
    searchIndexReady = 0;
    searchIndexDirty = 1;
    nameIndex.clearExtensionBuckets();
}

// Tells whether a folder walk of one volume found just what is stored for it. Entries are compared
// in table order, so the same files in another order count as different. A volume with a change
// journal, on either side, is never reported as the same.
bool Database::sameVolumeContent(std::uint8_t letter, const Database &other) const
{
    if (other.volumes.size() != 1 || other.volumes[0].journalId != 0)
        return false;
    const VolumeState *mine = nullptr;
    for (const VolumeState &v : volumes) {
        if (v.letter == letter) {
            mine = &v;
            break;
        }
    }
    if (!mine || mine->journalId != 0 || mine->serial != other.volumes[0].serial)
        return false;

    auto sameBytes = [](std::pair<const char *, std::uint32_t> a, std::pair<const char *, std::uint32_t> b) {
        return a.second == b.second && (a.second == 0 || std::memcmp(a.first, b.first, a.second) == 0);
    };

    // Folders of the letter, in table order, one to one; map ours -> theirs.
    std::vector<std::uint32_t> myFolders;
    for (std::uint32_t i = 0; i < folders.size(); ++i)
        if (folders[i].letter == letter)
            myFolders.push_back(i);
    std::vector<std::uint32_t> theirFolders;
    for (std::uint32_t i = 0; i < other.folders.size(); ++i)
        if (other.folders[i].letter == letter)
            theirFolders.push_back(i);
    if (myFolders.size() != theirFolders.size())
        return false;
    // If our folders of the slot are at 4 and 7 and theirs at 0 and 1, entry 4 holds 0 and entry 7
    // holds 1, so our parent 4 has to be their parent 0. The map is filled before the comparison
    // because a parent may come after its child. The -1 of other folders matches no index.
    std::vector<std::int64_t> toTheirs(folders.size(), -1);
    for (std::size_t k = 0; k < myFolders.size(); ++k)
        toTheirs[myFolders[k]] = theirFolders[k];
    for (std::size_t k = 0; k < myFolders.size(); ++k) {
        const FolderEntry &a = folders[myFolders[k]];
        const FolderEntry &b = other.folders[theirFolders[k]];
        if (!sameBytes(folderName(a), other.folderName(b)))
            return false;
        const std::int64_t mapped = a.parent < toTheirs.size() ? toTheirs[a.parent] : -1;
        if (mapped != std::int64_t(b.parent))
            return false;
    }

    std::vector<std::uint32_t> myRecords;
    for (std::uint32_t i = 0; i < records.size(); ++i)
        if (records[i].letter == letter && !records[i].isTombstone())
            myRecords.push_back(i);
    std::vector<std::uint32_t> theirRecords;
    for (std::uint32_t i = 0; i < other.records.size(); ++i)
        if (other.records[i].letter == letter && !other.records[i].isTombstone())
            theirRecords.push_back(i);
    if (myRecords.size() != theirRecords.size())
        return false;
    // Tombstones were left out of both lists, so removed rows do not make the volumes differ. FRNs
    // are not compared.
    for (std::size_t k = 0; k < myRecords.size(); ++k) {
        const FileRecord &a = records[myRecords[k]];
        const FileRecord &b = other.records[theirRecords[k]];
        const std::int64_t mapped = a.parent < toTheirs.size() ? toTheirs[a.parent] : -1;
        if (mapped != std::int64_t(b.parent) || a.isDirectory() != b.isDirectory() || a.size != b.size
            || a.mtime != b.mtime || a.ctime != b.ctime || !sameBytes(recordName(a), other.recordName(b)))
            return false;
    }
    return true;
}

// Replaces the content of one slot with that of `other` by building new tables and swapping them
// in. If memory runs out before the swaps, the catalogue is unchanged. Afterwards folder indices
// and record ids are new, for the other volumes too. It refuses while unlocked readers are at
// work, as the swap would take the tables away from them.
bool Database::replaceVolume(std::uint8_t letter, const Database &other)
{
    if (unlockedReaders.load() > 0)
        return false;

    std::vector<VolumeState> newVolumes;
    for (const VolumeState &v : volumes)
        if (v.letter != letter)
            newVolumes.push_back(v);
    for (const VolumeState &v : other.volumes)
        newVolumes.push_back(v);

    std::vector<FolderEntry> newFolders;
    std::vector<FileRecord> newRecords;
    // Room for what the new tables hold, the other volumes' entries that
    // stay and the new volume's, with a little slack for the changes that
    // follow; not for the entries that go.
    std::size_t folderCount = 0;
    std::size_t recordCount = 0;
    for (const FolderEntry &f : folders)
        folderCount += f.letter != letter;
    for (const FolderEntry &f : other.folders)
        folderCount += f.letter == letter;
    for (const FileRecord &r : records)
        recordCount += r.letter != letter && !r.isTombstone();
    for (const FileRecord &r : other.records)
        recordCount += r.letter == letter && !r.isTombstone();
    // Two percent of slack: 1,000,000 folders reserve room for 1,020,000.
    newFolders.reserve(folderCount * 102 / 100);
    newRecords.reserve(recordCount * 102 / 100);
    NamePool newNames;

    // Copies a name into the new pool, so names used only by dropped entries are left behind with
    // the old one.
    auto restore = [&newNames](const Database &src, std::uint32_t offset, std::uint16_t length) {
        const auto view = src.names.view(offset, length);
        return newNames.append(view.first, view.second);
    };

    // Two passes: this catalogue without the letter, the other with it.
    std::vector<std::int64_t> mapMine(folders.size(), -1);
    std::vector<std::int64_t> mapTheirs(other.folders.size(), -1);
    struct Pending
    {
        std::uint32_t newIndex;
        std::uint32_t oldParent;
        bool mine;
    };
    std::vector<Pending> pending;
    auto copyFolders = [&](const Database &src, bool mine) {
        std::vector<std::int64_t> &map = mine ? mapMine : mapTheirs;
        for (std::uint32_t i = 0; i < src.folders.size(); ++i) {
            const FolderEntry &f = src.folders[i];
            // With `mine` true this skips the folders of the slot; with it false, those of any
            // other slot.
            if ((f.letter == letter) == mine)
                continue;
            FolderEntry copy = f;
            const auto stored = restore(src, f.nameOffset, f.nameLength);
            copy.nameOffset = stored.first;
            copy.nameLength = stored.second;
            map[i] = std::int64_t(newFolders.size());
            pending.push_back({std::uint32_t(newFolders.size()), f.parent, mine});
            newFolders.push_back(copy);
        }
    };
    copyFolders(*this, true);
    copyFolders(other, false);
    // Parents are set only after all folders are copied, because a parent can stand after its
    // child. If old folder 3 became 1, its children get parent 1. A folder whose parent was not
    // copied becomes its own parent, that is, a root.
    for (const Pending &p : pending) {
        const std::vector<std::int64_t> &map = p.mine ? mapMine : mapTheirs;
        const std::int64_t parent = p.oldParent < map.size() ? map[p.oldParent] : -1;
        newFolders[p.newIndex].parent = parent >= 0 ? std::uint32_t(parent) : p.newIndex;
    }
    auto copyRecords = [&](const Database &src, bool mine) {
        const std::vector<std::int64_t> &map = mine ? mapMine : mapTheirs;
        for (const FileRecord &r : src.records) {
            if ((r.letter == letter) == mine || r.isTombstone())
                continue;
            const std::int64_t parent = r.parent < map.size() ? map[r.parent] : -1;
            // A record whose folder was not copied would have no valid parent index, so it is left
            // out.
            if (parent < 0)
                continue;
            FileRecord copy = r;
            const auto stored = restore(src, r.nameOffset, r.nameLength);
            copy.nameOffset = stored.first;
            copy.nameLength = stored.second;
            copy.parent = std::uint32_t(parent);
            newRecords.push_back(copy);
        }
    };
    copyRecords(*this, true);
    copyRecords(other, false);

    volumes.swap(newVolumes);
    folders.swap(newFolders);
    records.swap(newRecords);
    names.swap(newNames);
    // Dead rows were not copied. The maps and the name index refer to old positions, so they are
    // dropped rather than adjusted.
    tombstones = 0;
    dropFrnMaps();
    nameIndex.reset();
    searchIndexReady = 0;
    searchIndexDirty = 1;
    layoutGeneration.fetch_add(1);
    bumpEpoch();
    return true;
}

std::size_t Database::MemoryUsage::total() const
{
    return names + records + folders + nameOrder + presortedOrders + extensionBuckets + frnMaps + volumes;
}

// Counts capacity rather than size, so reserved but unused room is included. An extension bucket
// whose key has capacity 15 and whose list has room for 100 ids counts 15 + 400 + 64 = 479 bytes.
Database::MemoryUsage Database::memoryUsage() const
{
    MemoryUsage m;
    m.names = names.allocatedBytes();
    m.records = records.capacity() * sizeof(FileRecord);
    m.folders = folders.capacity() * sizeof(FolderEntry);
    m.volumes = volumes.capacity() * sizeof(VolumeState);
    m.nameOrder = nameIndex.nameOrder.capacity() * sizeof(std::uint32_t);
    m.presortedOrders =
        (nameIndex.pathOrder.capacity() + nameIndex.sizeOrder.capacity() + nameIndex.dateOrder.capacity())
        * sizeof(std::uint32_t);
    for (const auto &bucket : nameIndex.extensionBuckets)
        m.extensionBuckets += bucket.first.capacity() + bucket.second.capacity() * sizeof(std::uint32_t) + 64;
    // The parent name index has no figure of its own and is counted with the FRN maps.
    m.frnMaps = folderMap.allocatedBytes() + recordMap.allocatedBytes() + parentNameIndex.allocatedBytes();
    return m;
}

} // namespace seek
