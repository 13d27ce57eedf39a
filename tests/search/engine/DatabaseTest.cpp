/*
 * Checks the file catalogue and its parts: the pool of name bytes, the map from file numbers to
 * table indices, the lookup by folder and name, and the tables with their paths. A test builds a
 * catalogue, mostly with the fixture's helpers, changes it and compares what the lookups then
 * give; several run two ways to one result against each other. Removing a record only marks it, so
 * ids stay good until a compaction, a volume replacement or a clear renumbers the tables. The file
 * number maps are built on request and kept up to date from then on.
 */
#include "CatalogueFixture.h"

#include "search/engine/FrnMap.h"
#include "search/engine/NamePool.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>
#include <unordered_map>

using namespace enginetest;
using seek::Database;

TEST(NamePool, CutsLongNamesAndKeepsOffsetsContiguousAcrossChunks)
{
    seek::NamePool pool;
    // An empty name takes no bytes, so the next name starts at offset 0 as well.
    EXPECT_EQ(pool.append("x", 0), std::make_pair(0u, std::uint16_t(0)));

    const std::string huge(70000, 'h');
    const auto first = pool.append(huge.data(), huge.size());
    EXPECT_EQ(first.first, 0u);
    // The length is held in 16 bits, so 70000 bytes are cut to 65535.
    EXPECT_EQ(first.second, 65535);

    // Sixteen names of 65,535 bytes leave 16 bytes of the first 1 MiB chunk.
    std::pair<std::uint32_t, std::uint16_t> last = first;
    for (int i = 1; i < 16; ++i) {
        last = pool.append(huge.data(), huge.size());
        EXPECT_EQ(last.first, std::uint32_t(i) * 65535u);
    }
    EXPECT_EQ(pool.chunkCount(), 1u);
    const std::string tail(100, 't');
    const auto third = pool.append(tail.data(), tail.size());
    // The 100 bytes do not fit into the 16 that are left and go whole into a second chunk. The
    // offset still goes on at 16 * 65535 = 1048560, without counting the gap.
    EXPECT_EQ(pool.chunkCount(), 2u);
    EXPECT_EQ(third.first, 16u * 65535u);

    auto read = [&pool](std::pair<std::uint32_t, std::uint16_t> at) {
        const auto v = pool.view(at.first, at.second);
        // A null pointer marks a range that is no name; the marker text keeps it apart from an
        // empty name.
        return v.first ? std::string(v.first, v.second) : std::string("<null>");
    };
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 65535 bytes.
    EXPECT_TRUE(read(first) == huge.substr(0, 65535));
    EXPECT_TRUE(read(last) == huge.substr(0, 65535));
    EXPECT_EQ(read(third), tail);
    // A range spanning the unused tail of the first chunk is not a name.
    EXPECT_EQ(pool.view(third.first - 5, 10).first, nullptr);
    // The total is the first offset past the last name.
    EXPECT_EQ(pool.view(pool.total(), 1).first, nullptr);

    // A snapshot keeps its bytes after the pool is cleared.
    const seek::NamePool::Snapshot snap = pool.snapshot();
    // The snapshot has to keep the chunks alive by itself, since the pool lets go of them here.
    pool.clear();
    const auto kept = snap.view(third.first, third.second);
    ASSERT_NE(kept.first, nullptr);
    EXPECT_EQ(std::string(kept.first, kept.second), tail);
}

TEST(FrnMap, MatchesReferenceMapUnderRandomInsertsAndErases)
{
    // The map stores indices into its owner's table and reads the keys back
    // from it: here a table of keys, one entry per insert.
    std::vector<std::uint64_t> entries;
    // The callback gets the vector itself, not its data, because the vector moves its data as it
    // grows. An index outside the table reads as key 0, which is never stored.
    seek::FrnMap map(
        [](const void *owner, std::uint32_t value) {
            const auto &table = *static_cast<const std::vector<std::uint64_t> *>(owner);
            return value < table.size() ? table[value] : 0;
        },
        &entries);
    std::unordered_map<std::uint64_t, std::uint32_t> reference;
    std::mt19937_64 rng(7);
    for (int step = 0; step < 20000; ++step) {
        // A small key space forces long probe runs, many erases and entries
        // whose 16 hash bits agree, so that keys are read back.
        const std::uint64_t key = rng() % 3000;
        if (rng() % 3 == 0) {
            // Key 0 cannot be erased, as it was never put in. For other keys the result tells
            // whether there was an entry.
            EXPECT_EQ(map.erase(key), key != 0 && reference.erase(key) == 1);
        } else {
            // The key goes into the table before the map gets its index, since the map may read it
            // back during the insert. A repeated key gets a new index, which replaces the earlier
            // one.
            entries.push_back(key);
            const std::uint32_t value = std::uint32_t(entries.size() - 1);
            map.insert(key, value);
            if (key != 0)
                reference[key] = value;
        }
        // The map may be filled to about 80 percent, which leaves free slots to end a probe run.
        ASSERT_LE(map.count(), 0.8 * map.capacity() + 1);
    }
    ASSERT_EQ(map.count(), reference.size());
    // Goes through the whole key space, so keys that are absent, 0 among them, are compared too.
    for (std::uint64_t key = 0; key < 3000; ++key) {
        std::uint32_t value = 0;
        const auto it = reference.find(key);
        ASSERT_EQ(map.find(key, &value), it != reference.end()) << key;
        if (it != reference.end())
            EXPECT_EQ(value, it->second);
    }
    map.clear();
    EXPECT_EQ(map.capacity(), 0u);
    // A cleared map has no slots left and must still answer, here without a place for the value.
    EXPECT_FALSE(map.find(1, nullptr));
}

