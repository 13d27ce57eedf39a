#include "desktop/monitor/QTaskDesktopMonitor.h"

#include "tests/desktop/DesktopFolderFixture.h"

#include <QElapsedTimer>

namespace {

class DesktopMonitor : public DesktopFolderFixture
{
protected:
    void TearDown() override { stopMonitor(); }

    void startMonitor(bool enabled = true)
    {
        m_monitor = new QTaskDesktopMonitor;
        m_monitor->setOrganiserEnabled(enabled);
        QObject::connect(m_monitor, &QTaskDesktopMonitor::sigDesktopChanged, &m_recorder,
                         [this](QList<QFileData> list) { m_recorder.record(list); });
        m_monitor->start();
    }
    // The first listing, and the pass that the armed watcher causes, which
    // finds nothing new.
    void startSettled()
    {
        startMonitor();
        ASSERT_TRUE(m_recorder.waitFor(1, 3000));
        m_recorder.waitQuiet(700);
        ASSERT_EQ(m_recorder.arrivals.size(), 1);
        m_recorder.arrivals.clear();
    }
    void stopMonitor()
    {
        if (!m_monitor)
            return;
        m_monitor->slotExitThread();
        EXPECT_TRUE(m_monitor->wait(5000));
        delete m_monitor;
        m_monitor = nullptr;
    }

    QTaskDesktopMonitor *m_monitor = nullptr;
    ListingRecorder m_recorder;
};

TEST_F(DesktopMonitor, FirstListingHoldsTheDesktopAndTheSpecialItems)
{
    ASSERT_TRUE(touch(desktopPath("b.txt")));
    ASSERT_TRUE(QDir().mkpath(desktopPath("Projects")));
    ASSERT_TRUE(touch(desktopPath(".hidden")));
    startMonitor();
    ASSERT_TRUE(m_recorder.waitFor(1, 3000));
    const QList<QFileData> listing = m_recorder.arrivals.first().listing;
    EXPECT_EQ(fileNames(listing), (QStringList{"Projects", "b.txt"}));
    int specials = 0;
    for (const QFileData &d : listing)
        specials += d.isSpecial ? 1 : 0;
    EXPECT_EQ(specials, 3);
    ASSERT_FALSE(listing.isEmpty());
    EXPECT_TRUE(listing.first().isSpecial) << "sorted: special items first";

    // The armed watcher's first report and an asked-for rescan find the
    // same items: nothing more is sent.
    m_recorder.waitQuiet(700);
    m_monitor->slotUpdateData();
    m_recorder.waitQuiet(700);
    EXPECT_EQ(m_recorder.arrivals.size(), 1);
}

// Creating, renaming and deleting a file: one new listing each, 150-400 ms
// after the change; a change to a hidden file: none.
TEST_F(DesktopMonitor, EachChangeYieldsOneListingInItsWindow)
{
    ASSERT_TRUE(touch(desktopPath("keep.txt")));
    ASSERT_TRUE(touch(desktopPath(".hidden"), "a"));
    startSettled();

    const struct
    {
        const char *what;
        std::function<bool()> change;
        QStringList names; // empty: no listing expected
    } cases[] = {
        {"create", [&] { return touch(desktopPath("new.txt")); }, {"keep.txt", "new.txt"}},
        {"rename",
         [&] { return QFile::rename(desktopPath("new.txt"), desktopPath("renamed.txt")); },
         {"keep.txt", "renamed.txt"}},
        {"delete", [&] { return QFile::remove(desktopPath("renamed.txt")); }, {"keep.txt"}},
        {"hidden file", [&] { return touch(desktopPath(".hidden"), "more"); }, {}},
        {"new hidden file", [&] { return touch(desktopPath(".another")); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_recorder.arrivals.clear();
        m_recorder.restartClock();
        ASSERT_TRUE(c.change());
        if (c.names.isEmpty()) {
            m_recorder.waitQuiet(800);
            EXPECT_TRUE(m_recorder.arrivals.isEmpty());
            continue;
        }
        ASSERT_TRUE(m_recorder.waitFor(1, 2000));
        m_recorder.waitQuiet(600);
        ASSERT_EQ(m_recorder.arrivals.size(), 1);
        const qint64 at = m_recorder.arrivals.first().atMs;
        // The listing waits for the 150 ms settle; how soon after it the
        // listing is ready depends on the machine's load (bench/desktopitems
        // measures it), so the upper bound here only catches a missed wake-up.
        EXPECT_GE(at, 150);
        EXPECT_LE(at, 1500);
        EXPECT_EQ(fileNames(m_recorder.arrivals.first().listing), c.names);
    }
}

TEST_F(DesktopMonitor, BurstOfCreatesYieldsAtMostTwoListings)
{
    startSettled();
    QStringList expected;
    for (int i = 0; i < 100; ++i) {
        const QString name = QStringLiteral("burst-%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(touch(desktopPath(name)));
        expected << name;
    }
    ASSERT_TRUE(m_recorder.waitFor(1, 3000));
    m_recorder.waitQuiet(800);
    EXPECT_GE(m_recorder.arrivals.size(), 1);
    EXPECT_LE(m_recorder.arrivals.size(), 2);
    EXPECT_EQ(fileNames(m_recorder.arrivals.last().listing), expected);
}

TEST_F(DesktopMonitor, IdlesWhileTheOrganiserIsOff)
{
    ASSERT_TRUE(touch(desktopPath("a.txt")));
    startMonitor(false);
    QTest::qWait(1000);
    EXPECT_TRUE(m_recorder.arrivals.isEmpty());
    m_recorder.restartClock();
    m_monitor->setOrganiserEnabled(true);
    ASSERT_TRUE(m_recorder.waitFor(1, 3000));
    EXPECT_LT(m_recorder.arrivals.first().atMs, 1800);
    EXPECT_EQ(fileNames(m_recorder.arrivals.first().listing), QStringList{"a.txt"});
}

// A desktop folder that is not there yet makes every pass incomplete: the
// first listing holds the special items only, and once the folder appears
// a pass within 5 s lists it.
TEST_F(DesktopMonitor, MissingDesktopFolderIsPolledUntilItAppears)
{
    ASSERT_TRUE(QDir(m_desktop).removeRecursively());
    startMonitor();
    ASSERT_TRUE(m_recorder.waitFor(1, 3000));
    EXPECT_TRUE(fileNames(m_recorder.arrivals.first().listing).isEmpty());
    m_recorder.arrivals.clear();
    ASSERT_TRUE(QDir().mkpath(m_desktop));
    ASSERT_TRUE(touch(desktopPath("late.txt")));
    ASSERT_TRUE(m_recorder.waitFor(1, 7000));
    EXPECT_EQ(fileNames(m_recorder.arrivals.last().listing), QStringList{"late.txt"});
}

TEST_F(DesktopMonitor, StopEndsTheThreadPromptly)
{
    startSettled();
    QElapsedTimer timer;
    timer.start();
    m_monitor->slotExitThread();
    ASSERT_TRUE(m_monitor->wait(3000));
    EXPECT_LT(timer.elapsed(), 2500); // well inside the 30 s rescan period it would otherwise sleep
    delete m_monitor;
    m_monitor = nullptr;
}

} // namespace
