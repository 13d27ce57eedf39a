/*
 * Checks the engine's name index: how names compare, how the sorted order is built, extended and
 * compacted, and how the orders and extension buckets derived from it follow the records. The
 * tests fill a Database through the fixture's helpers, let it build or repair its index, and then
 * read the arrays of record ids directly. Expected orders come from a plain sort with the engine's
 * own comparison functions, or are written out by hand. Several tests set unlockedReadHook to act
 * in the middle of a rebuild or bucket scan, when the catalogue mutex is free. The last-but-two
 * test drives long random edits and checks the whole state after each step.
 */
#include "CatalogueFixture.h"

#include "search/engine/IdRenumbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace enginetest;
using seek::Database;

namespace {

// Turns record ids into names position by position, so a test can state an expected order without
// knowing the ids.
std::vector<std::string> namesInOrder(const Database &db, const std::vector<std::uint32_t> &order)
{
    std::vector<std::string> out;
    for (std::uint32_t id : order)
        out.push_back(nameOf(db, id));
    return out;
}

// Runs a Database member that expects the caller to hold the catalogue mutex and takes the lock by
// reference. The lock is released on return, so the caller must not hold the mutex already.
bool locked(Database &db, bool (Database::*op)(std::unique_lock<std::mutex> &))
{
    std::unique_lock<std::mutex> lock(db.catalogueMutex);
    return (db.*op)(lock);
}

} // namespace

TEST(NameCompare, CaselessSignedBytes)
{
    struct Case
    {
        std::string a, b;
        int expected;
    };
    // Bytes compare as signed values: 0xC3 is -61, which is below 'a' at 97. When one name is a
    // prefix of the other, the shorter comes first, as with "abc" and "abcd".
    const Case cases[] = {
        {"\xC3\x84", "a", -1}, // UTF-8 lead bytes sort before ASCII
        {"a", "B", -1},        {"abc", "abcd", -1}, {"ABC", "abc", 0},
        {"abd", "ABC", 1},     {"", "a", -1},       {"[", "a", -1}, // only A-Z fold: '[' (0x5B) stays below 'a'
    };
    for (const Case &c : cases) {
        const int r = seek::compareNameCaseless(c.a.data(), c.a.size(), c.b.data(), c.b.size());
        // The size of the result has no meaning, so it is reduced to -1, 0 or 1. The swapped call
        // below must give the opposite sign, since a sort needs a comparison that agrees in both
        // directions.
        EXPECT_EQ((r > 0) - (r < 0), c.expected) << c.a << " vs " << c.b;
        const int back = seek::compareNameCaseless(c.b.data(), c.b.size(), c.a.data(), c.a.size());
        EXPECT_EQ((back > 0) - (back < 0), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(NameCompare, Extensions)
{
    struct Case
    {
        std::string name, ext;
    };
    // The extension is what follows the last dot, in lower case: "a.tar.gz" gives "gz" and
    // "Photo.JPG" gives "jpg". A leading dot counts too, while a trailing dot gives the same empty
    // result as no dot.
    const Case cases[] = {{".profile", "profile"}, {"archive.", ""},     {"a.tar.gz", "gz"},
                          {"README", ""},          {"Photo.JPG", "jpg"}, {"", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(seek::extensionOf(c.name.data(), c.name.size()), c.ext) << c.name;
}

TEST(NameIndex, RebuildSortsDirectoriesFirstThenNames)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    addFile(db, root, "B");
    addFile(db, root, "a");
    addFile(db, root, "\xC3\x84");
    addFile(db, root, "zdir", 0, 0, 0, true);
    addFile(db, root, "Adir", 0, 0, 0, true);
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    // nameDirCount is the border within nameOrder: here positions 0 and 1 hold the directories and
    // the files start at 2. The root made by addRoot is a folder, not a record, so it does not
    // appear.
    EXPECT_EQ(db.nameIndex.nameDirCount, 2u);
    EXPECT_EQ(namesInOrder(db, db.nameIndex.nameOrder),
              (std::vector<std::string>{"Adir", "zdir", "\xC3\x84", "a", "B"}));
    EXPECT_TRUE(db.searchIndexReady);
    EXPECT_FALSE(db.searchIndexDirty);
}

TEST(NameIndex, AppendsKeepTheIndexReady)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    for (const char *n : {"d", "b", "f"})
        addFile(db, root, n);
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));

    // One append outside a batch lands in place.
    addFile(db, root, "c");
    // A directory cannot go at the end of the order. It must enter the directory part, which
    // shifts the files and raises the border.
    addFile(db, root, "sub", 0, 0, 0, true);
    EXPECT_TRUE(db.searchIndexUsable());
    EXPECT_TRUE(db.searchIndexReady);
    EXPECT_EQ(namesInOrder(db, db.nameIndex.nameOrder), (std::vector<std::string>{"sub", "b", "c", "d", "f"}));

    // 65 appends inside a batch are merged in one pass by the repair.
    db.batchDepth = 1;
    for (int i = 0; i < 65; ++i)
        addFile(db, root, "n" + std::to_string(100 + i));
    db.batchDepth = 0;
    EXPECT_FALSE(db.searchIndexUsable());
    EXPECT_TRUE(db.tryEnsureSearchIndex(true));
    const auto names = namesInOrder(db, db.nameIndex.nameOrder);
    // Position 0 is the directory "sub", so the check starts after it. Plain string order agrees
    // with the caseless one here because the names are lower case and the numbers all have three
    // digits, 100 to 164.
    EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end()));
    // Three files, then "c" and "sub", then the 65 from the batch.
    EXPECT_EQ(names.size(), 70u);
}

