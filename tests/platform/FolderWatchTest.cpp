/*
 * Runs DirectoryWatcher against real temporary folders. The watcher calls Recorder::callback on
 * its own thread, which stores kind and path under a mutex; the test thread waits for the reports
 * with a deadline and compares them. A watch that has been armed first reports a rescan of its
 * folder, so most tests consume that report before they change anything. Tests of a busy thread
 * hold the first report back and must arrange its release, or a stop or abandon that waits for the
 * callback would not return. Silence is checked by sleeping briefly and looking again.
 */
#include "platform/base/folderwatch.h"

#include "tests/support/StuckWatchers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::DirectoryWatcher;
using Report = std::pair<int, QString>;

// Collects the reports of one watcher; the first report can be held back
// (the watcher thread waits in its callback) until release() is called.
struct Recorder
{
    // Guards the reports and the flags, which the watcher's thread and the test's threads share
    // once a watcher has been started.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Report> reports;
    // Set before start(), while no other thread can see the recorder, so the tests write it
    // without the lock.
    bool holdFirst = false;
    bool released = false;
    // True just while the callback is waiting; the held report is already in reports by then.
    bool holding = false;

    static void callback(int action, const QString &path, void *context)
    {
        auto *r = static_cast<Recorder *>(context);
        std::unique_lock<std::mutex> lock(r->mutex);
        r->reports.emplace_back(action, path);
        r->changed.notify_all();
        // The size is tested after the append, so 1 means this report is the first. After
        // takeAll() the next report counts as first again, but released stays true and the wait
        // below then ends at once.
        if (r->holdFirst && r->reports.size() == 1) {
            r->holding = true;
            r->changed.notify_all();
            // The wait gives up the mutex, so waitHolding() and release() can get in while the
            // watcher's thread is parked here. The predicate covers both a spurious wakeup and a
            // release that came before the wait.
            r->changed.wait(lock, [r] { return r->released; });
            r->holding = false;
        }
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        // One condition variable serves the parked callback and the waiting tests, so all waiters
        // are woken and each checks its own predicate.
        changed.notify_all();
    }

    // Waits until at least n reports came in (or ms passed); a copy of them.
    std::vector<Report> waitFor(size_t n, int ms = 3000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The result of the wait is dropped: after a timeout the caller gets whatever has arrived
        // and has to check the size. With n = 0 the predicate holds at once and there is no wait.
        // The reports stay stored, so a later waitFor() counts them again unless takeAll() ran in
        // between.
        changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return reports.size() >= n; });
        return reports;
    }

    bool waitHolding(int ms = 3000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return holding; });
    }

    std::vector<Report> takeAll()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Report> out;
        // Swapping under the lock puts a concurrent report either in this batch or in the next
        // one, so none is lost or seen twice.
        out.swap(reports);
        return out;
    }
};

