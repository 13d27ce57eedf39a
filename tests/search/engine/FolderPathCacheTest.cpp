#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogueFixture.h"
#include "search/engine/FolderPathCache.h"
#include "search/engine/PathResolver.h"
#include "search/engine/RecordPaths.h"

using namespace enginetest;
using seek::Database;
using seek::FolderPathCache;

namespace {

// Every folder and record path of the cache equals the catalogue's own.
void expectSameAsCatalogue(const Database &db, FolderPathCache &cache)
{
    for (std::uint32_t f = 0; f < db.folders.size() + 2; ++f)
        EXPECT_EQ(std::string(cache.folderPath(f)), db.folderPath(f)) << "folder " << f;
    for (std::uint32_t id = 0; id < db.records.size() + 2; ++id)
        EXPECT_EQ(cache.recordPath(id), db.recordPath(id)) << "record " << id;
}

// Slots with and without mount points, drive-named and nameless roots,
// folders whose parent is on another slot or out of the table, a parent
// cycle and a chain deeper than the catalogue's walk.
void fillAwkwardCatalogue(Database &db)
{
    db.volumes.push_back({'C', 1, 0, 0, 1, "/"});
    db.volumes.push_back({'D', 2, 0, 0, 1, "/media/usb"});
    const std::uint32_t c = addRoot(db, 'C');
    const std::uint32_t home = addFolder(db, c, "home", 100);
    const std::uint32_t user = addFolder(db, home, "\xE7\x94\xA8\xE6\x88\xB7", 101); // 用户
    addFile(db, user, "a.txt");
    addFile(db, user, "user", 101, 0, 0, true); // a directory record found by its number
    const std::uint32_t d = addRoot(db, 'D');
    addFile(db, addFolder(db, d, "music"), "song.mp3");
    // A slot without mount point whose root carries the drive name.
    seek::FolderEntry e;
    e.letter = 'E';
    const std::uint32_t eRoot = db.addFolder(e, "E:", 2);
    db.folders[eRoot].parent = eRoot;
    addFile(db, addFolder(db, eRoot, "docs"), "b.pdf");
    // A folder of slot F hung under a folder of C.
    seek::FolderEntry foreign;
    foreign.letter = 'F';
    foreign.parent = home;
    const std::uint32_t f = db.addFolder(foreign, "elsewhere", 9);
    addFile(db, f, "x");
    // Parent out of the table, and an empty-named folder inside a path.
    seek::FolderEntry lost;
    lost.letter = 'C';
    lost.parent = 100000;
    addFile(db, db.addFolder(lost, "lost", 4), "y");
    addFile(db, addFolder(db, home, ""), "z");
    // A parent cycle.
    seek::FolderEntry loop;
    loop.letter = 'C';
    const std::uint32_t x = db.addFolder(loop, "x", 1);
    const std::uint32_t y = db.addFolder(loop, "y", 1);
    db.folders[x].parent = y;
    db.folders[y].parent = x;
    addFile(db, y, "in-loop");
    // 600 levels: the catalogue keeps the innermost 512 names.
    std::uint32_t deep = c;
    for (int level = 0; level < 600; ++level)
        deep = addFolder(db, deep, "d" + std::to_string(level % 10));
    addFile(db, deep, "bottom");
    db.ensureFrnMaps();
}

} // namespace

TEST(FolderPathCache, GivesTheCataloguesPathsForEveryShape)
{
    Database db;
    fillAwkwardCatalogue(db);
    FolderPathCache fresh(&db);
    expectSameAsCatalogue(db, fresh);

    // Records first (their folders resolved on the way), then the folders.
    FolderPathCache recordsFirst(&db);
    for (std::uint32_t id = 0; id < db.records.size(); ++id)
        EXPECT_EQ(recordsFirst.recordPath(id), db.recordPath(id));
    expectSameAsCatalogue(db, recordsFirst);

    EXPECT_EQ(std::string(fresh.folderPath(1)), "/home");
    EXPECT_TRUE(FolderPathCache(nullptr).folderPath(0).empty());
}

TEST(FolderPathCache, ViewsStayValidAndNewFoldersAreAnswered)
{
    Database db;
    db.volumes.push_back({'C', 1, 0, 0, 1, "/"});
    const std::uint32_t root = addRoot(db, 'C');
    const std::uint32_t a = addFolder(db, root, "a");
    FolderPathCache cache(&db);
    const std::string_view first = cache.folderPath(a);
    std::uint32_t parent = a;
    for (int k = 0; k < 5000; ++k) // many blocks of the arena
        parent = addFolder(db, k % 50 == 0 ? a : parent, "folder_" + std::to_string(k));
    for (std::uint32_t f = 0; f < db.folders.size(); ++f)
        ASSERT_EQ(std::string(cache.folderPath(f)), db.folderPath(f));
    EXPECT_EQ(std::string(first), "/a");

    // With several lanes the table is sized once; later folders are still right.
    FolderPathCache laned(&db);
    laned.reserveLanes(3);
    const std::uint32_t later = addFolder(db, a, "later");
    EXPECT_EQ(std::string(laned.folderPath(later, 2)), "/a/later");
    EXPECT_EQ(std::string(laned.folderPath(later, 1)), "/a/later");
}

TEST(FolderPathCache, RecordPathTextsKeepTheOrderOnAnyNumberOfThreads)
{
    Database db;
    db.volumes.push_back({'C', 1, 0, 0, 1, "/data"});
    std::mt19937 rng(7);
    addRoot(db, 'C');
    for (int k = 0; k < 3000; ++k)
        addFolder(db, rng() % db.folders.size(), "f" + std::to_string(k));
    for (int k = 0; k < 40000; ++k)
        addFile(db, rng() % db.folders.size(), "r" + std::to_string(k) + (k % 7 ? ".txt" : "\xE6\x96\x87"));
    db.ensureFrnMaps();

    std::vector<std::uint32_t> ids;
    for (int k = 0; k < 30000; ++k)
        ids.push_back(rng() % (db.records.size() + 10)); // duplicates and ids past the table
    for (std::size_t threads : {std::size_t(1), std::size_t(4), std::size_t(0)}) {
        FolderPathCache cache(&db);
        const QVector<QString> texts = seek::recordPathTexts(cache, ids.data(), ids.size(), threads);
        ASSERT_EQ(std::size_t(texts.size()), ids.size());
        for (std::size_t k = 0; k < ids.size(); ++k)
            ASSERT_EQ(texts[int(k)], QString::fromStdString(db.recordPath(ids[k]))) << k << " threads " << threads;
    }
    FolderPathCache cache(&db);
    EXPECT_TRUE(seek::recordPathTexts(cache, ids.data(), 0).isEmpty());
}

TEST(FolderPathCache, ResolverPathsMatchTheCatalogue)
{
    Database db;
    fillAwkwardCatalogue(db);
    seek::PathResolver resolver(&db);
    for (std::uint32_t f = 0; f < db.folders.size(); ++f)
        EXPECT_EQ(std::string(resolver.parentPath(f)), db.folderPath(f));
}
