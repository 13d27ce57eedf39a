// The context-menu host: its results for a menu built in time, late, never,
// or not at all, the waiter's protocol, the back-off after a time-out, the
// entries it hides and adds, the verbs it keeps for the caller, and the
// apartment's stop at quit.
#include "tests/support/FakeShellMenu.h"

#include "desktop/contextmenu/ShellMenuPrimitives.h"
#include "desktop/contextmenu/SysContextMenu.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeMenuLog;
using testsupport::FakeShellMenu;
using testsupport::MenuGate;

using testsupport::Tracker;

// Exercises the context-menu host with a fake menu whose build the tests can delay, hold at a gate
// or make fail. A call to exec hands the paths to the installed builder, normally on the apartment
// thread, waits for the menu, shows it through the tracker and carries out the chosen command. The
// log shared with the fake menus records what was built, invoked and destroyed. A manual clock
// moves the back-off on without real waiting. Tests that hold a build release it and wait for its
// end before they change what the builder reads.
class SysContextMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SysContextMenu::resetForTests();
        m_log = std::make_shared<FakeMenuLog>();
        // Runs on the apartment thread, or on the calling thread in the fallback. The steps are
        // taken in a fixed order: log the paths, delay, wait at the gate, then fail or deliver.
        SysContextMenu::setItemMenuBuilderForTests(
            [this](const QStringList &paths) -> std::unique_ptr<ShellMenuObject> {
                {
                    // The lock covers the assignment alone, so a build held at the gate does not
                    // block a test that reads the log.
                    std::lock_guard<std::mutex> lock(m_log->mutex);
                    m_log->builtFor = paths;
                }
                if (m_buildDelayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(m_buildDelayMs));
                if (m_gate)
                    m_gate->wait();
                if (m_failBuild)
                    return nullptr;
                return std::make_unique<FakeShellMenu>(m_entries, m_log);
            });
        ShellMenuPrimitives::setMenuTrackerForTests(
            [this](const platform::MenuModel &menu, QWidget *, const QPoint &) { return m_tracker(menu); });
        // Time for the back-off moves when a test changes m_clock, so a minute passes at once.
        SysContextMenu::setClockForTests([this] { return m_clock; });
        m_owner = std::make_unique<QWidget>();
        m_fileA = file(QStringLiteral("a.txt"));
        m_fileB = file(QStringLiteral("b.txt"));
    }
    void TearDown() override
    {
        // A held build ends before the next test's builder is installed.
        testsupport::endMenuSeams(m_gate);
        SysContextMenu::setClockForTests({});
        SysContextMenu::setApartmentFailureForTests(false);
        // Comes after the failure switch is cleared and the held build is over, so the next test
        // starts with a fresh host.
        SysContextMenu::resetForTests();
    }

    QString file(const QString &name)
    {
        const QString path = m_dir.scratchPath() + QLatin1Char('/') + name;
        QFile f(path);
        // An ASSERT would not compile here, because it returns without a value from a function
        // that must return the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    // The result is the chosen command id, -1 for a dismissed or declined menu and -2 for a
    // refused one. Without an open path the item ids start at 1, so offset 2 gives 3; with one, id
    // 1 belongs to "打开路径" and the items start at 100.
    int exec(const QStringList &paths, int timeoutMs, const SysContextMenu::Waiter &waiter = {},
             QString *verb = nullptr, const QString &openPath = QString())
    {
        return SysContextMenu::exec(paths, m_owner.get(), QPoint(10, 10), 404, {}, openPath, verb, timeoutMs,
                                    waiter);
    }

    testsupport::TempInstallDir m_dir;
    // Shared, because a menu can be destroyed after exec has returned and still has to count
    // itself.
    std::shared_ptr<FakeMenuLog> m_log;
    // By offset the entries are open 0, copy 1, delete 2, rename 3 and properties 4, which the
    // expected results below rely on.
    std::vector<FakeShellMenu::Entry> m_entries = testsupport::standardEntries();
    // Null lets builds run through; once set, a build waits in it until release.
    std::shared_ptr<MenuGate> m_gate;
    int m_buildDelayMs = 0;
    bool m_failBuild = false;
    Tracker m_tracker;
    // Milliseconds; the back-off lasts 60000 of them.
    qint64 m_clock = 1000000;
    std::unique_ptr<QWidget> m_owner;
    QString m_fileA, m_fileB;
};

