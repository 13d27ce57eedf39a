/*
 * Exercises folder monitoring against a real temporary directory: reference counts, shared
 * watchers, loss and return of a root, and shutdown. Each test drives the service by its public
 * calls or by changing files on disk, then spins the event loop until the connected lambdas have
 * filled the recorder, m_roots or m_invalid. Waits count arrivals since the last clear, so a test
 * that expects a new listing first lets earlier ones settle and empties the recorder; otherwise an
 * old arrival would satisfy the wait at once.
 */
#include "desktop/monitor/CustomRootMonitorService.h"

#include "tests/desktop/DesktopFolderFixture.h"
#include "tests/support/StuckWatchers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class CustomRootMonitor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_root = m_tmp.path() + QStringLiteral("/Box");
        ASSERT_TRUE(QDir().mkpath(m_root));
        m_service = new CustomRootMonitorService;
        // m_listings is the context object, so the lambdas run in its thread, the test's own, even
        // if a signal is emitted from another one. The plain lists therefore need no lock, but
        // queued signals arrive only while a test runs the event loop.
        QObject::connect(m_service, &CustomRootMonitorService::sigListingChanged, &m_listings,
                         [this](const QString &root, const QList<QFileData> &list) {
                             m_roots << root;
                             m_listings.record(list);
                         });
        QObject::connect(m_service, &CustomRootMonitorService::sigRootInvalid, &m_listings,
                         [this](const QString &root) { m_invalid << root; });
    }
    // The service goes before the fixture's members, so it is gone when the lists its signals fill
    // and the temporary folder are destroyed. If SetUp stopped early the pointer is still null,
    // and deleting null does nothing.
    void TearDown() override { delete m_service; }

    QString rootPath(const QString &name) const { return m_root + QLatin1Char('/') + name; }

    QTemporaryDir m_tmp;
    QString m_root;
    CustomRootMonitorService *m_service = nullptr;
    ListingRecorder m_listings;
    QStringList m_roots;
    QStringList m_invalid;
};

TEST_F(CustomRootMonitor, ListsTheFolderAndFollowsItsChanges)
{
    ASSERT_TRUE(touchFile(rootPath("one.txt")));
    ASSERT_TRUE(QDir().mkpath(rootPath("sub")));
    ASSERT_TRUE(touchFile(rootPath("sub/deep.txt")));
    // Added with a trailing slash, yet the signal must carry the path without it, since receivers
    // compare roots as strings.
    m_service->addRoot(m_root + QStringLiteral("/"));
    ASSERT_TRUE(m_listings.waitFor(1, 2000));
    EXPECT_EQ(m_roots.first(), m_root);
    // The folder comes ahead of the file although "one.txt" sorts before "sub", and deep.txt is
    // absent because only the top level is listed.
    EXPECT_EQ(fileNames(m_listings.arrivals.last().listing), (QStringList{"sub", "one.txt"}));
    EXPECT_EQ(m_service->watcherCount(), 1);
    m_listings.waitQuiet(300);

    const struct
    {
        const char *what;
        std::function<bool()> change;
        QStringList names;
    } cases[] = {
        {"create", [&] { return touchFile(rootPath("two.txt")); }, {"sub", "one.txt", "two.txt"}},
        {"rename",
         [&] { return QFile::rename(rootPath("two.txt"), rootPath("2.txt")); },
         {"sub", "2.txt", "one.txt"}},
        {"delete", [&] { return QFile::remove(rootPath("one.txt")); }, {"sub", "2.txt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases build on each other: "rename" needs the two.txt that "create" made, so their
        // order matters.
        m_listings.arrivals.clear();
        ASSERT_TRUE(c.change());
        ASSERT_TRUE(m_listings.waitFor(1, 2000));
        m_listings.waitQuiet(300);
        // One change may produce several listings, so the last one after a quiet spell is
        // compared, not the first.
        EXPECT_EQ(fileNames(m_listings.arrivals.last().listing), c.names);
    }

    // A card that changed files asks for a rescan itself.
    m_listings.arrivals.clear();
    m_service->markRootDirty(m_root);
    ASSERT_TRUE(m_listings.waitFor(1, 2000));
    EXPECT_TRUE(m_invalid.isEmpty());
}

TEST_F(CustomRootMonitor, TwoCardsOnOneFolderShareOneWatcher)
{
    m_service->addRoot(m_root);
    m_service->addRoot(m_root + QStringLiteral("//"));
    EXPECT_EQ(m_service->refCount(m_root), 2);
    EXPECT_EQ(m_service->watcherCount(), 1);
    ASSERT_TRUE(m_listings.waitFor(1, 2000));

    // The same folder in another letter case is another root.
    const QString upper = m_tmp.path() + QStringLiteral("/BOX");
    ASSERT_TRUE(QDir().mkpath(upper));
    m_service->addRoot(upper);
    EXPECT_EQ(m_service->watcherCount(), 2);
    m_service->removeRoot(upper);
    EXPECT_EQ(m_service->watcherCount(), 1);

    // Two adds need two removes: the count goes from 2 to 1 here and the watcher stays, then to 0
    // below, where it ends.
    m_service->removeRoot(m_root);
    EXPECT_EQ(m_service->refCount(m_root), 1);
    EXPECT_EQ(m_service->watcherCount(), 1);
    m_service->removeRoot(m_tmp.path() + QStringLiteral("/never-added"));
    EXPECT_EQ(m_service->refCount(m_root), 1);

    m_service->removeRoot(m_root);
    EXPECT_EQ(m_service->refCount(m_root), 0);
    EXPECT_EQ(m_service->watcherCount(), 0);
    // Listings already under way are drained before the clear, so that one arriving late is not
    // taken for a reaction to after.txt.
    m_listings.waitQuiet(300);
    m_listings.arrivals.clear();
    ASSERT_TRUE(touchFile(rootPath("after.txt")));
    QTest::qWait(3000); // past a periodic check
    EXPECT_TRUE(m_listings.arrivals.isEmpty());
}

// Every card on a folder that is deleted hears it once; a listing follows
// within about 3 s of the folder being made again, with its watcher back.
TEST_F(CustomRootMonitor, DeletedFolderIsInvalidOnceAndListedWhenBack)
{
    m_service->addRoot(m_root);
    ASSERT_TRUE(m_listings.waitFor(1, 2000));
    m_listings.waitQuiet(300);
    ASSERT_TRUE(QDir(m_root).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_invalid.isEmpty(); }, 3000));
    EXPECT_EQ(m_invalid, QStringList{m_root});
    EXPECT_EQ(m_service->watcherCount(), 0);
    QTest::qWait(3000); // a periodic check finds it still missing: no second report
    EXPECT_EQ(m_invalid.size(), 1);

    m_listings.arrivals.clear();
    // Restarted just before the folder is made, so atMs below measures the delay from its return.
    // The wait allows 4000 ms against the 3000 ms limit, so a slightly late listing is reported
    // with its actual time.
    m_listings.restartClock();
    ASSERT_TRUE(QDir().mkpath(m_root));
    ASSERT_TRUE(touchFile(rootPath("back.txt")));
    ASSERT_TRUE(m_listings.waitFor(1, 4000));
    EXPECT_LE(m_listings.arrivals.first().atMs, 3000);
    EXPECT_EQ(fileNames(m_listings.arrivals.first().listing), QStringList{"back.txt"});
    EXPECT_EQ(m_service->watcherCount(), 1);
    EXPECT_EQ(m_invalid.size(), 1);
}