// A name equal to an old one without case ("README" after "readme") goes
// after it, whether it joins alone or in a batch merged in one pass (more
// than eight), so that the order is the one a fresh build gives.
TEST(NameIndex, NamesEqualWithoutCaseJoinAfterTheOldOnesAsAFreshBuildPlacesThem)
{
    // 1 and 2 join singly; the larger counts join as a batch. 8 and 9 lie on either side of the
    // limit for merging in one pass, and 21 also brings in the 40000 other names.
    for (int added : {1, 2, 8, 9, 20, 21}) {
        SCOPED_TRACE(testing::Message() << added);
        // The last one among many other names, which a fresh build sorts in parts.
        const int others = added == 21 ? 40000 : 0;
        Database db;
        const std::uint32_t root = addRoot(db, 'C');
        for (const char *n : {"readme", "notes", "Readme.TXT", "zeta"})
            addFile(db, root, n);
        for (int i = 0; i < others; ++i)
            addFile(db, root, i % 3 ? "readme" : "f" + std::to_string(i));
        addFile(db, root, "docs", 0, 0, 0, true);
        ASSERT_TRUE(db.tryEnsureSearchIndex(true));

        const std::vector<std::string> twins = {"README", "NOTES", "readme.txt", "Zeta", "readme"};
        const bool batch = added > 2;
        if (batch)
            db.batchDepth = 1;
        const std::uint32_t firstNew = std::uint32_t(db.records.size());
        for (int i = 0; i < added; ++i) {
            // The second addition is a directory, so "DOCS" must land behind "docs" in the
            // directory part. With added at 8 the names are README, DOCS, readme.txt, Zeta,
            // readme, README, NOTES6 and readme.txt7, so the new ones also tie with each other.
            if (i == 1)
                addFile(db, root, "DOCS", 0, 0, 0, true);
            else
                addFile(db, root, twins[std::size_t(i) % twins.size()] + (i >= 6 ? std::to_string(i) : ""));
        }
        if (batch) {
            db.batchDepth = 0;
            // Merges from the first new id onwards by a direct call, so the result compared below
            // is that of the merge and not of a rebuild.
            db.nameIndex.appendNewFiles(db, firstNew);
        }
        ASSERT_EQ(db.nameIndex.nameOrder.size(), db.records.size()) << added;
        // A copy is needed, because the reset below discards the merged order before the fresh one
        // is made.
        const std::vector<std::uint32_t> joined = db.nameIndex.nameOrder;
        const std::uint32_t joinedDirs = db.nameIndex.nameDirCount;

        db.nameIndex.reset();
        db.searchIndexDirty = 1;
        ASSERT_TRUE(db.tryEnsureSearchIndex(true));
        // Ids are compared, not names, so two equal names in swapped places would fail.
        EXPECT_TRUE(joined == db.nameIndex.nameOrder) << added << " added";
        EXPECT_EQ(joinedDirs, db.nameIndex.nameDirCount) << added;
    }
}