// Filling a map at once on several threads gives the map that inserting the
// same values one by one gives: same entries, equal keys won by the last
// value, and a layout that erasing keeps consistent.
TEST(FrnMap, AssignFindsWhatInsertingInOrderFinds)
{
    struct Case
    {
        const char *name;
        std::uint32_t values;
        std::uint64_t keySpace;
    };
    // The key space sets how often keys repeat: 100000 values over 3000 keys give about 33 values
    // for a key, while 2^40 keys give next to no repeats.
    const Case cases[] = {
        {"small", 1000, 1u << 30},
        {"many equal keys", 100000, 3000},
        {"few equal keys", 200000, 1ull << 40},
        {"some equal keys", 150000, 60000},
    };
    auto keyOf = [](const void *owner, std::uint32_t value) {
        const auto &table = *static_cast<const std::vector<std::uint64_t> *>(owner);
        return value < table.size() ? table[value] : 0;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 rng(c.values);
        std::vector<std::uint64_t> keys(c.values);
        for (std::uint64_t &key : keys)
            key = rng() % c.keySpace; // key 0 among them: never stored
        std::vector<std::uint32_t> values(c.values);
        for (std::uint32_t i = 0; i < c.values; ++i)
            values[i] = i;
        // Shuffled so that the last value of a key is the last one in the list and not simply the
        // largest index.
        std::shuffle(values.begin(), values.end(), rng);

        seek::FrnMap assigned(keyOf, &keys);
        assigned.assign(values);
        seek::FrnMap inserted(keyOf, &keys);
        for (const std::uint32_t value : values)
            inserted.insert(keys[value], value);
        ASSERT_EQ(assigned.count(), inserted.count());

        auto expectSame = [&] {
            for (const std::uint64_t key : keys) {
                std::uint32_t a = 0, b = 0;
                const bool inA = assigned.find(key, &a);
                ASSERT_EQ(inA, inserted.find(key, &b)) << key;
                if (inA)
                    ASSERT_EQ(a, b) << key;
            }
        };
        expectSame();
        // Erasing every third entry opens gaps in the probe runs. A key that occurs again among
        // them is already gone the second time, and both maps must say so.
        for (std::size_t i = 0; i < keys.size(); i += 3) {
            const std::uint64_t key = keys[i];
            ASSERT_EQ(assigned.erase(key), inserted.erase(key)) << key;
        }
        ASSERT_EQ(assigned.count(), inserted.count());
        expectSame();
    }
}

TEST(CatalogueTime, SaturatesOutsideThirtyTwoBits)
{
    struct Case
    {
        std::uint64_t fileTime;
        std::uint32_t unix;
    };
    // A file time counts steps of 100 ns, so 10000000 of them make a second, and the large
    // constant is second 0 of Unix time. One second before it is out of range, while a file time
    // of 0 gives 0. The last second that fits is 0xFFFFFFFF.
    const Case cases[] = {
        {0, 0},
        {116444736000000000ull, 0},
        {116444736000000000ull + 10000000ull, 1},
        {116444736000000000ull - 10000000ull, seek::TimeOutOfRange}, // 1969
        {116444736000000000ull + 0xFFFFFFFFull * 10000000ull, 0xFFFFFFFFu},
        {116444736000000000ull + 0x100000000ull * 10000000ull, seek::TimeOutOfRange}, // 2106
    };
    for (const Case &c : cases)
        EXPECT_EQ(seek::unixTimeFromFileTime(c.fileTime), c.unix) << c.fileTime;
    EXPECT_EQ(seek::saturatedUnixTime(-5), seek::TimeOutOfRange);
    EXPECT_EQ(seek::saturatedUnixTime(0x100000000ll), seek::TimeOutOfRange);
    EXPECT_EQ(seek::saturatedUnixTime(1700000000), 1700000000u);
}

