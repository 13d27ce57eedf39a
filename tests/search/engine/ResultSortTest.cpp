/*
 * Checks the ordering of record ids by name, path, size and modification time, both through a
 * direct call and through a worker living on its own thread. Most tests build a small catalogue in
 * memory, gather its record ids and compare the sorted result with names or paths written out by
 * hand. The remaining checks concern stability: the same records must come out in the same order
 * whatever order the ids arrived in or the folders were created in. The worker test passes its
 * calls and answers through event queues, so there the thread must be running before an answer can
 * be awaited.
 */
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include "SearchTestCatalogue.h"
#include "search/engine/ResultSort.h"
#include "search/engine/SortWorker.h"
#include "tests/support/WaitFor.h"

using namespace seek;
using querytest::addDir;
using querytest::addRec;

namespace {

// Turns ids into names so that a failed comparison is readable. An id past the end of the record
// table has no name to look up and becomes "#" plus the number, for example "#70"; a record
// without name text becomes an empty string. The list itself must not be null.
std::vector<std::string> namesOf(Database &db, const FileIdListPtr &ids)
{
    std::vector<std::string> out;
    for (uint32_t id : *ids) {
        if (id >= db.records.size()) {
            out.push_back("#" + std::to_string(id));
            continue;
        }
        const auto n = db.recordName(db.records[id]);
        out.push_back(n.first ? std::string(n.first, n.second) : std::string());
    }
    return out;
}

// Lists the slots from 0 up to the table size without looking at what they hold, so a slot is
// listed whether or not its record was removed. Folders made with addDir are not records and do
// not appear; only addRec adds to this list.
FileIdListPtr allIds(const Database &db)
{
    auto ids = std::make_shared<FileIdList>();
    for (uint32_t id = 0; id < db.records.size(); ++id)
        ids->push_back(id);
    return ids;
}

} // namespace

// By name, folders come before files in both directions and the direction turns each group round
// on its own. By size or date the direction applies to the value alone: "A.txt" and "b.txt", both
// of size 10, keep that order ascending and descending.
TEST(ResultSort, ColumnsAndDirections)
{
    Database db;
    const uint32_t root = querytest::addMountedRoot(db);
    addRec(db, root, "b.txt", false, 10, 300);
    addRec(db, root, "A.txt", false, 10, 100);
    addRec(db, root, "zdir", true);
    addRec(db, root, "c.txt", false, 0, 200);
    addRec(db, root, "\xE6\x96\x87.txt", false, 5, 400); // 文.txt
    addRec(db, root, "adir", true);
    const FileIdListPtr ids = allIds(db);

    const struct
    {
        int key;
        bool descending;
        std::vector<std::string> names;
    } cases[] = {
        {SortByName, false, {"adir", "zdir", "\xE6\x96\x87.txt", "A.txt", "b.txt", "c.txt"}},
        {SortByName, true, {"zdir", "adir", "c.txt", "b.txt", "A.txt", "\xE6\x96\x87.txt"}},
        // Folders count as size 0 and sit with the smallest files; equal sizes by name both ways.
        {SortBySize, false, {"adir", "c.txt", "zdir", "\xE6\x96\x87.txt", "A.txt", "b.txt"}},
        {SortBySize, true, {"A.txt", "b.txt", "\xE6\x96\x87.txt", "adir", "c.txt", "zdir"}},
        {SortByModified, false, {"adir", "zdir", "A.txt", "c.txt", "b.txt", "\xE6\x96\x87.txt"}},
        {SortByModified, true, {"\xE6\x96\x87.txt", "b.txt", "c.txt", "A.txt", "adir", "zdir"}},
    };
    // The same id list serves every case, which is why it is compared with a fresh one after the
    // loop.
    for (const auto &c : cases) {
        const FileIdListPtr sorted = sortFileIds(&db, ids, c.key, c.descending);
        EXPECT_EQ(namesOf(db, sorted), c.names) << "key " << c.key << " descending " << c.descending;
    }
    EXPECT_EQ(*ids, *allIds(db)) << "the input list stays as it was";
    // A null list is answered with an empty list, not with null, so the result can be dereferenced
    // here.
    EXPECT_TRUE(sortFileIds(&db, nullptr, SortByName, false)->empty());
}