TEST(NameIndex, PrefixRangesSplitDirectoriesAndFiles)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    for (const char *n : {"abc", "ABx", "b", "a", "Ab"})
        addFile(db, root, n);
    for (const char *n : {"abdir", "zz", "AB"})
        addFile(db, root, n, 0, 0, 0, true);
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    const seek::NameIndex &index = db.nameIndex;

    // An empty prefix gives empty ranges and not the whole table.
    const seek::PrefixRanges none = index.prefixRanges(db, "", 0);
    EXPECT_EQ(none.dirLo + none.dirHi + none.fileLo + none.fileHi, 0u);

    // The order is AB, abdir, zz, then a, Ab, abc, ABx, b. The matches are therefore positions 0
    // to 2 for directories and 4 to 7 for files, with the upper end excluded. Two ranges are
    // needed because the files named "a" and the directory "zz" stand between them.
    const seek::PrefixRanges r = index.prefixRanges(db, "ab", 2);
    std::set<std::string> dirs, files;
    for (std::uint32_t p = r.dirLo; p < r.dirHi; ++p)
        dirs.insert(nameOf(db, index.nameOrder[p]));
    for (std::uint32_t p = r.fileLo; p < r.fileHi; ++p)
        files.insert(nameOf(db, index.nameOrder[p]));
    EXPECT_EQ(dirs, (std::set<std::string>{"AB", "abdir"}));
    EXPECT_EQ(files, (std::set<std::string>{"Ab", "abc", "ABx"}));
    EXPECT_LE(r.dirHi, index.nameDirCount);
    EXPECT_GE(r.fileLo, index.nameDirCount);
}

TEST(NameIndex, IdleCompactionThresholds)
{
    struct Case
    {
        std::uint32_t slotCount, removed;
        bool compacts;
    };
    // Either a large enough share or a large enough count starts compaction. 10 of 400 is 2.5% and
    // compacts, while 10 of 600 is about 1.7% and does not. 4096 of 250000 is only about 1.6% but
    // still compacts, and one fewer does not.
    const Case cases[] = {{400, 10, true}, {600, 10, false}, {250000, 4096, true}, {250000, 4095, false}};
    for (const Case &c : cases) {
        Database db;
        const std::uint32_t root = addRoot(db, 'C');
        for (std::uint32_t i = 0; i < c.slotCount; ++i)
            addFile(db, root, "f" + std::to_string(i));
        for (std::uint32_t i = 0; i < c.removed; ++i)
            db.removeRecord(i * (c.slotCount / c.removed));
        db.idleMaintenance(true);
        EXPECT_EQ(db.tombstones == 0, c.compacts) << c.slotCount << "/" << c.removed;
        // The test builds no index itself, so by the end of maintenance it has to be usable
        // whether or not the table was compacted.
        EXPECT_TRUE(db.searchIndexUsable());
    }
}

TEST(NameIndex, CompactionDeferredWhileResultsAreShown)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    for (int i = 0; i < 10; ++i)
        addFile(db, root, "f" + std::to_string(i));
    db.removeRecord(3);
    const std::uint64_t generation = db.layoutGeneration.load();
    // With false, the tombstone stays and the generation does not move, so ids held elsewhere
    // still name the same records. With true, compaction renumbers the records and the generation
    // rises by exactly one.
    db.idleMaintenance(false);
    EXPECT_EQ(db.tombstones, 1u);
    EXPECT_EQ(db.layoutGeneration.load(), generation);
    db.idleMaintenance(true);
    EXPECT_EQ(db.tombstones, 0u);
    EXPECT_EQ(db.layoutGeneration.load(), generation + 1);
    EXPECT_EQ(db.records.size(), 9u);
}

TEST(NameIndex, IdRenumberingMatchesCountingTheRemovedIdsBelow)
{
    struct Case
    {
        const char *what;
        std::vector<std::uint32_t> removed;
        std::uint32_t oldSize;
    };
    const Case cases[] = {{"nothing removed", {}, 10},
                          {"first and last", {0, 9999}, 10000},
                          {"both sides of a block boundary", {4095, 4096, 4097}, 10000},
                          {"a whole block and more", {}, 9000},
                          {"empty table", {}, 0}};
    // Taken by value, since the list of removed ids for the 9000 case is filled in below.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        // Removes 4000 to 8299, which is 4300 ids and covers 4096 to 8191 completely. Id 8300 must
        // then become 4000. The list has to be ascending for the binary search below.
        if (c.removed.empty() && c.oldSize == 9000)
            for (std::uint32_t id = 4000; id < 8300; ++id)
                c.removed.push_back(id);
        const seek::IdRenumbering renumber(c.removed, c.oldSize);
        std::uint32_t below = 0;
        // Runs two ids past the end, as an id outside the old table must give Removed. For the
        // empty table these two are the only checks.
        for (std::uint32_t id = 0; id < c.oldSize + 2; ++id) {
            const bool gone = std::binary_search(c.removed.begin(), c.removed.end(), id);
            const std::uint32_t expected = id >= c.oldSize || gone ? seek::IdRenumbering::Removed : id - below;
            ASSERT_EQ(renumber(id), expected) << id;
            // Counted after the check, so that below holds the removed ids strictly under the
            // current one. With 4095 to 4097 removed, 4098 becomes 4095.
            below += gone;
        }
    }
}

