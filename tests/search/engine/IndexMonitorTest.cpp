/*
 * Drives IndexMonitor, which polls one volume's journal on its own thread, puts the changes into a
 * Database and autosaves them to the index file. The fixture indexes a scripted volume; its tests
 * then add journal events, pause or stop the monitor, block the index file or change the catalogue
 * during a save, and read the outcome from the poll callback and stats(). The last test watches a
 * real folder tree through inotify. Results come from another thread, so tests wait for them with
 * waitFor.
 */
#include "search/engine/IndexMonitor.h"
#include "search/engine/Database.h"
#include "search/engine/Indexer.h"

#include "platform/volumes/volumehandle.h"
#include "platform/volumes/volumetesthooks_p.h"
#include "tests/support/VolumeTreeFixture.h"

#include "FakeVolume.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform;

namespace {

constexpr std::uint8_t Slot = 'M';

// Waits generously for a condition polled every 10 ms.
bool waitFor(const std::function<bool()> &condition, int ms = 10000)
{
    // The condition is tried before the clock is looked at, so one that already holds succeeds
    // even with no time left. It runs on the calling thread and must lock shared state itself.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class MonitorOnScript : public ::testing::Test
{
protected:
    // The scope is in place before indexTree so that indexing reads the script. The tree is one
    // folder with number 10, which the tests' events name as parent. A failed ASSERT here keeps
    // the test body from running.
    void SetUp() override
    {
        script = std::make_shared<enginetest::FakeVolumeScript>();
        script->items = {{10, 5, "a", true, 0}};
        scope = std::make_unique<enginetest::FakeVolumeScope>(script);
        seek::Indexer indexer(&db);
        ASSERT_TRUE(indexer.indexTree(Slot, "/m", {}, {}));
        indexPath = dir.filePath(QStringLiteral("searchIndex.db")).toStdString();
    }

    std::unique_ptr<seek::IndexMonitor> monitor(std::uint32_t intervalMs, std::uint32_t autosaveSeconds)
    {
        auto m = std::make_unique<seek::IndexMonitor>(&db, "M:\\", indexPath, intervalMs, autosaveSeconds, false);
        return m;
    }

    // Monitors are locals of the tests and so end before these members, which their threads use
    // through pointers.
    seek::Database db;
    std::shared_ptr<enginetest::FakeVolumeScript> script;
    std::unique_ptr<enginetest::FakeVolumeScope> scope;
    QTemporaryDir dir;
    std::string indexPath;
    std::atomic<int> polls{0};
    std::atomic<int> changes{0};
    seek::IndexMonitor::PollCallback counter()
    {
        return [this](const seek::IndexMonitor::Stats &, std::uint32_t, bool changed) {
            ++polls;
            changes += changed;
        };
    }
};

} // namespace

// The first poll comes at once, the second only after 60 s. Ending the monitor must cut that wait
// short and must not add a last poll.
TEST_F(MonitorOnScript, StopsPromptlyWhileWaitingBetweenPolls)
{
    auto m = monitor(60000, 0);
    ASSERT_TRUE(m->start(counter()));
    EXPECT_TRUE(m->start(counter())); // a second start changes nothing
    ASSERT_TRUE(waitFor([&] { return polls.load() == 1; }));
    const auto before = std::chrono::steady_clock::now();
    m.reset();
    // Far below the 60 s interval: the wait ends on the stop request.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(polls.load(), 1);
}

// Paused before the start, so even the first poll has to wait. 300 ms would be time for about 15
// polls at 20 ms.
TEST_F(MonitorOnScript, PausedMonitorDoesNotPollAndResumesAtOnce)
{
    auto m = monitor(20, 0);
    m->setPaused(true);
    ASSERT_TRUE(m->start(counter()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(polls.load(), 0);
    EXPECT_EQ(script->reads, 0);
    m->setPaused(false);
    EXPECT_TRUE(waitFor([&] { return polls.load() >= 2; }));
    const seek::IndexMonitor::Stats stats = m->stats();
    EXPECT_EQ(stats.polls, stats.okPolls + stats.failedPolls);
}

// A monitor saves only for changes it took in itself: the change of the second case is still
// unsaved in db when the third starts, yet that monitor must write nothing.
TEST_F(MonitorOnScript, AutosavesOnlyPendingChanges)
{
    struct Case
    {
        const char *what;
        std::uint32_t autosaveSeconds;
        bool change;
        bool saved;
    };
    const Case cases[] = {
        {"changes, autosave on", 1, true, true},
        {"changes, autosave off", 0, true, false},
        {"nothing changed", 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(indexPath));
        polls = 0;
        // The next journal position goes into number and name, so a case that makes a change
        // creates a new file.
        if (c.change)
            script->add(100 + script->journal.nextUsn, JournalFileCreate, 10,
                        "file" + std::to_string(script->journal.nextUsn));
        auto m = monitor(50, c.autosaveSeconds);
        ASSERT_TRUE(m->start(counter()));
        if (c.saved) {
            EXPECT_TRUE(waitFor([&] { return m->stats().autosaves == 1; }));
            EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(indexPath)));
        } else {
            // Well past the autosave interval.
            ASSERT_TRUE(waitFor([&] { return polls.load() >= 30; }));
            // 30 polls 50 ms apart take about 1.5 s, against an autosave interval of 1 s.
            EXPECT_EQ(m->stats().autosaves, 0u);
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(indexPath)));
        }
    }
}