// Paths compare folder by folder and without regard to case, so "a" precedes "C". "/a/y" and
// "/a/z" come before "/a/b/deep", although "b" sorts before "y" as plain text. Descending is the
// exact reverse, with no group held in front.
TEST(ResultSort, PathOrderPutsAFoldersEntriesBeforeItsSubfolders)
{
    Database db;
    const uint32_t root = querytest::addMountedRoot(db);
    const uint32_t a = addDir(db, root, "a");
    const uint32_t ab = addDir(db, a, "b");
    const uint32_t c = addDir(db, root, "C");
    addRec(db, ab, "deep");
    addRec(db, c, "inC");
    addRec(db, a, "z");
    addRec(db, root, "top");
    addRec(db, a, "y");
    const FileIdListPtr sorted = sortFileIds(&db, allIds(db), SortByPath, false);
    EXPECT_EQ(namesOf(db, sorted), (std::vector<std::string>{"top", "y", "z", "deep", "inC"}));
    const FileIdListPtr reversed = sortFileIds(&db, allIds(db), SortByPath, true);
    EXPECT_EQ(namesOf(db, reversed), (std::vector<std::string>{"inC", "deep", "z", "y", "top"}));
}

TEST(ResultSort, StaleIdsAndCaseTwinFoldersKeepAConsistentOrder)
{
    // "Docs" and "docs" are two folders whose names differ only in case; ids
    // past the table end come from an older layout. Whatever order the ids
    // arrive in, the sorted result must be the same.
    Database db;
    const uint32_t root = querytest::addMountedRoot(db);
    const uint32_t upper = addDir(db, root, "Docs");
    const uint32_t lower = addDir(db, root, "docs");
    addRec(db, upper, "z");
    addRec(db, lower, "a");
    addRec(db, upper, "m");
    addRec(db, lower, "n");
    addRec(db, root, "same");
    addRec(db, root, "SAME");
    addRec(db, root, "dir", true);
    const uint32_t removed = addRec(db, upper, "b");
    db.removeRecord(removed);
    FileIdList base = *allIds(db);
    for (uint32_t stale : {1000u, 70u, 5000u})
        base.push_back(stale);

    // A fixed seed makes the shuffles repeatable, so a failing order can be reproduced.
    std::mt19937 rng(7);
    for (int key : {SortByName, SortByPath}) {
        SCOPED_TRACE(testing::Message() << key);
        for (bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message() << descending);
            // The result for the unshuffled base is the reference. The shuffles below can only
            // agree with it if no two ids compare as equal in a way that lets their input order
            // show through.
            const FileIdList expected = *sortFileIds(&db, std::make_shared<FileIdList>(base), key, descending);
            EXPECT_EQ(expected.back(), 5000u);
            // 70 is the smallest of the three stale ids and 5000 the largest. Stale ids stay at
            // the end in rising order, also when the sort is descending.
            EXPECT_EQ(expected[expected.size() - 3], 70u);
            for (int round = 0; round < 30; ++round) {
                FileIdList shuffled = base;
                std::shuffle(shuffled.begin(), shuffled.end(), rng);
                EXPECT_EQ(*sortFileIds(&db, std::make_shared<FileIdList>(shuffled), key, descending), expected)
                    << "key " << key << " descending " << descending;
            }
        }
    }
}