// Compaction drops the tombstones from the orders it has instead of sorting
// again, merges the records the order did not hold yet, and gives what a
// fresh sort gives, equal names in id order.
TEST(NameIndex, CompactionKeepsTheOrdersWithoutSortingAgain)
{
    struct Case
    {
        const char *what;
        bool appendsPending; // records appended in a batch, not merged yet
        bool presorted;      // size and date orders made before
    };
    const Case cases[] = {{"order complete", false, false},
                          {"appends pending", true, false},
                          {"presorted orders kept", false, true},
                          {"appends pending with presorted orders", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(7);
        Database db;
        const std::uint32_t root = addRoot(db, 'C');
        // Six names for 300 records, so most places in the order are decided by the id. "A" and
        // "a" are equal as well.
        const char *const names[] = {"b", "A", "a", "c.txt", "B.txt", "\xC3\x84"};
        std::uint64_t frn = 100;
        for (int i = 0; i < 300; ++i)
            addFile(db, root, names[rng() % 6], ++frn, rng() % 7, rng() % 5, rng() % 9 == 0);
        ASSERT_TRUE(db.tryEnsureSearchIndex(true));
        if (c.presorted) {
            db.ensureSizeOrder();
            db.ensureDateOrder();
        }
        // Removes ids 0, 3, up to 297, which leaves 100 tombstones and 200 live records.
        for (std::uint32_t id = 0; id < db.records.size(); id += 3)
            db.removeRecord(id);
        if (c.appendsPending) {
            db.batchDepth = 1;
            for (int i = 0; i < 40; ++i)
                addFile(db, root, names[rng() % 6], ++frn, rng() % 7, rng() % 5, rng() % 9 == 0);
            db.batchDepth = 0;
            // Makes sure the case is real: the 40 new records must still be absent from the order
            // when compaction starts.
            ASSERT_LT(db.nameIndex.nameOrder.size(), db.records.size());
        }
        int sorts = 0;
        // The hook runs when the engine works on a snapshot with the mutex released, as a rebuild
        // does while sorting. A count of zero shows that compaction did not go that way.
        db.unlockedReadHook = [&sorts] { ++sorts; };
        ASSERT_TRUE(locked(db, &Database::compact));
        EXPECT_EQ(sorts, 0);
        db.unlockedReadHook = nullptr;

        const std::uint32_t n = std::uint32_t(db.records.size());
        EXPECT_EQ(db.tombstones, 0u);
        // Asked without a repair in between, so compaction itself must leave the order complete.
        ASSERT_TRUE(db.searchIndexUsable());
        EXPECT_TRUE(db.searchIndexReady);
        // Starts in id order, and the stable sort keeps equal names that way, so the expected
        // order is exact and can be compared id by id.
        std::vector<std::uint32_t> reference(n);
        for (std::uint32_t i = 0; i < n; ++i)
            reference[i] = i;
        std::stable_sort(reference.begin(), reference.end(), [&db](std::uint32_t a, std::uint32_t b) {
            return seek::compareNameDirsFirst(db, a, b) < 0;
        });
        EXPECT_EQ(db.nameIndex.nameOrder, reference);
        std::uint32_t dirs = 0;
        for (const seek::FileRecord &r : db.records)
            dirs += r.isDirectory();
        EXPECT_EQ(db.nameIndex.nameDirCount, dirs);
        // Compaction changes the ids, so each FRN must lead to the new one. The count below shows
        // that no entries of removed records remain in the map.
        for (std::uint32_t id = 0; id < n; ++id) {
            std::uint32_t found = 0;
            ASSERT_TRUE(db.findRecordByFrn('C', db.records[id].frn, &found)) << id;
            EXPECT_EQ(found, id);
        }
        EXPECT_EQ(db.recordMap.count(), n);
        if (c.presorted && !c.appendsPending) {
            ASSERT_TRUE(db.nameIndex.sizeOrderValid && db.nameIndex.dateOrderValid);
            std::vector<std::uint32_t> bySize = reference, byDate = reference;
            // An unstable sort is enough, because sizeLess and dateLess settle ties by id and
            // leave just one possible order.
            std::sort(bySize.begin(), bySize.end(),
                      [&db](std::uint32_t a, std::uint32_t b) { return seek::sizeLess(db, a, b); });
            std::sort(byDate.begin(), byDate.end(),
                      [&db](std::uint32_t a, std::uint32_t b) { return seek::dateLess(db, a, b); });
            EXPECT_EQ(db.nameIndex.sizeOrder, bySize);
            EXPECT_EQ(db.nameIndex.dateOrder, byDate);
        }
    }
}

TEST(NameIndex, CompactionEmptiesExtensionBuckets)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    addFile(db, root, "a.txt");
    addFile(db, root, "b.doc");
    addFile(db, root, "c.TXT");
    db.ensureExtensionBucket("txt", 3);
    // The lookup ignores case: the bucket made for "txt" is found as "TXT" and includes "c.TXT".
    ASSERT_TRUE(db.nameIndex.hasExtensionBucket("TXT", 3));
    EXPECT_EQ(*db.nameIndex.extensionBucket("txt", 3), (std::vector<std::uint32_t>{0, 2}));

    db.removeRecord(0);
    ASSERT_TRUE(locked(db, &Database::compact));
    // The bucket listed ids 0 and 2, but after compaction "c.TXT" has id 1. Old ids would point at
    // wrong records or past the end, so buckets are dropped and made again on demand.
    EXPECT_FALSE(db.nameIndex.hasExtensionBucket("txt", 3));
    db.ensureExtensionBucket("txt", 3);
    EXPECT_EQ(*db.nameIndex.extensionBucket("txt", 3), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(nameOf(db, 1), "c.TXT");
}

TEST(NameIndex, RebuildDiscardsSnapshotOfAnOlderLayout)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    for (int i = 0; i < 20; ++i)
        addFile(db, root, "f" + std::to_string(i));
    db.removeRecord(4);
    // While the rebuild sorts, the records are renumbered and the table grows
    // back past its old size: only the layout generation tells.
    bool changed = false;
    db.unlockedReadHook = [&db, &changed] {
        // Acts on the first call only, so that a further call of the hook does not change the
        // layout again.
        if (changed)
            return;
        changed = true;
        // The mutex is not recursive, so the hook can take it only because the rebuild has let go
        // of it while it sorts.
        std::lock_guard<std::mutex> guard(db.catalogueMutex);
        std::vector<seek::FileRecord> live;
        for (const seek::FileRecord &r : db.records)
            if (!r.isTombstone())
                live.push_back(r);
        // 19 live records remain, and the two late ones bring the table to 21, above the 20 that
        // the rebuild started with. A check for a shrunken table would miss this.
        db.records.swap(live);
        db.tombstones = 0;
        db.layoutGeneration.fetch_add(1);
        db.nameIndex.reset();
        const std::uint32_t rootIndex = 0;
        addFile(db, rootIndex, "late1");
        addFile(db, rootIndex, "late2");
    };
    // The sorted snapshot holds old ids, so it must not be stored. The index stays dirty and
    // unbuilt, and the next call builds it from the current 21 records.
    EXPECT_FALSE(db.tryEnsureSearchIndex(true));
    EXPECT_TRUE(db.searchIndexDirty);
    EXPECT_FALSE(db.nameIndex.built);
    db.unlockedReadHook = nullptr;
    EXPECT_TRUE(db.tryEnsureSearchIndex(true));
    EXPECT_EQ(db.nameIndex.nameOrder.size(), 21u);
}