TEST(Database, FrnLookupsIgnoreSequenceNumberAndRejectZero)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    // The top 16 bits are the sequence number. The lookup below uses 0x7777 in place of 0x0001,
    // and the lower 48 bits still match.
    const std::uint64_t frn = 0x0001000200000042ull;
    const std::uint32_t id = addFile(db, root, "a.txt", frn);
    db.ensureFrnMaps();
    ASSERT_TRUE(db.frnMapsBuilt);

    std::uint32_t found = 99;
    EXPECT_TRUE(db.findRecordByFrn('C', 0x7777000200000042ull, &found));
    EXPECT_EQ(found, id);
    // The letter is part of the key, so the same number on another volume is not found.
    EXPECT_FALSE(db.findRecordByFrn('D', frn, &found));
    EXPECT_FALSE(db.findRecordByFrn(0, 0, &found));
    // Records without a file number hold 0, so a search for 0 must not return one of them.
    EXPECT_FALSE(db.findRecordByFrn('C', 0, &found));
    EXPECT_TRUE(db.findFolderByFrn('C', 5, &found));
    EXPECT_EQ(found, root);

    // Records added after the maps were built are kept in them.
    const std::uint32_t later = addFile(db, root, "b.txt", 77);
    EXPECT_TRUE(db.findRecordByFrn('C', 77, &found));
    EXPECT_EQ(found, later);
}

TEST(Database, RemoveRecordTombstonesOnce)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    const std::uint32_t id = addFile(db, root, "a", 10);
    db.ensureFrnMaps();
    // The epoch counts changes to the catalogue; a call that changes nothing must leave it alone.
    const std::uint64_t before = db.epoch.load();

    EXPECT_TRUE(db.removeRecord(id));
    EXPECT_EQ(db.epoch.load(), before + 1);
    EXPECT_TRUE(db.records[id].isTombstone());
    // The number is cleared in the record as well as in the map, while the name stays readable.
    EXPECT_EQ(std::uint64_t(db.records[id].frn), 0u);
    EXPECT_EQ(db.tombstones, 1u);
    EXPECT_EQ(nameOf(db, id), "a");
    EXPECT_FALSE(db.findRecordByFrn('C', 10, nullptr));

    // A second removal and an id outside the table are refused, and neither moves the counters.
    EXPECT_FALSE(db.removeRecord(id));
    EXPECT_FALSE(db.removeRecord(12345));
    EXPECT_EQ(db.epoch.load(), before + 1);
    EXPECT_EQ(db.tombstones, 1u);
}

TEST(Database, UpdateRecordByFrn)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    const std::uint32_t sub = addFolder(db, root, "sub", 6);
    const std::uint32_t id = addFile(db, root, "old.txt", 50, 1234, 1600000000);
    // Set so that the update of the times below can be seen to overwrite it.
    db.records[id].ctime = 1500000000;
    db.ensureFrnMaps();

    // Same name, same parent, no times: handled, nothing changes.
    const std::uint64_t epoch = db.epoch.load();
    // A record with nothing filled in asks for no change beyond the name that is passed with it.
    seek::FileRecord none;
    EXPECT_TRUE(db.updateRecordByFrn('C', 50, none, "old.txt", 7));
    EXPECT_EQ(db.epoch.load(), epoch);
    EXPECT_EQ(db.records.size(), 1u);

    // Times only: copied in place.
    seek::FileRecord times;
    times.size = 99;
    times.mtime = 1700000000;
    EXPECT_TRUE(db.updateRecordByFrn('C', 50, times, "old.txt", 7));
    EXPECT_EQ(std::uint64_t(db.records[id].size), 99u);
    EXPECT_EQ(db.records[id].mtime, 1700000000u);
    // The times are taken over as a set: ctime was left unset in `times`, so 1500000000 becomes 0.
    EXPECT_EQ(db.records[id].ctime, 0u);

    // A new name: the old id is tombstoned, a new id keeps size and times.
    EXPECT_TRUE(db.updateRecordByFrn('C', 50, none, "new.txt", 7));
    EXPECT_TRUE(db.records[id].isTombstone());
    ASSERT_EQ(db.records.size(), 2u);
    std::uint32_t moved = 0;
    // The number now leads to the new id, so callers that hold a number need not know of the
    // change.
    ASSERT_TRUE(db.findRecordByFrn('C', 50, &moved));
    EXPECT_EQ(moved, 1u);
    EXPECT_EQ(nameOf(db, moved), "new.txt");
    EXPECT_EQ(std::uint64_t(db.records[moved].size), 99u);
    EXPECT_EQ(db.records[moved].mtime, 1700000000u);
    EXPECT_EQ(db.records[moved].parent, root);

    // A parent counts only with a letter.
    seek::FileRecord move;
    move.parent = sub;
    // Without a letter the parent is ignored, so the call succeeds and adds no record.
    EXPECT_TRUE(db.updateRecordByFrn('C', 50, move, "new.txt", 7));
    EXPECT_EQ(db.records.size(), 2u);
    move.letter = 'C';
    EXPECT_TRUE(db.updateRecordByFrn('C', 50, move, "new.txt", 7));
    ASSERT_TRUE(db.findRecordByFrn('C', 50, &moved));
    EXPECT_EQ(db.records[moved].parent, sub);

    // Number 0 and an unknown number are not handled, which the caller learns from the result.
    EXPECT_FALSE(db.updateRecordByFrn('C', 0, none, "x", 1));
    EXPECT_FALSE(db.updateRecordByFrn('C', 51, none, "x", 1));
}