TEST_F(MonitorOnScript, FailedAutosaveIsRetriedSoon)
{
    // The index file cannot be written while a folder stands in its place.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(indexPath) + "/blocker"));
    script->add(100 + script->journal.nextUsn, JournalFileCreate, 10, "late file");
    auto m = monitor(20, 1);
    m->setSaveRetryMs(50);
    ASSERT_TRUE(m->start({}));
    // The first try comes after one autosave interval (1 s); a whole interval
    // between tries would allow no second one within 1.8 s.
    EXPECT_TRUE(waitFor([&] { return m->stats().failedSaves >= 3; }, 1800));
    EXPECT_EQ(m->stats().autosaves, 0u);

    // No further event is sent: the change that failed to save must still be pending and go out
    // with a retry.
    ASSERT_TRUE(QDir(QString::fromStdString(indexPath)).removeRecursively());
    EXPECT_TRUE(waitFor([&] { return m->stats().autosaves == 1; }));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(indexPath)).isFile());
}

// The hook adds a record at every piece, so a save that gives way to changes can never finish
// here. A later attempt must hold the catalogue to the end, as save's third argument allows.
TEST_F(MonitorOnScript, BusyCatalogueIsStillAutosaved)
{
    // Enough names that a save writes in several pieces, and a change while
    // every piece is written.
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        for (int i = 0; i < 30000; ++i) {
            seek::FileRecord r;
            r.frn = 1000 + std::uint64_t(i);
            r.letter = Slot;
            r.parent = 0;
            const std::string name = "file-number-" + std::to_string(i) + ".dat";
            db.addRecord(r, name.data(), name.size());
        }
    }
    std::uint64_t extra = 0;
    db.unlockedReadHook = [&] {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        seek::FileRecord r;
        r.frn = 100000 + extra++;
        r.letter = Slot;
        db.addRecord(r, "busy.txt", 8);
    };
    script->add(100 + script->journal.nextUsn, JournalFileCreate, 10, "late file");
    auto m = monitor(20, 1);
    m->setSaveRetryMs(50);
    ASSERT_TRUE(m->start({}));
    EXPECT_TRUE(waitFor([&] { return m->stats().autosaves == 1; }));
    // Ends the thread before the hook is cleared, because a save running on it may be calling the
    // hook.
    m->stop();
    EXPECT_GE(m->stats().failedSaves, 1u) << "the first save gave way to the changes";
    db.unlockedReadHook = nullptr;
    seek::Database saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(indexPath)));
    EXPECT_GE(saved.records.size(), 30000u);
}

TEST_F(MonitorOnScript, ReportsABrokenJournalAndAMissingVolume)
{
    // The database remembers the journal it was indexed from. Under another id events may have
    // been missed, so the monitor must ask for a rebuild instead of going on.
    script->journal.journalId = 0x77;
    auto m = monitor(20, 0);
    std::atomic<bool> rebuild{false};
    ASSERT_TRUE(
        m->start([&](const seek::IndexMonitor::Stats &s, std::uint32_t, bool) { rebuild = s.rebuildRequired; }));
    EXPECT_TRUE(waitFor([&] { return rebuild.load(); }));
    EXPECT_GT(m->stats().failedPolls, 0u);
    m.reset();

    // Nothing was indexed for Q: start still returns true, and the thread then ends by itself.
    seek::IndexMonitor orphan(&db, "Q:\\", indexPath, 20, 0, false);
    ASSERT_TRUE(orphan.start({}));
    EXPECT_TRUE(waitFor([&] { return !orphan.isRunning(); }));
}

TEST(MonitorOnRealTree, AChangeIsInTheCatalogueAfterOnePoll)
{
    // A setting for the whole process, so the test puts Automatic back at its end.
    setDefaultJournalMode(JournalMode::Inotify);
    volumetest::TreeFixture tree;
    volumetest::makeDir(tree.path("docs"));
    seek::Database db;
    seek::Indexer indexer(&db);
    ASSERT_TRUE(indexer.indexTree(Slot, tree.root().toStdString(), {}, {}));
    std::atomic<int> changedPolls{0};
    seek::IndexMonitor monitor(&db, tree.root().toStdString(), std::string(), 100, 0, false);
    ASSERT_TRUE(monitor.start(
        [&](const seek::IndexMonitor::Stats &, std::uint32_t, bool changed) { changedPolls += changed; }));
    auto has = [&](const std::string &path) {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        const std::vector<std::string> paths = enginetest::livePaths(db, Slot);
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    const std::string created = tree.path("docs/created.txt").toStdString();
    const std::string renamed = tree.path("renamed.txt").toStdString();
    volumetest::writeBytes(tree.path("docs/created.txt"), "c");
    EXPECT_TRUE(waitFor([&] { return has(created); }));
    ::rename(created.c_str(), renamed.c_str());
    // Each step is waited for before the next, or one poll could take in several and leave fewer
    // than 3 changed polls to count.
    EXPECT_TRUE(waitFor([&] { return has(renamed) && !has(created); }));
    ::unlink(renamed.c_str());
    EXPECT_TRUE(waitFor([&] { return !has(renamed); }));
    EXPECT_GE(changedPolls.load(), 3);
    setDefaultJournalMode(JournalMode::Automatic);
}