TEST(NameIndex, BucketOfAnOlderLayoutIsNotStored)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    for (int i = 0; i < 8; ++i)
        addFile(db, root, "f" + std::to_string(i) + ".txt");
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    db.removeRecord(0);
    db.unlockedReadHook = [&db] {
        db.unlockedReadHook = nullptr;
        std::unique_lock<std::mutex> lock(db.catalogueMutex);
        db.compact(lock);
    };
    // The layout changes while the bucket is being gathered, so the ids found are out of date and
    // nothing is stored. The caller has to look for the bucket afterwards and ask again. The
    // second call finds the 7 remaining files.
    db.ensureExtensionBucket("txt", 3);
    EXPECT_FALSE(db.nameIndex.hasExtensionBucket("txt", 3));
    db.ensureExtensionBucket("txt", 3);
    EXPECT_EQ(db.nameIndex.extensionBucket("txt", 3)->size(), 7u);
}

TEST(NameIndex, PresortedOrdersBreakTiesById)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    const std::uint32_t sub = addFolder(db, root, "sub");
    addFile(db, sub, "x", 0, 10, 300);         // 0
    addFile(db, root, "y", 0, 5, 300);         // 1
    addFile(db, root, "dir", 0, 0, 100, true); // 2
    addFile(db, root, "z", 0, 10, 200);        // 3
    db.ensureSizeOrder();
    db.ensureDateOrder();
    db.ensurePathOrder();
    EXPECT_TRUE(db.nameIndex.sizeOrderValid && db.nameIndex.dateOrderValid && db.nameIndex.pathOrderValid);
    // The sizes are 0, 5, 10 and 10; records 0 and 3 tie and stand in id order. By date, 0 and 1
    // tie at 300 in the same way.
    EXPECT_EQ(db.nameIndex.sizeOrder, (std::vector<std::uint32_t>{2, 1, 0, 3}));
    EXPECT_EQ(db.nameIndex.dateOrder, (std::vector<std::uint32_t>{2, 3, 0, 1}));
    // Directories first, then a folder's own entries before its subfolders'.
    EXPECT_EQ(db.nameIndex.pathOrder, (std::vector<std::uint32_t>{2, 1, 3, 0}));
    EXPECT_EQ(db.nameIndex.pathDirCount, 1u);

    // An in-place size change drops them.
    db.ensureFrnMaps();
    // One appended record is enough to make the size order invalid, so it must be ensured again
    // before use.
    addFile(db, root, "w", 77);
    EXPECT_FALSE(db.nameIndex.sizeOrderValid);
}