TEST(Database, PathsFollowMountPoints)
{
    Database db;
    db.volumes.push_back({'C', 1, 0, 0, 1, "/"});
    db.volumes.push_back({'D', 2, 0, 0, 1, ""});
    // The slash at the end is dropped: the root of D reads "/media/usb" and a file in it
    // "/media/usb/h".
    EXPECT_TRUE(db.setMountPoint('D', "/media/usb/"));
    // A mount point can be set only for a volume that is in the table.
    EXPECT_FALSE(db.setMountPoint('Q', "/q"));
    const std::uint32_t c = addRoot(db, 'C');
    const std::uint32_t a = addFolder(db, c, "a", 100);
    const std::uint32_t b = addFolder(db, a, "b", 101);
    const std::uint32_t d = addRoot(db, 'D');
    const std::uint32_t e = addRoot(db, 'E'); // no volume state
    const std::uint32_t f = addFile(db, c, "f");
    const std::uint32_t g = addFile(db, b, "g.txt");
    const std::uint32_t h = addFile(db, d, "h");
    const std::uint32_t i = addFile(db, e, "i");
    // Has the same number as folder b. The number ties a folder's record to its folder entry, so
    // removing the folder also removes this record.
    const std::uint32_t dirRecord = addFile(db, a, "b", 101, 0, 0, true);
    db.ensureFrnMaps();

    struct Case
    {
        std::string path;
        std::string expected;
    };
    // A root mounted at "/" adds no second slash, a letter without a volume falls back to "E:/",
    // and an index outside the tables gives an empty path.
    const Case cases[] = {
        {db.folderPath(c), "/"},          {db.folderPath(a), "/a"},           {db.folderPath(b), "/a/b"},
        {db.folderPath(d), "/media/usb"}, {db.folderPath(e), "E:/"},          {db.folderPath(999), ""},
        {db.recordPath(f), "/f"},         {db.recordPath(g), "/a/b/g.txt"},   {db.recordPath(h), "/media/usb/h"},
        {db.recordPath(i), "E:/i"},       {db.recordPath(dirRecord), "/a/b"}, {db.recordPath(999), ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(k.path, k.expected);
    }

    // Removing a folder leaves the paths below it resolvable.
    EXPECT_TRUE(db.removeFolderByFrn('C', 101));
    // The folder loses its number but stays in the table, because g.txt still reaches its path
    // through it.
    EXPECT_EQ(std::uint64_t(db.folders[b].frn), 0u);
    EXPECT_TRUE(db.records[dirRecord].isTombstone());
    EXPECT_EQ(db.recordPath(g), "/a/b/g.txt");
    EXPECT_FALSE(db.removeFolderByFrn('C', 101));
}

TEST(Database, FolderPathStopsOnParentLoops)
{
    Database db;
    db.volumes.push_back({'C', 1, 0, 0, 1, "/"});
    seek::FolderEntry f;
    f.letter = 'C';
    const std::uint32_t x = db.addFolder(f, "x", 1);
    const std::uint32_t y = db.addFolder(f, "y", 1);
    // Each folder is the parent of the other, so a walk up to the root would not end by itself.
    db.folders[x].parent = y;
    db.folders[y].parent = x;
    const std::string path = db.folderPath(x);
    // 512 names of one byte and their separators.
    EXPECT_EQ(path.size(), 1u + 512u * 2u - 1u);
}

TEST(Database, EnsureDirectoryRecordsAddsMissingFolderRecords)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    const std::uint32_t a = addFolder(db, root, "a", 100);
    addFolder(db, a, "b", 101);
    addFile(db, a, "b", 101, 0, 0, true); // already has its record
    const std::uint32_t orphan = addFolder(db, root, "orphan", 102);
    // A named folder that is its own parent is not treated as a root: it gets a record, placed
    // under the root of its letter.
    db.folders[orphan].parent = orphan;
    db.ensureDirectoryRecords();

    // The record that b already had and new ones for a and orphan; the root gets none.
    ASSERT_EQ(db.records.size(), 3u);
    std::uint32_t id = 0;
    ASSERT_TRUE(db.findRecordByFrn('C', 100, &id));
    EXPECT_TRUE(db.records[id].isDirectory());
    EXPECT_EQ(db.records[id].parent, root);
    ASSERT_TRUE(db.findRecordByFrn('C', 102, &id));
    EXPECT_EQ(db.records[id].parent, root);
    EXPECT_EQ(nameOf(db, id), "orphan");
}