TEST_F(SysContextMenuTest, AMenuBuiltInTimeIsShownAndItsCommandCarriedOut)
{
    m_tracker.choose = QStringLiteral("复制");
    // Filled beforehand, so the checks prove that exec writes the verb and empties it when nothing
    // was chosen.
    QString verb = QStringLiteral("stale");
    const int result = exec({m_fileA, m_fileB}, 5000, {}, &verb);
    EXPECT_EQ(result, 2) << "first id 1 without an open path, offset 1";
    EXPECT_EQ(verb, QStringLiteral("copy")) << "lower case";
    EXPECT_EQ(m_log->invokedNow(), std::vector<unsigned>{1});
    EXPECT_EQ(m_log->builtFor,
              (QStringList{QDir::toNativeSeparators(m_fileA), QDir::toNativeSeparators(m_fileB)}));
    // The menu may be freed on the other thread after exec has returned, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->destroyed.load(), 1, 5000);

    // Dismissed: -1, nothing carried out.
    m_tracker.choose.clear();
    EXPECT_EQ(exec({m_fileA}, 5000, {}, &verb), -1);
    EXPECT_TRUE(verb.isEmpty());
    EXPECT_EQ(m_log->invokedNow().size(), 1u);
}

TEST_F(SysContextMenuTest, RefusesWithoutPathsOwnerOrOneFolderAndWhileBusy)
{
    EXPECT_EQ(exec({}, 5000), -2);
    EXPECT_EQ(SysContextMenu::exec({m_fileA}, nullptr, QPoint(), 404, {}, QString(), nullptr, 5000), -2);

    // Items of two folders: no menu.
    QDir(m_dir.scratchPath()).mkdir(QStringLiteral("sub"));
    const QString other = file(QStringLiteral("sub/c.txt"));
    bool waiterCalled = false;
    EXPECT_EQ(exec({m_fileA, other}, 5000), -2);
    // The waiter returns the value of its assignment, true, so it would also have asked for the
    // menu if it had been called.
    EXPECT_EQ(
        exec({m_fileA, other}, 5000, [&](const SysContextMenu::StatusFunction &) { return waiterCalled = true; }),
        -2);
    EXPECT_FALSE(waiterCalled) << "the refused selection was known within 300 ms";
    EXPECT_EQ(m_tracker.shows, 0);

    // A call made while another one waits for its build: -2 at once.
    m_gate = std::make_shared<MenuGate>();
    int nested = 0;
    // Fires in the event loop that the outer exec runs while its build is held. The nested call
    // comes before the release, so it is sure to meet a busy host.
    QTimer::singleShot(30, [&] {
        nested = exec({m_fileB}, 5000);
        m_gate->release();
    });
    m_tracker.choose = QStringLiteral("打开");
    // The refused inner call does not disturb the outer one, which shows its menu and returns id 1
    // for open.
    EXPECT_EQ(exec({m_fileA}, 5000), 1);
    EXPECT_EQ(nested, -2);
}