// Random appends, renames, removals and compactions; after each step every
// order and bucket is checked against a reference and every live record must
// be reachable by its FRN.
TEST(NameIndex, PropertyRandomEditsKeepOrdersConsistent)
{
    std::mt19937 rng(20261219);
    const std::vector<std::string> alphabet = {"a", "B", "c", "Z", "_", ".", "\xC3\x84", "x", "0"};
    const std::vector<std::string> extensions = {"txt", "c", "a"};
    // Joins 0 to 8 pieces, and half the time adds an extension. This also yields empty names,
    // names made of dots, and names such as ".txt" that are all extension.
    auto randomName = [&] {
        std::string s;
        const int n = int(rng() % 9);
        for (int i = 0; i < n; ++i)
            s += alphabet[rng() % alphabet.size()];
        if (rng() % 2)
            s += "." + extensions[rng() % extensions.size()];
        return s;
    };

    Database db;
    db.volumes.push_back({'C', 1, 7, 0, 1, "/"});
    const std::uint32_t root = addRoot(db, 'C');
    db.volumes.push_back({'D', 2, 0, 0, 1, "/d"});
    addRoot(db, 'D');
    // A small tree with equal names among siblings and cousins, so that the
    // path order meets every case of its comparison.
    const std::vector<std::string> folderNames = {"a", "A", "b", "\xC3\x84"};
    for (int i = 0; i < 24; ++i) {
        // The parent can be any folder made so far, so the tree grows to varying depths under both
        // roots. Folder FRNs are 100 to 123 and file FRNs start at 1000, so they do not meet.
        const std::uint32_t parent = std::uint32_t(rng() % db.folders.size());
        addFolder(db, parent, folderNames[rng() % folderNames.size()], 100 + std::uint64_t(i));
    }
    db.ensureFrnMaps();
    std::uint64_t nextFrn = 1000;
    std::vector<std::uint64_t> liveFrns;

    // Compares the whole index with the records. An ASSERT inside leaves only this lambda, so the
    // step loop has to test for failure itself.
    auto check = [&](int step) {
        ASSERT_TRUE(db.tryEnsureSearchIndex(true)) << step;
        const seek::NameIndex &index = db.nameIndex;
        const std::uint32_t n = std::uint32_t(db.records.size());
        ASSERT_EQ(index.nameOrder.size(), n) << step;
        // Sorted, the ids must be exactly 0 to n - 1: none is missing or doubled, and tombstones
        // keep their place until compaction.
        std::vector<std::uint32_t> sortedIds = index.nameOrder;
        std::sort(sortedIds.begin(), sortedIds.end());
        for (std::uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(sortedIds[i], i) << step;
        std::vector<std::uint32_t> reference(n);
        for (std::uint32_t i = 0; i < n; ++i)
            reference[i] = i;
        std::stable_sort(reference.begin(), reference.end(), [&db](std::uint32_t a, std::uint32_t b) {
            return seek::compareNameDirsFirst(db, a, b) < 0;
        });
        // Asks only that both ids compare as equal at each position, so records with equal names
        // may stand in a different order than in the reference.
        for (std::uint32_t p = 0; p < n; ++p)
            ASSERT_EQ(seek::compareNameDirsFirst(db, index.nameOrder[p], reference[p]), 0) << step << " at " << p;
        std::uint32_t dirs = 0;
        for (const seek::FileRecord &r : db.records)
            dirs += r.isDirectory();
        ASSERT_EQ(index.nameDirCount, dirs) << step;

        // Rebuilds each bucket by scanning all ids, tombstones included. The result must match in
        // ascending id order, so a rename has to take the id out of one bucket and put it into the
        // right place in another.
        for (const auto &bucket : index.extensionBuckets) {
            std::vector<std::uint32_t> expected;
            for (std::uint32_t id = 0; id < n; ++id) {
                const auto nm = db.recordName(db.records[id]);
                if (seek::extensionOf(nm.first, nm.second) == bucket.first)
                    expected.push_back(id);
            }
            ASSERT_EQ(bucket.second, expected) << step << " ." << bucket.first;
        }
        // Edits may drop the presorted orders, so they are checked only while they are marked
        // valid.
        if (index.sizeOrderValid) {
            ASSERT_EQ(index.sizeOrder.size(), n);
            ASSERT_TRUE(
                std::is_sorted(index.sizeOrder.begin(), index.sizeOrder.end(),
                               [&db](std::uint32_t a, std::uint32_t b) { return seek::sizeLess(db, a, b); }));
        }
        if (index.dateOrderValid) {
            std::vector<std::uint32_t> expected = index.nameOrder;
            std::sort(expected.begin(), expected.end(),
                      [&db](std::uint32_t a, std::uint32_t b) { return seek::dateLess(db, a, b); });
            ASSERT_EQ(index.dateOrder, expected) << step;
        }
        if (index.sizeOrderValid) {
            std::vector<std::uint32_t> expected = index.nameOrder;
            std::sort(expected.begin(), expected.end(),
                      [&db](std::uint32_t a, std::uint32_t b) { return seek::sizeLess(db, a, b); });
            ASSERT_EQ(index.sizeOrder, expected) << step;
        }
        // Neighbours may compare as equal here, so only the direction is checked and not one exact
        // order.
        if (index.pathOrderValid) {
            ASSERT_EQ(index.pathOrder.size(), n);
            for (std::uint32_t p = 1; p < n; ++p)
                ASSERT_LE(seek::comparePathDirsFirst(db, index.pathOrder[p - 1], index.pathOrder[p]), 0) << step;
        }
        std::uint32_t live = 0;
        for (std::uint32_t id = 0; id < n; ++id) {
            const seek::FileRecord &r = db.records[id];
            if (r.isTombstone())
                continue;
            ++live;
            std::uint32_t found = 0;
            ASSERT_TRUE(db.findRecordByFrn(r.letter, r.frn, &found)) << step;
            ASSERT_EQ(found, id) << step;
        }
        // liveFrns is the test's own list of what should exist; a lost or revived record shows up
        // as a different count.
        ASSERT_EQ(live, liveFrns.size()) << step;
        ASSERT_EQ(db.tombstones, n - live) << step;
    };

    for (int step = 0; step < 400; ++step) {
        // Of 100 draws on average, 40 append, 20 rename, 20 remove, 8 compact, 8 ask for a bucket
        // and 4 make the presorted orders. Without live records the step always appends, since
        // there is nothing to choose from and the modulo by the list size would divide by zero.
        const unsigned op = rng() % 100;
        if (op < 40 || liveFrns.empty()) {
            // One append step in four is a batch of 1 to 90 records, so both small and large
            // merges occur. Adding the bool raises the depth by one for a batch and by nothing
            // otherwise.
            const bool batch = rng() % 4 == 0;
            const int count = batch ? 1 + int(rng() % 90) : 1;
            db.batchDepth += batch;
            for (int i = 0; i < count; ++i) {
                const std::uint64_t frn = nextFrn++;
                const std::uint32_t parent = rng() % 3 == 0 ? root : std::uint32_t(rng() % db.folders.size());
                addFile(db, parent, randomName(), frn, rng() % 50, rng() % 5, rng() % 5 == 0);
                liveFrns.push_back(frn);
            }
            db.batchDepth -= batch;
        } else if (op < 60) {
            const std::uint64_t frn = liveFrns[rng() % liveFrns.size()];
            const std::string name = randomName();
            std::uint32_t id = 0;
            // The list keeps no drive letter, so both are tried. FRNs are unique across the two
            // volumes here, so at most one lookup succeeds, and the record found supplies the
            // letter.
            ASSERT_TRUE(db.findRecordByFrn('C', frn, &id) || db.findRecordByFrn('D', frn, &id));
            seek::FileRecord none;
            ASSERT_TRUE(db.updateRecordByFrn(db.records[id].letter, frn, none, name.data(), name.size()));
        } else if (op < 80) {
            const std::size_t k = rng() % liveFrns.size();
            std::uint32_t id = 0;
            ASSERT_TRUE(db.findRecordByFrn('C', liveFrns[k], &id) || db.findRecordByFrn('D', liveFrns[k], &id));
            ASSERT_TRUE(db.removeRecordByFrn(db.records[id].letter, liveFrns[k]));
            liveFrns.erase(liveFrns.begin() + long(k));
        } else if (op < 88) {
            ASSERT_TRUE(locked(db, &Database::compact));
        } else if (op < 96) {
            const std::string &ext = extensions[rng() % extensions.size()];
            db.ensureExtensionBucket(ext.data(), std::uint32_t(ext.size()));
        } else {
            db.ensureSizeOrder();
            db.ensureDateOrder();
            db.ensurePathOrder();
        }
        check(step);
        // Stops at the first bad step, because later ones would work on a state already known to
        // be wrong.
        if (HasFatalFailure())
            return;
    }
}

TEST(NameIndex, LargeRebuildMatchesReferenceSort)
{
    // Large enough for the parallel sort; names share long prefixes and
    // carry bytes at 0x80 so that the 16-byte keys often tie.
    std::mt19937 rng(4242);
    // The first prefix has 17 bytes and fills a 16-byte key alone, so its names differ only beyond
    // the key. The second has 15 and leaves room for one byte of the tail.
    const std::vector<std::string> prefixes = {"IMG_20230412_1530",
                                               "libpresentation",
                                               "",
                                               "a",
                                               "A",
                                               "\xE4\xBC\x9A\xE8\xAE\xAE\xE7\xBA\xAA\xE8\xA6\x81_",
                                               "zz\x80"};
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    for (int i = 0; i < 120000; ++i) {
        std::string name = prefixes[rng() % prefixes.size()];
        const int tail = int(rng() % 6);
        // Up to five more bytes. As signed values 0x80 is -128, the lowest there is, and 0xFF is
        // -1, so both sort below the ASCII ones.
        for (int k = 0; k < tail; ++k)
            name += "aB\x80\xFF_9"[rng() % 6];
        addFile(db, root, name, 0, 0, 0, rng() % 7 == 0);
    }
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    const std::vector<std::uint32_t> &order = db.nameIndex.nameOrder;
    ASSERT_EQ(order.size(), db.records.size());
    std::vector<std::uint32_t> reference(order.size());
    for (std::uint32_t i = 0; i < reference.size(); ++i)
        reference[i] = i;
    std::sort(reference.begin(), reference.end(),
              [&db](std::uint32_t a, std::uint32_t b) { return seek::compareNameDirsFirst(db, a, b) < 0; });
    // Neither sort has to agree on the order of equal names, so the comparison result is checked
    // and not the id. The check after it shows that each id occurs exactly once.
    for (std::size_t p = 0; p < order.size(); ++p)
        ASSERT_EQ(seek::compareNameDirsFirst(db, order[p], reference[p]), 0) << p;
    std::vector<std::uint32_t> ids = order;
    std::sort(ids.begin(), ids.end());
    for (std::uint32_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], i);
}