// A card that heard of its folder's loss first stops the watcher itself; the
// periodic check lists the folder once it is there (here: at once).
TEST_F(CustomRootMonitor, MarkedInvalidRootIsScannedByTheCheck)
{
    m_service->addRoot(m_root);
    ASSERT_TRUE(m_listings.waitFor(1, 2000));
    m_listings.waitQuiet(300);
    m_listings.arrivals.clear();
    m_service->markRootInvalid(m_root);
    EXPECT_EQ(m_service->watcherCount(), 0);
    // The caller already knows of the loss, so marking the root invalid does not echo
    // sigRootInvalid back to it.
    EXPECT_TRUE(m_invalid.isEmpty());
    ASSERT_TRUE(m_listings.waitFor(1, 3500));
    EXPECT_EQ(m_service->watcherCount(), 1);
}

TEST_F(CustomRootMonitor, NothingAfterStopAll)
{
    m_service->addRoot(m_root);
    // Stopped without waiting for the first listing, so a scan that addRoot may have started must
    // not report either. The calls after it must be ignored too, which the count of 0 shows.
    m_service->stopAll();
    EXPECT_EQ(m_service->watcherCount(), 0);
    m_service->addRoot(m_root);
    m_service->markRootDirty(m_root);
    EXPECT_EQ(m_service->refCount(m_root), 0);
    QTest::qWait(500);
    EXPECT_TRUE(m_listings.arrivals.isEmpty());
}

// The quit path waits for watcher threads a bounded time only: one stuck on
// a file system that does not answer is left behind.
TEST_F(CustomRootMonitor, StopAllDoesNotWaitForeverForAStuckWatcher)
{
    testsupport::StuckWatchers stuck;
    m_service->addRoot(m_root);
    ASSERT_TRUE(stuck.waitHeld());
    QElapsedTimer timer;
    timer.start();
    m_service->stopAll();
    // Read before the release, while the watcher is still held, so the time is that of stopAll
    // giving up on it.
    const qint64 took = timer.elapsed();
    stuck.release();
    // The lower bound shows that stopAll did wait for the thread, with 100 ms of slack for timer
    // precision; the upper one shows that it gave up, with a second to spare for a slow machine.
    EXPECT_GE(took, CustomRootMonitorService::StopWaitMs - 100);
    EXPECT_LT(took, CustomRootMonitorService::StopWaitMs + 1000);
    QTest::qWait(100); // the freed thread ends without reporting
    EXPECT_TRUE(m_invalid.isEmpty());
}

} // namespace
