/*
 * Runs IndexService against fake volumes and a temporary install folder, and checks its status
 * texts, the ready signal, the catalogue and the saved files. A FakeScript holds what the volumes
 * contain and how often they were read; it outlives the services, so two services in a row act as
 * two runs of the program. ensureIndex loads or builds the index on the service's thread before it
 * returns, while re-reading volumes, retrying saves and making the record map come later, which is
 * why many tests wait. Monitors run from startBackgroundMonitor until stopMonitors.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "FakeIndexVolumes.h"
#include "search/engine/Database.h"
#include "search/engine/IndexService.h"
#include "tests/support/TempInstallDir.h"
#include "tests/support/WaitFor.h"

using indexservicetest::FakeIndexVolumes;
using indexservicetest::FakeScript;
using indexservicetest::FakeVolume;

namespace {

// Takes the first argument of each recorded signal, in the order they were sent, so a whole run of
// status texts can be compared at once.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// Takes catalogueMutex itself, so a caller must not hold it. Equal names on two volumes count
// once, and tombstones are left out.
std::set<std::string> namesOf(seek::Database &db)
{
    std::lock_guard<std::mutex> lock(db.catalogueMutex);
    std::set<std::string> out;
    for (const seek::FileRecord &r : db.records)
        if (!r.isTombstone()) {
            const auto n = db.recordName(r);
            out.insert(std::string(n.first, n.second));
        }
    return out;
}

class IndexServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(install.isValid());
        script = std::make_shared<FakeScript>();
        script->volumes['C'] = FakeVolume{"/", true, {"alpha.txt", "beta.txt"}};
        script->volumes['D'] = FakeVolume{"/data", true, {"gamma.pdf"}};
    }

    // Each service gets a new FakeIndexVolumes on the same script, so read counts go on across
    // services. A null db is allowed and stands for a missing catalogue.
    std::unique_ptr<IndexService> makeService(seek::Database *db)
    {
        return std::make_unique<IndexService>(db, std::make_unique<FakeIndexVolumes>(script));
    }

    // Builds and saves an index of the current script, as a first start would.
    void buildOnce()
    {
        // Database and service end with this function; only the files in the install folder remain
        // for the next start.
        seek::Database db;
        auto service = makeService(&db);
        QSignalSpy ready(service.get(), &IndexService::indexReady);
        service->ensureIndex();
        ASSERT_EQ(ready.count(), 1);
        ASSERT_TRUE(ready.at(0).at(0).toBool());
    }

    // A start from the saved index after C changed and its journal was lost,
    // as happens to every journal in a new process; the start reported ready.
    std::unique_ptr<IndexService> startAfterCChanged(seek::Database *db)
    {
        // The build has to come first: the file on disk then still lists beta.txt, while the
        // volume already has delta.txt in its place.
        buildOnce();
        script->volumes['C'].rebuildAfterLoad = true;
        script->volumes['C'].files = {"alpha.txt", "delta.txt"};
        auto service = makeService(db);
        QSignalSpy ready(service.get(), &IndexService::indexReady);
        service->ensureIndex();
        EXPECT_EQ(ready.count(), 1);
        EXPECT_TRUE(!ready.isEmpty() && ready.at(0).at(0).toBool());
        return service;
    }

    testsupport::TempInstallDir install;
    std::shared_ptr<FakeScript> script;
};

// The text for a shortage that only slows sorting, kept here to show that an incomplete index gets
// a different one.
const QString LowMemoryText =
    QStringLiteral("内存不足模式：搜索仍可用，但排序可能较慢。请关闭其他程序后重启以恢复完整性能。");

} // namespace

// The last text counts the two volume roots and the three files. The list is compared whole, so an
// additional or reordered text fails too.
TEST_F(IndexServiceTest, FirstBuildReportsEveryStepInOrder)
{
    seek::Database db;
    auto service = makeService(&db);
    QSignalSpy status(service.get(), &IndexService::statusChanged);
    QSignalSpy ready(service.get(), &IndexService::indexReady);

    service->ensureIndex();

    EXPECT_EQ(texts(status), (QStringList{
                                 "正在创建索引…",
                                 "准备索引 2 个磁盘…",
                                 "正在索引 /，已索引 0 个文件",
                                 "正在索引 /data，已索引 0 个文件",
                                 "正在保存索引…",
                                 "正在建立搜索索引…",
                                 "索引就绪：2 个文件夹，3 个文件",
                             }));
    ASSERT_EQ(ready.count(), 1);
    EXPECT_TRUE(ready.at(0).at(0).toBool());
    EXPECT_EQ(ready.at(0).at(1).toString(), QString());
    EXPECT_TRUE(QFile::exists(install.filePath("data/searchIndex.db")));
    EXPECT_EQ(db.epoch.load(), db.savedEpoch.load());
    EXPECT_TRUE(db.searchIndexUsable());

    // Once ready, a further request only repeats the ready texts.
    status.clear();
    service->ensureIndex();
    EXPECT_EQ(texts(status), (QStringList{"正在建立搜索索引…", "索引就绪：2 个文件夹，3 个文件"}));
    ASSERT_EQ(ready.count(), 2);
    EXPECT_TRUE(ready.at(1).at(0).toBool());
    EXPECT_EQ(script->calls('C'), 1);
}

// Three kinds of volume meet here: C is followed through its journal without being read, D is gone
// and loses its files, and E, which the saved index does not know, is read in full although it has
// no journal.
TEST_F(IndexServiceTest, LoadCatchesUpAndHandlesVolumesThatCameAndWent)
{
    buildOnce();
    // Since the last run /data was unplugged and /media/usb plugged in.
    script->volumes.erase('D');
    script->volumes['E'] = FakeVolume{"/media/usb", false, {"photo.jpg"}};

    seek::Database db;
    auto service = makeService(&db);
    QSignalSpy status(service.get(), &IndexService::statusChanged);
    QSignalSpy ready(service.get(), &IndexService::indexReady);
    service->ensureIndex();

    const QStringList got = texts(status);
    ASSERT_GE(got.size(), 6);
    EXPECT_EQ(got.at(0), "正在加载索引…");
    EXPECT_EQ(got.at(1), "正在更新 / …");
    EXPECT_EQ(got.at(2), "正在更新 /data …");
    EXPECT_EQ(got.at(3), "更新完成：共 3 个文件");
    EXPECT_EQ(got.at(4), "正在保存索引更新…");
    EXPECT_EQ(got.at(5), "正在建立搜索索引…");
    ASSERT_EQ(ready.count(), 1);
    EXPECT_TRUE(ready.at(0).at(0).toBool());
    EXPECT_EQ(namesOf(db), (std::set<std::string>{"alpha.txt", "beta.txt", "photo.jpg"}));
    EXPECT_EQ(db.mountPoint('E'), "/media/usb");
    EXPECT_EQ(script->calls('C'), 1) << "an unchanged journal volume is not read again";
    EXPECT_EQ(db.epoch.load(), db.savedEpoch.load()) << "the update was saved";
}

// Until qWaitFor runs the event loop the catalogue is still the loaded one, with beta.txt and
// without delta.txt, although ready was already sent.
TEST_F(IndexServiceTest, JournalThatCannotBeFollowedRebuildsTheVolumeAfterLoad)
{
    seek::Database db;
    auto service = startAfterCChanged(&db);
    // The loaded index answers at once; the volume is read again afterwards.
    EXPECT_EQ(namesOf(db), (std::set<std::string>{"alpha.txt", "beta.txt", "gamma.pdf"}));
    EXPECT_EQ(script->indexCalls['C'], 1) << "only the first build read it so far";
    EXPECT_TRUE(QTest::qWaitFor([&] { return namesOf(db).count("delta.txt") == 1; }, 5000));
    // The second read replaces the records of C instead of adding to them, so beta.txt has to be
    // gone as well.
    EXPECT_EQ(namesOf(db), (std::set<std::string>{"alpha.txt", "delta.txt", "gamma.pdf"}));
    EXPECT_EQ(script->indexCalls['D'], 1) << "a volume whose journal could be followed is not read again";
    service->stopMonitors();
}

// The journal position in the loaded file is of no use for C, so its monitor may start only after
// the volume was read again and a new one is known. D can be followed and is watched at once.
TEST_F(IndexServiceTest, MonitorOfAVolumeReadAgainStartsOnceItsJournalIsKnown)
{
    seek::Database db;
    auto service = startAfterCChanged(&db);
    service->startBackgroundMonitor(); // as the program does once the index is ready
    auto starts = [&](std::uint8_t letter) {
        std::lock_guard<std::mutex> lock(script->mutex);
        return script->monitorStarts[letter];
    };
    EXPECT_EQ(starts('C'), 0) << "no monitor on the journal of an earlier run";
    EXPECT_EQ(starts('D'), 1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return starts('C') > 0; }, 5000));
    EXPECT_EQ(namesOf(db), (std::set<std::string>{"alpha.txt", "delta.txt", "gamma.pdf"}))
        << "C was read again before its monitor started";
    QTest::qWait(100); // the refresh queued by the start runs as well
    EXPECT_EQ(starts('C'), 1) << "one monitor for C";
    EXPECT_EQ(service->monitorCount(), 2);
    service->stopMonitors();
}

TEST_F(IndexServiceTest, UnreadableIndexFileIsRebuilt)
{
    QList<QByteArray> broken = {QByteArray("EZDB"), QByteArray("not an index at all"), QByteArray(4096, '\xff')};
    // A good file with one flipped bit in its record count (3 read as 1).
    buildOnce();
    QByteArray flipped = install.readFile("data/searchIndex.db");
    // The payload starts at 28 and its bytes 4 to 7 are the big-endian record count, so offset 35
    // is the lowest byte. Going from 3 to 1 clears a single bit and leaves a count that looks
    // plausible, yet the file must be refused.
    ASSERT_EQ(flipped.at(28 + 7), 3);
    flipped[28 + 7] = 1;
    broken << flipped;
    // A well-formed file of self-parented folders without a root: no files.
    {
        seek::Database crafted;
        crafted.volumes.push_back({'C', 1, 77, 1, 1, "/"});
        for (int i = 0; i < 3; ++i) {
            seek::FolderEntry f;
            f.frn = 100 + i;
            f.letter = 'C';
            crafted.addFolder(f, "dir", 3);
            // Set after addFolder so that folder i is its own parent. save itself writes this
            // file, so its header and checksum are in order and it must be turned down for its
            // content.
            crafted.folders.back().parent = std::uint32_t(i);
        }
        ASSERT_TRUE(crafted.save(install.filePath("crafted.db"), false));
        broken << install.readFile("crafted.db");
    }
    for (const QByteArray &bytes : broken) {
        SCOPED_TRACE(bytes.toStdString());
        ASSERT_TRUE(install.writeFile("data/searchIndex.db", bytes));
        seek::Database db;
        auto service = makeService(&db);
        QSignalSpy status(service.get(), &IndexService::statusChanged);
        QSignalSpy ready(service.get(), &IndexService::indexReady);
        service->ensureIndex();

        const QStringList got = texts(status);
        ASSERT_GE(got.size(), 3);
        EXPECT_EQ(got.at(0), "正在加载索引…");
        EXPECT_EQ(got.at(1), "索引需重建，正在重新创建…");
        EXPECT_EQ(got.at(2), "正在创建索引…");
        ASSERT_EQ(ready.count(), 1);
        EXPECT_TRUE(ready.at(0).at(0).toBool()) << ready.at(0).at(1).toString().toStdString();
        EXPECT_EQ(namesOf(db).size(), 3u);

        seek::Database reread;
        // load leaves the locking to its caller; it would hang here if it took this mutex itself.
        std::lock_guard<std::mutex> lock(reread.catalogueMutex);
        EXPECT_TRUE(reread.load(install.filePath("data/searchIndex.db"))) << "a good file replaced the broken one";
    }
}

TEST_F(IndexServiceTest, FailuresAreReportedWithTheirTexts)
{
    struct Case
    {
        const char *what;
        bool catalogue;
        std::map<std::uint8_t, FakeVolume> volumes;
        QString error;
    };
    const std::vector<Case> cases = {
        {"no catalogue", false, {{'C', FakeVolume{"/", true, {"a"}}}}, "数据库不可用。"},
        {"no volume", true, {}, "未找到可索引的磁盘。"},
        {"nothing readable",
         true,
         {{'C', FakeVolume{"/", true, {"a"}, true}}},
         "索引建立失败：没有读到任何文件。以 root 身份运行可读取所有文件夹，并且跟踪文件变化不受监视数量的限制。"},
        {"empty volumes",
         true,
         {{'C', FakeVolume{"/", false, {}}}},
         "索引建立失败：没有读到任何文件。以 root 身份运行可读取所有文件夹，并且跟踪文件变化不受监视数量的限制。"},
        {"exception before any record",
         true,
         {{'C', FakeVolume{"/", true, {"a"}, false, false, false, "设备未就绪"}}},
         "索引失败：设备未就绪"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the index saved by the second attempt of the previous case would be loaded
        // and the failure never reached.
        QFile::remove(install.filePath("data/searchIndex.db"));
        script->volumes = c.volumes;
        seek::Database db;
        auto service = makeService(c.catalogue ? &db : nullptr);
        QSignalSpy ready(service.get(), &IndexService::indexReady);
        service->ensureIndex();
        ASSERT_EQ(ready.count(), 1);
        EXPECT_FALSE(ready.at(0).at(0).toBool());
        EXPECT_EQ(ready.at(0).at(1).toString(), c.error);
        EXPECT_FALSE(service->isReady());

        // A failed attempt is run again in full by the next request.
        script->volumes = {{'C', FakeVolume{"/", true, {"a"}}}};
        service->ensureIndex();
        ASSERT_EQ(ready.count(), 2);
        // With a readable volume the second attempt succeeds, except where there is still no
        // catalogue.
        EXPECT_EQ(ready.at(1).at(0).toBool(), c.catalogue);
    }
}

TEST_F(IndexServiceTest, OutOfMemoryKeepsThePartialIndexAndSaysItIsIncomplete)
{
    // Volumes are read in the order of their letters, so C is complete, D is cut off after
    // gamma.pdf and F is never reached.
    script->volumes['D'].outOfMemory = true;
    script->volumes['D'].files = {"gamma.pdf", "never.read"};
    script->volumes['F'] = FakeVolume{"/srv", true, {"unreached.txt"}};

    seek::Database db;
    auto service = makeService(&db);
    QSignalSpy status(service.get(), &IndexService::statusChanged);
    QSignalSpy ready(service.get(), &IndexService::indexReady);
    service->ensureIndex();

    EXPECT_TRUE(texts(status).contains("索引时内存不足，将继续使用部分索引。"));
    ASSERT_EQ(ready.count(), 1);
    // A partial index can still be searched, so ready says true, and the gap is told by the text
    // and by pendingLetters.
    EXPECT_TRUE(ready.at(0).at(0).toBool());
    const QString warning = ready.at(0).at(1).toString();
    EXPECT_FALSE(warning.isEmpty());
    EXPECT_NE(warning, LowMemoryText) << "an incomplete index is not reported as merely slow";
    EXPECT_TRUE(warning.contains("不完整"));
    EXPECT_EQ(namesOf(db), (std::set<std::string>{"alpha.txt", "beta.txt", "gamma.pdf"}));
    EXPECT_EQ(service->pendingLetters(), "DF") << "the cut volume and the unreached one are read again later";

    // Memory is back: the refresh that follows the start of the monitors completes the index.
    script->volumes['D'].outOfMemory = false;
    QSignalSpy epochs(service.get(), &IndexService::catalogEpochChanged);
    service->startBackgroundMonitor();
    // One epoch signal is waited for, and by then both D and F must have been read.
    ASSERT_TRUE(epochs.wait(10000));
    EXPECT_EQ(namesOf(db),
              (std::set<std::string>{"alpha.txt", "beta.txt", "gamma.pdf", "never.read", "unreached.txt"}));
    EXPECT_EQ(service->pendingLetters(), "");
    service->stopMonitors();
}

TEST_F(IndexServiceTest, FailedSaveIsRetriedUntilItSucceeds)
{
    // A non-empty folder where the file must go: it cannot be read, and
    // nothing can be renamed over it.
    ASSERT_TRUE(QDir().mkpath(install.filePath("data/searchIndex.db/blocker")));
    seek::Database db;
    auto service = makeService(&db);
    service->setSaveRetryIntervalMs(50);
    QSignalSpy ready(service.get(), &IndexService::indexReady);
    // Static because a message handler is a plain function pointer, so the lambda that fills the
    // list cannot capture it.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtWarningMsg && message.startsWith(QLatin1String("saving the index")))
                warnings.append(message);
        });
    service->ensureIndex();
    // Put back before the first ASSERT that follows, which could otherwise leave the test with the
    // handler still installed.
    qInstallMessageHandler(previous);
    // A real failure is a warning that says why.
    ASSERT_FALSE(warnings.isEmpty());
    // An empty reason would show up as "()", so that is ruled out too.
    EXPECT_TRUE(warnings.first().contains(QLatin1String("failed ("))
                && !warnings.first().contains(QLatin1String("()")))
        << qPrintable(warnings.first());
    ASSERT_EQ(ready.count(), 1);
    // Searching works from memory, so the service is ready although the file could not be written;
    // the text reports the failed save.
    EXPECT_TRUE(ready.at(0).at(0).toBool());
    EXPECT_EQ(ready.at(0).at(1).toString(), "索引未能保存到磁盘，将稍后重试；搜索不受影响。")
        << "a disk that refuses the file is not a lack of memory";
    EXPECT_NE(db.epoch.load(), db.savedEpoch.load());

    // The obstacle goes away; a retry saves without any other event.
    ASSERT_TRUE(QDir(install.filePath("data/searchIndex.db")).removeRecursively());
    // qWaitFor runs the event loop of this thread, where the service lives, so the retry set to 50
    // ms above can fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return db.epoch.load() == db.savedEpoch.load(); }, 10000));
    EXPECT_TRUE(QFileInfo(install.filePath("data/searchIndex.db")).isFile());
}

TEST_F(IndexServiceTest, SecondRequestWhileBuildingIsDroppedAndStopEndsTheBuildSilently)
{
    seek::Database db;
    auto service = makeService(&db);
    // The fake holds the build inside D until it is stopped, which gives the test a moment in
    // which a build is surely running.
    script->blockLetter = 'D';
    QSignalSpy ready(service.get(), &IndexService::indexReady);
    QThread thread;
    // ensureIndex works on the thread that runs it, so the service moves to one of its own;
    // otherwise the blocked build would block the test as well.
    service->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(service.get(), "ensureIndex", Qt::QueuedConnection);
    ASSERT_TRUE(script->waitBlocked());

    service->ensureIndex(); // from another thread while the first one runs
    EXPECT_EQ(ready.count(), 0);

    service->stopMonitors();
    // Anything the build emits is posted before this marker runs on the index thread.
    QMetaObject::invokeMethod(
        service.get(), [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 0) << "a stopped build never reports ready";
    EXPECT_FALSE(service->isReady());
    EXPECT_EQ(script->calls('C'), 1);

    // An object can be pushed to another thread only from the one it lives in, so the move back is
    // run there, and before quit ends that thread's event loop.
    QMetaObject::invokeMethod(
        service.get(), [&] { service->moveToThread(qApp->thread()); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

TEST_F(IndexServiceTest, MonitorsFollowPausesAndRebuildRequestsOnce)
{
    // E has no journal and so gets no monitor, which keeps the count below at 2 with three
    // volumes.
    script->volumes['E'] = FakeVolume{"/media/usb", false, {"walked.txt"}};
    seek::Database db;
    auto service = makeService(&db);
    QSignalSpy ready(service.get(), &IndexService::indexReady);
    service->ensureIndex();
    ASSERT_EQ(ready.count(), 1);

    service->pauseMonitors(); // a search is running when the monitors start
    service->startBackgroundMonitor();
    EXPECT_EQ(service->monitorCount(), 2) << "one per journal volume";
    EXPECT_TRUE(script->paused['C']->load());
    // The number of open pauses goes from 1 to 2, then to 1 and 0, and stays at 0 for the extra
    // resume, so the second resume is the one that releases the monitors.
    service->pauseMonitors();
    service->resumeMonitors();
    EXPECT_TRUE(script->paused['C']->load()) << "pauses nest";
    service->resumeMonitors();
    service->resumeMonitors(); // an extra resume never goes below zero
    EXPECT_FALSE(script->paused['C']->load());
    EXPECT_FALSE(script->paused['D']->load());

    // The journal of D is lost; its monitor says so on two polls in a row.
    script->volumes['D'].files = {"gamma.pdf", "epsilon.doc"};
    seek::IndexVolumes::PollCallback poll;
    {
        std::lock_guard<std::mutex> lock(script->mutex);
        // Copied out of the fake so that the test can play the monitor's part, even after the
        // monitors are gone.
        poll = script->polls['D'];
    }
    ASSERT_TRUE(poll);
    QSignalSpy epochs(service.get(), &IndexService::catalogEpochChanged);
    const int before = script->calls('D');
    // Both reports arrive before this thread's event loop runs again, so the first rebuild is
    // still outstanding when the second comes and must not be doubled.
    poll(seek::MonitorPoll{true, 3, false});
    poll(seek::MonitorPoll{true, 3, false});
    ASSERT_TRUE(epochs.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(script->calls('D'), before + 1) << "two reports, one rebuild";
    EXPECT_TRUE(namesOf(db).count("epsilon.doc"));
    EXPECT_EQ(service->monitorCount(), 2) << "monitors come back after the rebuild";

    // Stopped: the monitors are gone and a late poll does nothing.
    service->stopMonitors();
    EXPECT_EQ(service->monitorCount(), 0);
    poll(seek::MonitorPoll{true, 3, true});
    QCoreApplication::processEvents();
    EXPECT_EQ(script->calls('D'), before + 1);
}

TEST_F(IndexServiceTest, WalkVolumeRewalkedWhenItsNotificationFires)
{
    script->volumes = {{'E', FakeVolume{"/media/usb", false, {"walked.txt"}}}};
    seek::Database db;
    auto service = makeService(&db);
    service->setRefreshIntervalMs(20);
    QSignalSpy ready(service.get(), &IndexService::indexReady);
    service->ensureIndex();
    ASSERT_EQ(ready.count(), 1);

    QSignalSpy epochs(service.get(), &IndexService::catalogEpochChanged);
    service->startBackgroundMonitor();
    EXPECT_EQ(service->monitorCount(), 0) << "no journal, no monitor";
    // The entry appears once the service has armed the notification for E; the flag has to exist
    // before it can be raised below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script->notified.count('E') == 1; }, 10000));
    const int walks = script->calls('E');

    {
        std::lock_guard<std::mutex> lock(script->mutex);
        script->volumes['E'].files = {"walked.txt", "new.txt"};
    }
    script->notified['E']->store(true);
    ASSERT_TRUE(epochs.wait(10000));
    // The refresh interval is 20 ms, but a tick without a notification must not walk the volume,
    // so the count grows by exactly one.
    EXPECT_EQ(script->calls('E'), walks + 1);
    EXPECT_TRUE(namesOf(db).count("new.txt"));
    EXPECT_FALSE(script->notified['E']->load()) << "re-armed";
    service->stopMonitors();
}

// The first start saves the name order beside the index once it is sorted;
// the next start takes it instead of sorting, and one whose order file was
// damaged sorts and answers the same.
TEST_F(IndexServiceTest, TheNextStartTakesTheNameOrderSavedBesideTheIndex)
{
    buildOnce();
    const QString orderPath = install.filePath("data/searchIndex.db.order");
    ASSERT_TRUE(QFile::exists(orderPath));
    QFile order(orderPath);
    ASSERT_TRUE(order.open(QIODevice::ReadOnly));
    const QByteArray good = order.readAll();
    order.close();

    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool sorts;
    };
    // The damaged file lacks only its last byte. Both cases write bytes kept in memory, so what
    // the first start leaves on disk does not matter to the second.
    for (const Case &c :
         {Case{"saved order", good, false}, Case{"damaged order", good.left(good.size() - 1), true}}) {
        SCOPED_TRACE(c.name);
        QFile file(orderPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        seek::Database db;
        auto service = makeService(&db);
        QSignalSpy ready(service.get(), &IndexService::indexReady);
        service->ensureIndex();
        ASSERT_EQ(ready.count(), 1);
        EXPECT_TRUE(ready.at(0).at(0).toBool());
        EXPECT_TRUE(db.searchIndexUsable());
        // Sorting needs scratch memory and taking the saved order does not, so a value other than
        // 0 shows that a sort took place.
        EXPECT_EQ(db.lastRebuildScratchBytes != 0, c.sorts);
        EXPECT_EQ(namesOf(db), (std::set<std::string>{"alpha.txt", "beta.txt", "gamma.pdf"}));
        // Taken only after namesOf, which locks the same mutex itself.
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        EXPECT_TRUE(db.indexOnDisk.orderCurrent) << "the order file is current again";
    }
}

// A start from the saved index is ready before the map from file numbers to
// records is made (searches do not need it); the map is made afterwards on
// the service's thread and finds every record.
TEST_F(IndexServiceTest, AStartFromTheSavedIndexMakesTheRecordMapAfterTheReadySignal)
{
    buildOnce();
    seek::Database db;
    auto service = makeService(&db);
    // The start values are the opposite of what is expected, so a handler that never ran would
    // fail the checks.
    bool recordMapAtReady = true;
    bool folderFoundAtReady = false;
    bool usableAtReady = false;
    QObject::connect(service.get(), &IndexService::indexReady, [&](bool ok, const QString &) {
        ASSERT_TRUE(ok);
        // The handler runs inside ensureIndex, at the moment of the signal, and can take the mutex
        // only because the service does not hold it while emitting.
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        recordMapAtReady = db.frnMapsBuilt != 0;
        // Folders can already be looked up by number at this point; just the map of records is put
        // off.
        folderFoundAtReady = db.findFolderByFrn('C', 5, nullptr);
        usableAtReady = db.searchIndexUsable();
    });
    service->ensureIndex();
    EXPECT_FALSE(recordMapAtReady);
    EXPECT_TRUE(folderFoundAtReady);
    EXPECT_TRUE(usableAtReady);
    EXPECT_EQ(namesOf(db), (std::set<std::string>{"alpha.txt", "beta.txt", "gamma.pdf"}));

    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        return db.frnMapsBuilt != 0;
    }));
    std::lock_guard<std::mutex> lock(db.catalogueMutex);
    for (std::uint32_t id = 0; id < db.records.size(); ++id) {
        const seek::FileRecord &r = db.records[id];
        std::uint32_t found = 0;
        EXPECT_TRUE(db.findRecordByFrn(r.letter, r.frn, &found)) << id;
        // The same id must come back, so a map that mixed up two volumes or two records would be
        // noticed.
        EXPECT_EQ(found, id);
    }
}