TEST(NameIndex, CancelledRebuildKeepsAUsableOrderOnly)
{
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    for (int i = 0; i < 10; ++i)
        addFile(db, root, "f" + std::to_string(i));
    // Sets the cancel flag while the rebuild is under way. With no earlier order to fall back on,
    // the call must report failure, leave the index dirty, and clear rebuildRunning.
    db.unlockedReadHook = [&db] { db.rebuildCancel = 1; };
    EXPECT_FALSE(db.tryEnsureSearchIndex(true));
    EXPECT_FALSE(db.nameIndex.built);
    EXPECT_TRUE(db.searchIndexDirty);
    EXPECT_FALSE(db.rebuildRunning);

    db.unlockedReadHook = nullptr;
    // The test does not clear rebuildCancel itself, so an old cancel request must not stop this
    // new rebuild.
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    // A cancelled rebuild over a still usable order reports it usable.
    db.searchIndexDirty = 1;
    db.unlockedReadHook = [&db] { db.rebuildCancel = 1; };
    {
        std::unique_lock<std::mutex> lock(db.catalogueMutex);
        // Cancelled in the same way, but the order from the last rebuild still covers all records,
        // so the result is true and the index is ready.
        EXPECT_TRUE(db.rebuildSearchIndex(lock));
    }
    EXPECT_TRUE(db.searchIndexReady);
}