namespace {

// The directory records of a catalogue as (slot, FRN, parent, name), sorted.
std::vector<std::tuple<int, std::uint64_t, std::uint32_t, std::string>> directoryRecords(const Database &db)
{
    std::vector<std::tuple<int, std::uint64_t, std::uint32_t, std::string>> out;
    for (std::uint32_t id = 0; id < db.records.size(); ++id) {
        const seek::FileRecord &r = db.records[id];
        if (r.isDirectory() && !r.isTombstone()) {
            // Copies: the packed record's members may not be aligned.
            const int letter = r.letter;
            const std::uint64_t frn = r.frn;
            const std::uint32_t parent = r.parent;
            out.emplace_back(letter, frn, parent, nameOf(db, id));
        }
    }
    // Ids are left out and the rows sorted, so two catalogues are equal when they hold the same
    // records in whatever order.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// A load adds the missing directory records with the folder map alone; they
// are those that the lookup through the record map adds, in every case.
TEST(Database, MissingDirectoryRecordsAreFoundWithoutTheRecordMap)
{
    struct Case
    {
        const char *name;
        // Run on fresh databases, two for each pass, so it has to build the same catalogue every
        // time.
        std::function<void(Database &)> fill;
    };
    const std::vector<Case> cases = {
        {"a folder without its record",
         [](Database &db) {
             const std::uint32_t root = addRoot(db, 'C');
             addFolder(db, root, "a", 100);
             addFile(db, root, "f.txt", 300);
         }},
        {"a folder with its record",
         [](Database &db) {
             const std::uint32_t root = addRoot(db, 'C');
             addFolder(db, root, "a", 100);
             addFile(db, root, "a", 100, 0, 0, true);
         }},
        {"a folder whose key only a file holds",
         [](Database &db) {
             const std::uint32_t root = addRoot(db, 'C');
             addFolder(db, root, "a", 100);
             addFile(db, root, "a.txt", 100);
         }},
        {"two folders of one key",
         [](Database &db) {
             const std::uint32_t root = addRoot(db, 'C');
             addFolder(db, root, "a", 100);
             addFolder(db, root, "b", 100);
         }},
        {"a removed record does not count",
         [](Database &db) {
             const std::uint32_t root = addRoot(db, 'C');
             addFolder(db, root, "a", 100);
             db.removeRecord(addFile(db, root, "a", 100, 0, 0, true));
         }},
        {"self-parented folders, a slot without a root",
         [](Database &db) {
             const std::uint32_t root = addRoot(db, 'C');
             const std::uint32_t orphan = addFolder(db, root, "orphan", 102);
             // Its own parent, though a real root exists for its letter; the lone folder below has
             // no such root.
             db.folders[orphan].parent = orphan;
             seek::FolderEntry lone;
             lone.frn = 7;
             lone.letter = 'E';
             const std::uint32_t loneIndex = db.addFolder(lone, "lone", 4);
             db.folders[loneIndex].parent = loneIndex;
         }},
        {"two slots, the same FRN",
         [](Database &db) {
             const std::uint32_t c = addRoot(db, 'C');
             const std::uint32_t d = addRoot(db, 'D');
             addFolder(db, c, "a", 100);
             addFolder(db, d, "a", 100);
             addFile(db, d, "a", 100, 0, 0, true);
         }},
    };
    for (const Case &c : cases) {
        // The second pass sorts the name order first, so the records are then added to a catalogue
        // that already has a search index.
        for (const bool sorted : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (sorted ? ", name order sorted" : ""));
            Database withMap;
            Database without;
            c.fill(withMap);
            c.fill(without);
            if (sorted) {
                // The rebuild is given the lock, so the mutex has to be held before the call.
                std::unique_lock<std::mutex> lock(without.catalogueMutex);
                ASSERT_TRUE(without.rebuildSearchIndex(lock));
            }
            withMap.ensureDirectoryRecords();
            without.addMissingDirectoryRecords();
            EXPECT_EQ(directoryRecords(without), directoryRecords(withMap));
            EXPECT_EQ(without.records.size(), withMap.records.size());
            // Only the folder map may be built on this way. A set frnMapsBuilt would mean that the
            // record map had been made after all.
            EXPECT_TRUE(without.folderMapBuilt);
            EXPECT_FALSE(without.frnMapsBuilt);
            std::uint32_t folder = 0;
            EXPECT_TRUE(without.findFolderByFrn('C', 5, &folder));
        }
    }
}

// The record map made outside the mutex answers as the one made under it,
// also when the catalogue changes while it is made.
TEST(Database, RecordMapMadeOutsideTheMutexIsExact)
{
    struct Case
    {
        const char *name;
        std::function<void(Database &)> meanwhile;
    };
    // With the root at index 0, number 1003 belongs to "f3" and id 4 to "f4". A rename leaves a
    // removed record behind and appends a new one, so it changes the table in two places.
    const std::vector<Case> cases = {
        {"nothing changes", [](Database &) {}},
        {"a file is added", [](Database &db) { addFile(db, 0, "late.txt", 9000); }},
        {"a file is removed", [](Database &db) { db.removeRecordByFrn('C', 1003); }},
        {"a file is renamed", [](Database &db) { db.renameRecord(4, "renamed.txt", 11); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Database db;
        const std::uint32_t root = addRoot(db, 'C');
        for (int i = 0; i < 100; ++i)
            addFile(db, root, "f" + std::to_string(i), 1000 + i);
        // Neither a record without a number nor a removed one may get into the map.
        addFile(db, root, "no-frn", 0);
        db.removeRecord(addFile(db, root, "gone", 2000));
        bool called = false;
        // Runs while the map is being made and takes the mutex itself, so it would hang if the
        // builder still held it. Later calls return at once, so the catalogue changes just once
        // even if the builder reads again.
        db.unlockedReadHook = [&] {
            if (called)
                return;
            called = true;
            std::lock_guard<std::mutex> lock(db.catalogueMutex);
            c.meanwhile(db);
        };
        db.buildFrnMapsUnlocked();
        db.unlockedReadHook = nullptr;
        EXPECT_TRUE(called);
        ASSERT_TRUE(db.frnMapsBuilt);
        ASSERT_TRUE(db.folderMapBuilt);
        std::uint32_t live = 0;
        for (std::uint32_t id = 0; id < db.records.size(); ++id) {
            const seek::FileRecord &r = db.records[id];
            // The same two kinds of record are left out of the count of expected entries.
            if (r.isTombstone() || r.frn == 0)
                continue;
            ++live;
            std::uint32_t found = 0;
            EXPECT_TRUE(db.findRecordByFrn('C', r.frn, &found)) << nameOf(db, id);
            EXPECT_EQ(found, id) << nameOf(db, id);
        }
        // The lookups above prove that nothing is missing; the equal count proves that no stale
        // entry is left.
        EXPECT_EQ(db.recordMap.count(), live);
        EXPECT_FALSE(db.findRecordByFrn('C', 2000, nullptr));
        std::uint32_t folder = 0;
        EXPECT_TRUE(db.findFolderByFrn('C', 5, &folder));
        EXPECT_EQ(folder, root);
    }
}

TEST(Database, SelfParentedFoldersHangUnderTheRootOfTheirSlotAtAnyCount)
{
    // A crafted index of self-parented folders, the roots placed last: each
    // folder is one step of work, however many there are (the catalogue
    // lock is held throughout).
    constexpr std::uint32_t count = 200000;
    Database db;
    for (std::uint32_t i = 0; i < count; ++i) {
        seek::FolderEntry f;
        f.frn = 1000 + i;
        // The letters alternate, so both roots have to be found, not just the one used last.
        f.letter = i % 2 ? 'D' : 'C';
        const std::uint32_t index = db.addFolder(f, "x", 1);
        db.folders[index].parent = index;
    }
    const std::uint32_t rootC = addRoot(db, 'C');
    const std::uint32_t rootD = addRoot(db, 'D');
    addRoot(db, 'D'); // a second root of D: the first one is used
    seek::FolderEntry lone;
    lone.frn = 7;
    lone.letter = 'E'; // a slot without a root: nowhere to hang
    const std::uint32_t loneIndex = db.addFolder(lone, "lone", 4);
    db.folders[loneIndex].parent = loneIndex;

    QElapsedTimer timer;
    timer.start();
    db.ensureDirectoryRecords();
    EXPECT_LT(timer.elapsed(), 5000)
        << "4.6 s for 100,000 folders and 20.7 s for 200,000 when each looked for its root";

    // One record for each folder of the loop; the roots and the lone folder get none.
    ASSERT_EQ(db.records.size(), std::size_t(count));
    // The step is odd, so the sampled ids alternate between even and odd.
    for (std::uint32_t id = 0; id < count; id += 997) {
        const seek::FileRecord &r = db.records[id];
        EXPECT_TRUE(r.isDirectory());
        EXPECT_EQ(r.parent, r.letter == 'C' ? rootC : rootD) << id;
    }
    EXPECT_FALSE(db.findRecordByFrn('E', 7, nullptr));
}

TEST(Database, ClearResetsAndRenumbers)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    addFile(db, root, "a", 9);
    db.ensureFrnMaps();
    // The generation tells holders of ids that the tables have been renumbered, so clearing has to
    // raise it.
    const std::uint64_t generation = db.layoutGeneration.load();
    db.clear();
    EXPECT_TRUE(db.records.empty());
    EXPECT_EQ(db.names.total(), 0u);
    // An emptied catalogue counts as saved, and the maps and the search index have to be made
    // again.
    EXPECT_EQ(db.savedEpoch.load(), db.epoch.load());
    EXPECT_EQ(db.layoutGeneration.load(), generation + 1);
    EXPECT_FALSE(db.frnMapsBuilt);
    EXPECT_TRUE(db.searchIndexDirty);
}

namespace {

// Fills a volume as a folder walk would: the files have no numbers, while the root has 1 and "sub"
// has 1001 along with its directory record. The files go into "sub", so n names give n + 1
// records.
void fillWalkedVolume(Database &db, std::uint8_t letter, const std::vector<std::string> &files)
{
    db.volumes.push_back({letter, 42, 0, 0, 1, ""});
    seek::FolderEntry f;
    f.frn = 1;
    f.letter = letter;
    const std::uint32_t root = db.addFolder(f, nullptr, 0);
    db.folders[root].parent = root;
    const std::uint32_t sub = addFolder(db, root, "sub", 1001);
    addFile(db, root, "sub", 1001, 0, 0, true);
    for (const std::string &name : files)
        addFile(db, sub, name, 0, name.size(), 1600000000);
}

} // namespace

TEST(Database, SameVolumeContentAndReplaceVolume)
{
    Database db;
    fillWalkedVolume(db, 'C', {"keep"});
    fillWalkedVolume(db, 'D', {"one", "two"});
    // The last record is "two", so the live content of D is now "sub" and "one".
    db.removeRecord(std::uint32_t(db.records.size() - 1)); // a tombstone on D

    Database same;
    fillWalkedVolume(same, 'D', {"one"});
    // Removed records do not count in the comparison, nor does the other volume in `db`.
    EXPECT_TRUE(db.sameVolumeContent('D', same));

    Database other;
    fillWalkedVolume(other, 'D', {"three", "four", "five"});
    EXPECT_FALSE(db.sameVolumeContent('D', other));
    // The other catalogue has no volume C at all.
    EXPECT_FALSE(db.sameVolumeContent('C', other));

    // Refused while a task reads the pool outside the mutex.
    db.unlockedReaders = 1;
    EXPECT_FALSE(db.replaceVolume('D', other));
    // "sub" and "keep" on C, then "sub", "one" and the removed "two" on D.
    EXPECT_EQ(db.records.size(), 5u);
    db.unlockedReaders = 0;

    const std::uint64_t generation = db.layoutGeneration.load();
    ASSERT_TRUE(db.replaceVolume('D', other));
    EXPECT_EQ(db.layoutGeneration.load(), generation + 1);
    // The removed record belonged to the old D and went away with it.
    EXPECT_EQ(db.tombstones, 0u);
    ASSERT_EQ(db.volumes.size(), 2u);
    EXPECT_EQ(db.volumes[0].letter, 'C');
    EXPECT_EQ(db.volumes[1].letter, 'D');
    std::vector<std::string> dNames;
    for (std::uint32_t id = 0; id < db.records.size(); ++id) {
        if (db.records[id].letter == 'D')
            dNames.push_back(nameOf(db, id));
        const std::uint32_t parent = db.records[id].parent;
        // Folder indices of the other catalogue do not hold here. A parent that was not renumbered
        // would lie outside the table or on the wrong volume.
        ASSERT_LT(parent, db.folders.size());
        EXPECT_EQ(db.folders[parent].letter, db.records[id].letter);
    }
    EXPECT_EQ(dNames, (std::vector<std::string>{"sub", "three", "four", "five"}));
    // The volume has no mount point, so its path starts with the letter.
    EXPECT_EQ(db.recordPath(std::uint32_t(db.records.size() - 1)), "D:/sub/five");
}

// Replacing a volume reserves room for what the new tables hold, not for
// the old volume's entries as well.
TEST(Database, ReplacingAWholeVolumeReservesOnlyWhatTheNewOneNeeds)
{
    std::vector<std::string> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back("old-" + std::to_string(i));
    // Half as many files as before, so room kept for the old entries would show in the capacity.
    std::vector<std::string> fewer(many.begin(), many.begin() + 1000);
    Database db;
    fillWalkedVolume(db, 'D', many);
    Database other;
    fillWalkedVolume(other, 'D', fewer);
    ASSERT_TRUE(db.replaceVolume('D', other));
    EXPECT_EQ(db.records.size(), other.records.size());
    // Two percent of slack is allowed: 1001 records give a limit of 1021 + 1 = 1022, far below the
    // 2001 that the old volume held.
    EXPECT_LE(db.records.capacity(), other.records.size() * 102 / 100 + 1);
    EXPECT_LE(db.folders.capacity(), other.folders.size() * 102 / 100 + 1);
}

// The (folder, name) lookup follows a compaction by renumbering its ids
// rather than by being built again.
TEST(Database, NameLookupFollowsACompaction)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 3000; ++i)
        ids.push_back(addFile(db, root, "f" + std::to_string(i) + ".txt", 0, 100 + std::uint64_t(i)));
    std::uint32_t found = 0;
    ASSERT_TRUE(db.parentNameIndex.find(db, 'C', root, "f10.txt", 7, &found));
    EXPECT_EQ(found, ids[10]);
    // Taken after a lookup has succeeded, so the table is in place and its size can serve as the
    // reference.
    const std::size_t tableBytes = db.parentNameIndex.allocatedBytes();