// Fixture with a watched folder, a sibling folder for moves, and a watcher with its recorder.
// Members are destroyed in reverse order, so m_watcher goes first, while the recorder it was given
// and the temporary folder still exist. Keep it declared last.
class FolderWatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // The closing slash is part of the text: reported paths are this string followed directly
        // by the entry's name.
        m_folder = m_tmp.path() + QStringLiteral("/watched/");
        m_other = m_tmp.path() + QStringLiteral("/other/");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_TRUE(QDir().mkpath(m_other));
    }

    // Starts watching and consumes the report of the armed watch.
    void startArmed()
    {
        ASSERT_TRUE(m_watcher.start(m_folder, &Recorder::callback, &m_recorder));
        const auto first = m_recorder.waitFor(1);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first.front(), Report(platform::FolderRescan, m_folder));
        // waitFor() returned a copy, so the rescan has to be removed here; otherwise the next
        // waitFor(1) would be satisfied by it immediately.
        m_recorder.takeAll();
    }

    static QByteArray native(const QString &path) { return QFile::encodeName(path); }
    static void createFile(const QString &path)
    {
        // O_EXCL makes the call fail for an existing file, so success means that an entry really
        // was created. Nothing is written, and the create case expects a single added report.
        const int fd = ::open(native(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << qPrintable(path);
        ::close(fd);
    }

    QTemporaryDir m_tmp;
    QString m_folder;
    QString m_other;
    Recorder m_recorder;
    DirectoryWatcher m_watcher;
};

TEST_F(FolderWatch, ArmedWatchReportsRescanBeforeAnyChange)
{
    startArmed();
    // No report is expected, so there is nothing to wait for; the pause gives an unwanted one time
    // to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(m_recorder.takeAll().empty());
    EXPECT_TRUE(m_watcher.isRunning());
    EXPECT_EQ(m_watcher.path(), m_folder);
    EXPECT_TRUE(m_watcher.stop(DirectoryWatcher::WaitForever));
    EXPECT_FALSE(m_watcher.hasThread());
}

// Each change of a direct entry is reported as its kind, the folder text
// followed directly by the entry's name; sub-folders are not watched.
TEST_F(FolderWatch, ChangeKindsThroughInotify)
{
    // These entries are made before the watch starts, so that their creation is not among the
    // reports of the cases below.
    createFile(m_folder + "existing.txt");
    createFile(m_other + "incoming.txt");
    ASSERT_TRUE(QDir().mkpath(m_folder + "sub"));
    startArmed();

    struct Case
    {
        const char *what;
        std::function<void()> change;
        // Compared in order and in number; an empty list means the change must stay unreported.
        std::vector<Report> expected;
    };
    // The lambdas capture this by reference, so it has to outlive the table.
    const QString f = m_folder;
    // The cases run in order and build on each other: "rename" needs the new.txt of "create",
    // "move out" needs renamed.txt, "delete" needs the incoming.txt that "move in" brought, and
    // "rmdir" removes what "mkdir" made. Moving or dropping one case breaks its successors.
    const std::vector<Case> cases = {
        {"create", [&] { createFile(f + "new.txt"); }, {{platform::FolderEntryAdded, f + "new.txt"}}},
        {"mkdir",
         [&] { ::mkdir(native(f + "dir").constData(), 0755); },
         {{platform::FolderEntryAdded, f + "dir"}}},
        {"write",
         [&] {
             const int fd = ::open(native(f + "existing.txt").constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_EQ(::write(fd, "x", 1), 1);
             ::close(fd);
         },
         {{platform::FolderEntryModified, f + "existing.txt"}}},
        {"chmod",
         [&] { ::chmod(native(f + "existing.txt").constData(), 0600); },
         {{platform::FolderEntryModified, f + "existing.txt"}}},
        {"rename",
         [&] { ::rename(native(f + "new.txt").constData(), native(f + "renamed.txt").constData()); },
         {{platform::FolderEntryRenamedOld, f + "new.txt"}, {platform::FolderEntryRenamedNew, f + "renamed.txt"}}},
        {"move out",
         [&] { ::rename(native(f + "renamed.txt").constData(), native(m_other + "renamed.txt").constData()); },
         {{platform::FolderEntryRemoved, f + "renamed.txt"}}},
        {"move in",
         [&] { ::rename(native(m_other + "incoming.txt").constData(), native(f + "incoming.txt").constData()); },
         {{platform::FolderEntryAdded, f + "incoming.txt"}}},
        {"delete",
         [&] { ::unlink(native(f + "incoming.txt").constData()); },
         {{platform::FolderEntryRemoved, f + "incoming.txt"}}},
        {"rmdir", [&] { ::rmdir(native(f + "dir").constData()); }, {{platform::FolderEntryRemoved, f + "dir"}}},
        {"hidden entries are reported too",
         [&] { createFile(f + ".hidden"); },
         {{platform::FolderEntryAdded, f + ".hidden"}}},
        {"inside a sub-folder: nothing", [&] { createFile(f + "sub/deep.txt"); }, {}},
        {"trash folders: nothing",
         [&] {
             ::mkdir(native(f + ".Trash-1000").constData(), 0700);
             // The name alone decides: this one is a plain file, the one above a folder, and
             // neither creation nor removal may be reported.
             createFile(f + "$RECYCLE.BIN");
             ::unlink(native(f + "$RECYCLE.BIN").constData());
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // For a case that expects nothing this returns immediately, and the pause below does all
        // the waiting.
        m_recorder.waitFor(c.expected.size());
        // Anything reported beyond the expectation would come in meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        // Taking the reports also empties the recorder, so that the next case starts from zero.
        EXPECT_EQ(m_recorder.takeAll(), c.expected);
    }
}

TEST_F(FolderWatch, MissingFolderReportsFailureOnceAndEnds)
{
    const QString missing = m_tmp.path() + "/missing/";
    // start() succeeds even though the folder does not exist; the failure arrives through the
    // callback.
    ASSERT_TRUE(m_watcher.start(missing, &Recorder::callback, &m_recorder));
    const auto reports = m_recorder.waitFor(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front(), Report(platform::FolderWatchFailed, missing));
    // The failure is reported from the thread before it has ended, so its end is polled for, up to
    // 100 times 10 ms, about a second.
    for (int i = 0; i < 100 && m_watcher.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(m_watcher.isRunning());
    EXPECT_TRUE(m_watcher.hasThread()); // ended, not joined yet
    // The thread has already ended, so even a zero wait is enough to collect it.
    EXPECT_TRUE(m_watcher.stop(0));
    // The earlier waitFor() only copied, so the count of 1 is that same failure and shows that no
    // second one followed.
    EXPECT_EQ(m_recorder.takeAll().size(), 1u);
}

TEST_F(FolderWatch, WatchedFolderThatGoesAwayReportsFailure)
{
    startArmed();
    // The folder is empty, so its removal involves no entries that would be reported as removed
    // ahead of the failure.
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    const auto reports = m_recorder.waitFor(1);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), Report(platform::FolderWatchFailed, m_folder));
    for (int i = 0; i < 100 && m_watcher.isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(m_watcher.isRunning());
}

// More changes than the buffer holds, queued while the thread is busy, come
// as one request to rescan instead of a stream of entries.
TEST_F(FolderWatch, BurstBeyondTheBufferIsOneRescan)
{
    m_recorder.holdFirst = true;
    ASSERT_TRUE(m_watcher.start(m_folder, &Recorder::callback, &m_recorder));
    // From here on the thread is parked in the callback for the first rescan and reads no events,
    // so the changes pile up.
    ASSERT_TRUE(m_recorder.waitHolding());
    // Padding to four digits gives names of equal length (i = 7 becomes burst-0007.txt), so the
    // queued amount depends on the number of files alone.
    for (int i = 0; i < 1500; ++i)
        createFile(m_folder + QStringLiteral("burst-%1.txt").arg(i, 4, 10, QLatin1Char('0')));
    m_recorder.release();
    // Two reports: the held rescan from arming and the one that stands for the whole burst. The
    // pause that follows would let surplus reports show up.
    m_recorder.waitFor(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto reports = m_recorder.takeAll();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, platform::FolderRescan);
    EXPECT_EQ(reports[1], Report(platform::FolderRescan, m_folder));

    // Afterwards single changes are reported one by one again.
    createFile(m_folder + "after.txt");
    const auto after = m_recorder.waitFor(1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front(), Report(platform::FolderEntryAdded, m_folder + "after.txt"));
}

// A thread busy in its callback does not end within a zero wait; the watcher
// keeps it for a later stop that waits.
TEST_F(FolderWatch, ZeroWaitStopOfABusyThreadFailsAndALaterStopSucceeds)
{
    m_recorder.holdFirst = true;
    ASSERT_TRUE(m_watcher.start(m_folder, &Recorder::callback, &m_recorder));
    ASSERT_TRUE(m_recorder.waitHolding());
    // The failed stop still leaves its request standing, which is what silences the thread later.
    EXPECT_FALSE(m_watcher.stop(0));
    EXPECT_TRUE(m_watcher.hasThread());
    EXPECT_TRUE(m_watcher.isStopRequested());
    createFile(m_folder + "ignored.txt");
    // Has to come before the unlimited stop below: the callback returns only once released is set,
    // so the two calls in reverse order would deadlock.
    m_recorder.release();
    EXPECT_TRUE(m_watcher.stop(DirectoryWatcher::WaitForever));
    EXPECT_FALSE(m_watcher.hasThread());
    EXPECT_EQ(m_recorder.takeAll().size(), 1u); // nothing after the stop request
}

// An abandoned watcher returns at once, reports nothing more, and its thread
// ends on its own.
TEST_F(FolderWatch, AbandonedWatcherNeverReportsAgain)
{
    // Recorder and watcher are on the heap so that the test can delete the watcher midway and keep
    // the recorder to observe what happens afterwards.
    auto *recorder = new Recorder;
    recorder->holdFirst = true;
    auto *watcher = new DirectoryWatcher;
    ASSERT_TRUE(watcher->start(m_folder, &Recorder::callback, recorder));
    ASSERT_TRUE(recorder->waitHolding());
    // abandon() blocks this thread until the running callback returns, so the release has to come
    // from another thread. The 50 ms let abandon() begin while the report is still held.
    std::thread releaser([recorder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        recorder->release();
    });
    watcher->abandon(); // waits for the running report only
    EXPECT_FALSE(watcher->hasThread());
    delete watcher;
    releaser.join();
    createFile(m_folder + "late.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder->takeAll().size(), 1u);
    delete recorder;
}

TEST_F(FolderWatch, RestartWatchesTheNewFolder)
{
    startArmed();
    // Starting again without a stop switches folders; the new watch announces itself with a rescan
    // of its own.
    ASSERT_TRUE(m_watcher.start(m_other, &Recorder::callback, &m_recorder));
    const auto armed = m_recorder.waitFor(1);
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed.front(), Report(platform::FolderRescan, m_other));
    m_recorder.takeAll();
    // The old folder is changed first, so that a watch still active there would have its report in
    // before or beside the expected one.
    createFile(m_folder + "old-folder.txt");
    createFile(m_other + "new-folder.txt");
    const auto reports = m_recorder.waitFor(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(m_recorder.takeAll(),
              (std::vector<Report>{{platform::FolderEntryAdded, m_other + "new-folder.txt"}}));
}

} // namespace

namespace {

// A watcher thread stuck before its watch begins (a file system that does
// not answer) cannot be joined in time; abandoning it returns at once, and
// the thread, once free, ends without reporting.
TEST_F(FolderWatch, StuckThreadIsAbandonedAndEndsSilently)
{
    {
        // The inner block limits the life of this object: the watcher is abandoned and deleted
        // while its thread is still held, and the silence is checked after the block.
        testsupport::StuckWatchers stuck;
        auto *watcher = new DirectoryWatcher;
        ASSERT_TRUE(watcher->start(m_folder, &Recorder::callback, &m_recorder));
        ASSERT_TRUE(stuck.waitHeld());
        const auto begin = std::chrono::steady_clock::now();
        // Gives up after 100 ms; the limit of 1000 ms below covers this wait, the abandoning and
        // the deletion together.
        EXPECT_FALSE(watcher->stop(100));
        watcher->abandon();
        delete watcher;
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1000));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Not even the rescan of an armed watch may appear, as the thread was held before its watch
    // began.
    EXPECT_TRUE(m_recorder.takeAll().empty());
}

} // namespace