TEST_F(SysContextMenuTest, ATimeOutWithoutAWaiterBacksOffForAMinute)
{
    m_gate = std::make_shared<MenuGate>();
    QElapsedTimer timer;
    timer.start();
    // The build is stuck at the gate, so the full 300 ms pass. With no waiter to tell the user,
    // this time-out starts the back-off.
    EXPECT_EQ(exec({m_fileA}, 300), -2);
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_TRUE(SysContextMenu::isBackOffActive());

    // Within the minute every menu is refused at once, the background menu too.
    m_clock += 59999;
    timer.restart();
    EXPECT_EQ(exec({m_fileA}, 300), -2);
    EXPECT_EQ(SysContextMenu::execBackgroundMenu(m_owner.get(), QPoint(), m_dir.scratchPath()), -2);
    EXPECT_LT(timer.elapsed(), 100);
    EXPECT_EQ(m_gate->entered.load(), 1) << "no second build was started";

    // After the minute, while the hung build still runs: refused (one build at a time).
    m_clock += 1;
    // Now exactly 60000 ms have passed and the back-off is over; this refusal comes from the build
    // still running and does not start a new back-off.
    EXPECT_EQ(exec({m_fileA}, 300), -2);
    EXPECT_FALSE(SysContextMenu::isBackOffActive());
    EXPECT_EQ(m_gate->entered.load(), 1);

    // Once it has ended the next call works again; the late build cleaned up.
    m_gate->release();
    QTRY_VERIFY_WITH_TIMEOUT(!SysContextMenu::isBuildRunning(), 5000);
    EXPECT_EQ(m_log->destroyed.load(), 1);
    // Dropped after the build has ended, because the builder uses this pointer while it waits.
    m_gate.reset();
    m_tracker.choose = QStringLiteral("属性");
    EXPECT_EQ(exec({m_fileA}, 5000), 5);
}

TEST_F(SysContextMenuTest, TheWaiterSeesTheBuildAndDecidesWhetherTheFullMenuIsShown)
{
    // Declined while the build still runs: -1, no back-off, nothing shown.
    m_gate = std::make_shared<MenuGate>();
    QList<SysContextMenu::ItemMenuStatus> seen;
    QElapsedTimer timer;
    timer.start();
    qint64 calledAt = -1;
    // The waiter is called once the build has taken 300 ms. Its return value says whether the full
    // menu is wanted, and false gives the build up without waiting for the 60 s limit.
    int result = exec({m_fileA}, 60000, [&](const SysContextMenu::StatusFunction &status) {
        calledAt = timer.elapsed();
        seen << status();
        return false;
    });
    EXPECT_EQ(result, -1);
    EXPECT_GE(calledAt, 300);
    EXPECT_EQ(seen, QList<SysContextMenu::ItemMenuStatus>{SysContextMenu::Loading});
    EXPECT_FALSE(SysContextMenu::isBackOffActive());
    EXPECT_EQ(m_tracker.shows, 0);
    m_gate->release();
    QTRY_VERIFY_WITH_TIMEOUT(!SysContextMenu::isBuildRunning(), 5000);
    EXPECT_EQ(m_log->destroyed.load(), 1) << "the abandoned build freed its menu";

    // A slow build: the waiter polls Loading, then Ready, and asks for the menu.
    m_gate.reset();
    // Well above the 300 ms after which the waiter is called, so its first status is sure to be
    // Loading.
    m_buildDelayMs = 1500;
    seen.clear();
    m_tracker.choose = QStringLiteral("删除");
    result = exec({m_fileA}, 60000, [&](const SysContextMenu::StatusFunction &status) {
        SysContextMenu::ItemMenuStatus s = status();
        seen << s;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Stores the status in the outer variable, so the decision after the wait uses the
                // last value polled.
                s = status();
                return s != SysContextMenu::Loading;
            },
            30000));
        seen << s;
        return s == SysContextMenu::Ready;
    });
    EXPECT_EQ(result, 3);
    EXPECT_EQ(seen, (QList<SysContextMenu::ItemMenuStatus>{SysContextMenu::Loading, SysContextMenu::Ready}));
    // The log still covers the whole test; one entry shows that the declined build before it
    // invoked nothing.
    EXPECT_EQ(m_log->invokedNow(), std::vector<unsigned>{2});

    // A build in time: the waiter is never called.
    m_buildDelayMs = 0;
    bool called = false;
    m_tracker.choose.clear();
    // Here -1 means the menu was shown and dismissed, since the choice is empty.
    EXPECT_EQ(exec({m_fileA}, 60000, [&](const SysContextMenu::StatusFunction &) { return called = true; }), -1);
    EXPECT_FALSE(called);

    // A build that outlasts the call's limit: the waiter sees Unavailable.
    m_buildDelayMs = 0;
    m_gate = std::make_shared<MenuGate>();
    SysContextMenu::ItemMenuStatus last = SysContextMenu::Loading;
    timer.restart();
    // The gate stays closed, so the status can leave Loading through the 700 ms limit alone. The
    // waiter then answers false, which gives -1 and not the -2 of a time-out without a waiter.
    result = exec({m_fileA}, 700, [&](const SysContextMenu::StatusFunction &status) {
        QTest::qWaitFor([&] { return (last = status()) != SysContextMenu::Loading; }, 5000);
        return last == SysContextMenu::Ready;
    });
    EXPECT_EQ(last, SysContextMenu::Unavailable);
    EXPECT_GE(timer.elapsed(), 700);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(SysContextMenu::isBackOffActive()) << "a waiter covered the time-out";
}

