/*
 * Checks where the index file is kept for privileged runs, and how a volume whose stored journal
 * state no longer fits is read again. The second test indexes a tree, makes the stored state
 * stale, and lets VolumeRevalidator read the tree in the background while the catalogue stays
 * readable. It then compares the result with the files on disk and confirms that changes can be
 * followed again.
 */
#include "search/engine/Database.h"
#include "search/engine/IndexFileLocation.h"
#include "search/engine/Indexer.h"
#include "search/engine/VolumeRevalidator.h"

#include "platform/volumes/volumehandle.h"
#include "tests/platform/VolumeTreeFixture.h"

#include "FakeVolume.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(IndexFileLocation, PrivilegedRunsKeepAFileOfTheirOwn)
{
    // A privileged run gets ".uid" and the user id before the extension, or at the end if there is
    // none. An unprivileged run keeps the shared path whatever its id, and an empty path stays
    // empty.
    const struct
    {
        const char *shared;
        bool privileged;
        unsigned uid;
        const char *expected;
    } cases[] = {
        {"/opt/norvo/data/searchIndex.db", false, 1000, "/opt/norvo/data/searchIndex.db"},
        {"/opt/norvo/data/searchIndex.db", true, 0, "/opt/norvo/data/searchIndex.uid0.db"},
        {"/opt/norvo/data/searchIndex.db", true, 1000, "/opt/norvo/data/searchIndex.uid1000.db"},
        {"/opt/norvo/data/index", true, 0, "/opt/norvo/data/index.uid0"},
        {"", true, 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(seek::indexFilePathForUser(QString::fromLatin1(c.shared), c.privileged, c.uid),
                  QString::fromLatin1(c.expected))
                << c.shared;
}

TEST(VolumeRevalidator, AStaleVolumeIsReadAgainInTheBackground)
{
    platform::setDefaultJournalMode(platform::JournalMode::Inotify);
    volumetest::TreeFixture tree;
    tree.populate();
    constexpr std::uint8_t Slot = 'V';
    seek::Database db;
    ASSERT_TRUE(seek::Indexer(&db).indexTree(Slot, tree.root().toStdString(), {}, {}));

    // As after loading the index file in a new process: the stored journal
    // id is not the running one, and the tree changed meanwhile.
    db.volumes[0].journalId ^= 0x5555;
    // This file is added after indexing, so the final list can be right only if the tree was
    // really read again.
    volumetest::writeBytes(tree.path("added while away.txt"), "new");
    bool rebuild = false;
    // With a journal id that does not fit, the changes cannot be applied and a rebuild is asked
    // for.
    EXPECT_FALSE(seek::Indexer(&db).applyUsnChanges("", &db.volumes[0], nullptr, &rebuild, {}));
    EXPECT_TRUE(rebuild);

    seek::VolumeRevalidator revalidator(&db);
    // Atomic because the callbacks can run on another thread than the waiting loop below.
    std::atomic<int> swaps{0}, finished{0};
    std::atomic<bool> replaced{false};
    ASSERT_TRUE(revalidator.start({Slot}, {tree.root().toStdString()}, {}, [&] { ++swaps; },
                                  [&](std::uint8_t letter, bool ok) {
                                      EXPECT_EQ(letter, Slot);
                                      // Stored before finished is raised, so whoever sees finished
                                      // at 1 also sees the final value here.
                                      replaced = ok;
                                      ++finished;
                                  }));
    // The loaded catalogue stays usable while the read runs.
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        EXPECT_FALSE(enginetest::livePaths(db, Slot).empty());
    }
    // The deadline turns a read that never reports back into a failure instead of a hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished.load() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(finished.load(), 1);
    EXPECT_TRUE(replaced.load());
    // One volume was given, so exactly one swap is expected.
    EXPECT_EQ(swaps.load(), 1);

    std::vector<std::string> expected;
    for (const QByteArray &p : volumetest::findPaths(tree.root()))
        expected.push_back(p.toStdString());
    EXPECT_EQ(enginetest::livePaths(db, Slot), expected);
    ASSERT_EQ(db.volumes.size(), 1u);
    // The call that failed above now succeeds, because the replaced volume carries the running
    // journal's id.
    EXPECT_TRUE(seek::Indexer(&db).applyUsnChanges("", &db.volumes[0], nullptr, &rebuild, {}));
    EXPECT_FALSE(rebuild);
    platform::setDefaultJournalMode(platform::JournalMode::Automatic);
}