    for (int i = 0; i < 3000; i += 3)
        ASSERT_TRUE(db.removeRecord(ids[std::size_t(i)]));
    addFile(db, root, "late.txt", 0, 9000); // appended before the compaction, not yet in the table
    {
        // Compacting needs the catalogue mutex, which is handed over as a held lock.
        std::unique_lock<std::mutex> lock(db.catalogueMutex);
        ASSERT_TRUE(db.compact(lock));
    }
    ASSERT_EQ(db.tombstones, 0u);
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        const bool live = i % 3 != 0;
        // The 1000 removed names must be gone. The ids have changed, so a found record is checked
        // by its name and not against `ids`.
        ASSERT_EQ(db.parentNameIndex.find(db, 'C', root, name.data(), name.size(), &found), live) << name;
        if (live)
            EXPECT_EQ(nameOf(db, found), name);
    }
    ASSERT_TRUE(db.parentNameIndex.find(db, 'C', root, "late.txt", 8, &found));
    EXPECT_EQ(nameOf(db, found), "late.txt");
    // This table must have been carried over at its old size.
    EXPECT_EQ(db.parentNameIndex.allocatedBytes(), tableBytes) << "renumbered, not built again";
}

TEST(Database, NameLookupBuiltOffTheLockFindsEveryRecord)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    const std::uint32_t sub = addFolder(db, root, "sub");
    // Even numbers go into "sub" and odd ones into the root, so "n0" and "n5" have different
    // folders.
    for (int i = 0; i < 2000; ++i)
        addFile(db, i % 2 ? root : sub, "n" + std::to_string(i));
    db.removeRecord(5);
    // Called without the mutex held.
    db.parentNameIndex.buildUnlocked(db);
    EXPECT_GT(db.parentNameIndex.allocatedBytes(), 0u);
    addFile(db, sub, "after"); // added once the table was built
    std::uint32_t id = 0;
    ASSERT_TRUE(db.parentNameIndex.find(db, 'C', sub, "n0", 2, &id));
    EXPECT_EQ(nameOf(db, id), "n0");
    EXPECT_FALSE(db.parentNameIndex.find(db, 'C', root, "n0", 2, &id)) << "the folder is part of the key";
    EXPECT_FALSE(db.parentNameIndex.find(db, 'C', root, "n5", 2, &id)) << "a removed record";
    // A record added after the build has to be found without building the table again by hand.
    ASSERT_TRUE(db.parentNameIndex.find(db, 'C', sub, "after", 5, &id));
    EXPECT_EQ(nameOf(db, id), "after");
}