TEST_F(SysContextMenuTest, AFailedBuildOrApartmentFallsBackToABuildOnTheCallingThread)
{
    // The apartment cannot start: the synchronous build shows the menu.
    SysContextMenu::resetForTests();
    SysContextMenu::setApartmentFailureForTests(true);
    // Ends a thread that may already run, so the next call has to start one and meets the failure.
    // The reset that follows lifts the stopping state, in which exec would refuse with -2.
    SysContextMenu::stopApartmentThread();
    SysContextMenu::resetForTests();
    m_tracker.choose = QStringLiteral("打开");
    EXPECT_EQ(exec({m_fileA}, 5000), 1);
    EXPECT_EQ(m_log->invokedNow(), std::vector<unsigned>{0});
    EXPECT_EQ(exec({m_fileA}, 5000), 1) << "and for every later call";
    // The second half needs a working apartment, so the switch is cleared before the host is
    // reset.
    SysContextMenu::setApartmentFailureForTests(false);
    SysContextMenu::resetForTests();

    // The apartment's build fails: the retry fails too (the builder fails),
    // so nothing is shown.
    m_failBuild = true;
    EXPECT_EQ(exec({m_fileA}, 5000), -2);
    // Both shows come from the two successful calls above; the failed build added none.
    EXPECT_EQ(m_tracker.shows, 2);
}

TEST_F(SysContextMenuTest, RenameIsLeftToTheCallerAndAVanishedTargetIsNotTouched)
{
    QString verb;
    m_tracker.choose = QStringLiteral("重命名");
    // Rename returns its id and verb as usual but is not invoked on the menu object, so the caller
    // has to do the renaming.
    EXPECT_EQ(exec({m_fileA}, 5000, {}, &verb), 4);
    EXPECT_EQ(verb, QStringLiteral("rename"));
    EXPECT_TRUE(m_log->invokedNow().empty());

    // Deleted by another program while its menu is open.
    m_tracker.choose = QStringLiteral("删除");
    // Runs while the tracker stands in for the open menu, between the build and the command.
    m_tracker.whileShown = [&] { QFile::remove(m_fileA); };
    // The id and verb are still reported, so they do not prove that the command was carried out.
    EXPECT_EQ(exec({m_fileA}, 5000, {}, &verb), 3);
    EXPECT_EQ(verb, QStringLiteral("delete"));
    EXPECT_TRUE(m_log->invokedNow().empty());
}

TEST_F(SysContextMenuTest, OpenPathFollowsTheOpenEntryOrComesFirstAndOpensTheLocation)
{
    m_tracker.choose.clear();
    exec({m_fileA}, 5000, {}, nullptr, m_fileA);
    EXPECT_EQ(m_tracker.shownTexts.mid(0, 3),
              (QStringList{QStringLiteral("打开(&O)"), QStringLiteral("打开路径"), QStringLiteral("复制(&C)")}));
    // The extra entry sits second but keeps id 1, and the items around it run on from 100 without
    // a gap.
    EXPECT_EQ(m_tracker.shownIds.mid(0, 3), (QList<unsigned>{100, 1, 101}));

    // Without an open entry there is nothing to follow, so the path entry moves to the top.
    m_entries.erase(m_entries.begin());
    exec({m_fileA}, 5000, {}, nullptr, m_fileA);
    EXPECT_EQ(m_tracker.shownTexts.first(), QStringLiteral("打开路径"));

    // Chosen for a path that is gone: nothing happens, result 1.
    m_tracker.choose = QStringLiteral("打开路径");
    QString verb = QStringLiteral("x");
    EXPECT_EQ(exec({m_fileA}, 5000, {}, &verb, m_fileA + QStringLiteral(".gone")), 1);
    // The earlier "x" is gone: the host's own entry has no shell verb to report.
    EXPECT_TRUE(verb.isEmpty());
    EXPECT_TRUE(m_log->invokedNow().empty());
}