TEST(ResultSort, SortWorkerAnswersQueued)
{
    Database db;
    const uint32_t root = querytest::addMountedRoot(db);
    // Record i gets size i and the name "f" plus 49 - i, so id 49 is the largest file and is
    // called "f0".
    for (int i = 0; i < 50; ++i)
        addRec(db, root, "f" + std::to_string(49 - i), false, uint64_t(i));
    QThread thread;
    // Created without a parent, because an object with a parent cannot be moved to another thread.
    // Its deletion is tied to the end of the thread instead.
    auto *worker = new SortWorker;
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();

    // Answers are received on this thread, as the result model receives them.
    QObject receiver;
    std::vector<std::pair<qulonglong, FileIdListPtr>> sorted;
    std::vector<qulonglong> ready;
    // The receiver object decides where the lambda runs: its thread is this one, so the answers
    // are queued here and both vectors are used without a lock. Connected without it, the lambda
    // would run on the worker's thread.
    QObject::connect(
        worker, &SortWorker::sortFinished, &receiver,
        [&](qulonglong generation, FileIdListPtr ids, qlonglong) { sorted.emplace_back(generation, ids); });
    QObject::connect(worker, &SortWorker::indexedSortReady, &receiver,
                     [&](qulonglong generation, qlonglong) { ready.push_back(generation); });

    // The slot is found by its name and argument types at run time, so these must match its
    // declaration; a mismatch is not a compile error. The generation 11 comes back with the answer
    // and ties it to this request.
    QMetaObject::invokeMethod(worker, "sort", Qt::QueuedConnection, Q_ARG(seek::Database *, &db),
                              Q_ARG(FileIdListPtr, allIds(db)), Q_ARG(int, 3), Q_ARG(int, 1),
                              Q_ARG(qulonglong, 11));
    ASSERT_TRUE(waitFor([&] { return !sorted.empty(); }));
    EXPECT_EQ(sorted[0].first, 11u);
    ASSERT_EQ(sorted[0].second->size(), 50u);
    EXPECT_EQ(sorted[0].second->front(), 49u); // largest first

    QMetaObject::invokeMethod(worker, "prepareIndexedSort", Qt::QueuedConnection, Q_ARG(seek::Database *, &db),
                              Q_ARG(int, 2), Q_ARG(qulonglong, 12));
    ASSERT_TRUE(waitFor([&] { return !ready.empty(); }));
    EXPECT_EQ(ready[0], 12u);
    {
        // The worker's thread is still alive, so the index state is read under the catalogue's
        // mutex.
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        EXPECT_TRUE(db.searchIndexUsable());
        EXPECT_TRUE(db.nameIndex.pathOrderValid);
    }
    // Without a database there is nothing to prepare, yet the request is still answered with its
    // generation, so a caller waiting for 13 is not left hanging.
    QMetaObject::invokeMethod(worker, "prepareIndexedSort", Qt::QueuedConnection, Q_ARG(seek::Database *, nullptr),
                              Q_ARG(int, 3), Q_ARG(qulonglong, 13));
    ASSERT_TRUE(waitFor([&] { return ready.size() == 2; }));
    EXPECT_EQ(ready[1], 13u);
    thread.quit();
    // Waiting here ends the thread before the database and the vectors it was given go out of
    // scope.
    thread.wait();
}

// Folders whose names differ only in case sort by their bytes ("B" before
// "b"), not by the order they were made in: in a sorted result and in the
// catalogue's presorted path order alike.
TEST(ResultSort, CaseTwinFoldersSortTheSameWhateverOrderTheyWereMadeIn)
{
    // Builds a new catalogue on each call and returns its paths in sorted order. One flag swaps
    // the order in which the twin folders are made, and so their indices; the other chooses
    // between the presorted order and a sort on demand.
    auto pathsInOrder = [](bool lowerFirst, bool presorted) {
        Database db;
        const uint32_t root = querytest::addMountedRoot(db);
        uint32_t lower = 0, upper = 0;
        if (lowerFirst) {
            lower = addDir(db, root, "b");
            upper = addDir(db, root, "B");
        } else {
            upper = addDir(db, root, "B");
            lower = addDir(db, root, "b");
        }
        const uint32_t lowerSub = addDir(db, lower, "sub");
        const uint32_t upperSub = addDir(db, upper, "SUB");
        for (uint32_t folder : {lower, upper, lowerSub, upperSub}) {
            // "z" is added before "a" so that creation order never equals the expected order.
            addRec(db, folder, "z");
            addRec(db, folder, "a");
        }
        std::vector<uint32_t> order;
        if (presorted) {
            // The search index is built first and the path order after it; only then is the order
            // read from the index.
            EXPECT_TRUE(db.tryEnsureSearchIndex(true));
            db.ensurePathOrder();
            order = db.nameIndex.pathOrder;
        } else {
            order = *sortFileIds(&db, allIds(db), SortByPath, false);
        }
        std::vector<std::string> paths;
        for (uint32_t id : order)
            paths.push_back(db.recordPath(id));
        return paths;
    };
    // Everything below "/B" comes before anything below "/b": the twins are not interleaved, even
    // though their subfolders also differ only in case.
    const std::vector<std::string> expected = {"/B/a", "/B/z", "/B/SUB/a", "/B/SUB/z",
                                               "/b/a", "/b/z", "/b/sub/a", "/b/sub/z"};
    for (bool presorted : {false, true}) {
        EXPECT_EQ(pathsInOrder(true, presorted), expected) << "presorted " << presorted;
        EXPECT_EQ(pathsInOrder(false, presorted), expected) << "presorted " << presorted;
    }
}