TEST(Database, RenameRecordWorksWithAndWithoutFileNumbers)
{
    Database db;
    db.volumes.push_back({'C', 1, 0, 0, 1, "/"});
    const std::uint32_t root = addRoot(db, 'C');
    const std::uint32_t dir = addFolder(db, root, "photos", 1001);
    const std::uint32_t dirRecord = addFile(db, root, "photos", 1001, 0, 0, true);
    const std::uint32_t inside = addFile(db, dir, "a.jpg", 0, 10, 1600000000);
    const std::uint32_t walked = addFile(db, root, "walked.txt", 0, 1234, 1600000001);
    db.ensureFrnMaps();
    // The name and path orders are made first, so that the renames below have existing orders to
    // keep up or to mark as stale.
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    db.ensurePathOrder();
    ASSERT_TRUE(db.nameIndex.pathOrderValid);

    // A file found by a folder walk (no file number).
    const std::uint32_t renamed = db.renameRecord(walked, "report.txt", 10);
    ASSERT_NE(renamed, Database::NoRecord);
    EXPECT_TRUE(db.records[walked].isTombstone());
    EXPECT_EQ(nameOf(db, renamed), "report.txt");
    EXPECT_EQ(std::uint64_t(db.records[renamed].size), 1234u);
    EXPECT_EQ(db.records[renamed].mtime, 1600000001u);
    EXPECT_EQ(db.recordPath(renamed), "/report.txt");
    // The order covers removed records too, so its length equals that of the table.
    EXPECT_EQ(db.nameIndex.nameOrder.size(), db.records.size()); // the name order took it in

    // A folder: its record and its folder entry take the name; paths below follow.
    const std::uint32_t renamedDir = db.renameRecord(dirRecord, "pictures", 8);
    ASSERT_NE(renamedDir, Database::NoRecord);
    std::uint32_t byNumber = 0;
    ASSERT_TRUE(db.findRecordByFrn('C', 1001, &byNumber));
    // The number of the folder must lead to the new record, not to the removed one.
    EXPECT_EQ(byNumber, renamedDir);
    EXPECT_TRUE(db.records[renamedDir].isDirectory());
    EXPECT_EQ(db.recordPath(renamedDir), "/pictures");
    // This record was not touched. Its path is put together from the folder entry, which now has
    // the new name.
    EXPECT_EQ(db.recordPath(inside), "/pictures/a.jpg");
    // Paths below the folder have changed, so the order made earlier no longer holds.
    EXPECT_FALSE(db.nameIndex.pathOrderValid);

    // A refused rename returns NoRecord, which callers have to test before they use the result as
    // an index.
    EXPECT_EQ(db.renameRecord(walked, "again", 5), Database::NoRecord); // removed
    EXPECT_EQ(db.renameRecord(9999, "x", 1), Database::NoRecord);       // outside the table
    EXPECT_EQ(db.renameRecord(renamed, "", 0), Database::NoRecord);     // no name
}