TEST_F(SysContextMenuTest, TheRecycleBinMenuLacksItsShortcutDeleteAndRenameEntries)
{
    // Replaces the fake with the real item builder, because the entries of these special menus are
    // what is tested.
    SysContextMenu::setItemMenuBuilderForTests(&SysContextMenu::defaultItemMenu);
    m_tracker.choose.clear();
    EXPECT_EQ(SysContextMenu::execRecycleBinMenu(m_owner.get(), QPoint(1, 1)), -1);
    EXPECT_EQ(m_tracker.shownTexts, (QStringList{QStringLiteral("打开(&O)"), QStringLiteral("属性(&R)")}));
    EXPECT_EQ(SysContextMenu::execComputerMenu(m_owner.get(), QPoint(1, 1)), -1);
    EXPECT_EQ(m_tracker.shownTexts, (QStringList{QStringLiteral("打开(&O)"), QStringLiteral("属性(&R)")}));

    // A listed entry whose id matches but whose text does not stays.
    ShellMenuHandler handler;
    // Id 2 matches in id and text, with the "(&D)" mnemonic ignored, and is removed. Id 3 is
    // listed as rename but reads "属性", so it stays.
    handler.hidden = {{2, QStringLiteral("删除")}, {3, QStringLiteral("重命名")}};
    platform::MenuModel menu;
    menu.insertCommand(0, 2, "删除(&D)");
    menu.insertCommand(1, 3, "属性");
    ShellMenuPrimitives::hideListedEntries(handler, menu);
    ASSERT_EQ(menu.count(), 1u);
    EXPECT_EQ(menu.item(0).text, "属性");
}

TEST_F(SysContextMenuTest, StoppingWaitsABoundedTimeForAHungBuild)
{
    m_gate = std::make_shared<MenuGate>();
    // Declining leaves the build held at the gate, which is the state the stop has to cope with.
    EXPECT_EQ(exec({m_fileA}, 100, [](const SysContextMenu::StatusFunction &) { return false; }), -1);
    // Makes sure the builder has really reached the gate; a build not yet begun would not test a
    // hung one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gate->entered.load() == 1; }, 5000));
    QElapsedTimer timer;
    timer.start();
    // Waits at most 200 ms for the thread; the looser bound below allows for a slow machine.
    SysContextMenu::stopApartmentThread(200);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(SysContextMenu::isStopping());
    EXPECT_FALSE(SysContextMenu::postToApartment([] {}));
    EXPECT_EQ(exec({m_fileA}, 100), -2) << "a stopping host shows no menu";
}

TEST(SysContextMenuApartment, RunsQueuedJobsBeforeItStopsThenRefuses)
{
    SysContextMenu::resetForTests();
    std::atomic<int> ran{0};
    std::atomic<bool> hold{true};
    // Keeps the apartment busy until hold is cleared, so the second job is still queued when the
    // stop is requested.
    ASSERT_TRUE(SysContextMenu::postToApartment([&] {
        while (hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++ran;
    }));
    ASSERT_TRUE(SysContextMenu::postToApartment([&] { ++ran; }));
    // The release needs a thread of its own, because the stop below blocks this one until the
    // queued jobs are done.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hold.store(false);
    });
    SysContextMenu::stopApartmentThread();
    // The thread refers to local variables, and destroying it unjoined would end the program.
    release.join();
    EXPECT_EQ(ran.load(), 2) << "a job queued before the stop still ran";
    EXPECT_TRUE(SysContextMenu::isStopping());
    EXPECT_FALSE(SysContextMenu::postToApartment([&] { ++ran; }));
    SysContextMenu::stopApartmentThread(); // a second stop is harmless
    // Lifts the stopping state, which would make later tests in the same process fail.
    SysContextMenu::resetForTests();
}

} // namespace
