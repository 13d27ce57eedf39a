// The way out: the quit's steps and their order, the watchdog's conditions,
// dialogs that run exec while the program quits, the title-bar buttons, the
// tray balloon and the updater launch.
#include "tests/mainwindow/MainWindowFixture.h"

#include "account/QDialogUpdate.h"
#include "account/QUpdateManager.h"
#include "core/InstallDir.h"
#include "core/Manager/QSqliteManager.h"
#include "core/QLogWorker.h"
#include "core/QStaticManager.h"
#include "mainwindow/QSystemTray.h"
#include "tests/support/RecordingPower.h"
#include "tools/shutdown/QAutoShutdownManager.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QThread>

namespace {

using MainWindowQuit = MainWindowTest;

// What quitSteps() must report for a forced quit, compared as a whole: adding, renaming or moving
// a step means changing this list too. The stop and close steps all come before the four waits, so
// everything has been told to end before the first wait begins. The watchdog starts ahead of them,
// so it is already running if one of the waits hangs.
const QStringList kForcedQuitSteps = {
    QStringLiteral("restore desktop icons"),
    QStringLiteral("start watchdog"),
    QStringLiteral("stop usage events"),
    QStringLiteral("stop desktop monitor"),
    QStringLiteral("hide windows"),
    QStringLiteral("close desktop host"),
    QStringLiteral("close dialogs"),
    QStringLiteral("close database"),
    QStringLiteral("wait desktop monitor"),
    QStringLiteral("wait desktop host"),
    QStringLiteral("wait usage events"),
    QStringLiteral("wait database"),
    QStringLiteral("exit"),
};

// Works on its own copy, so the shared list stays intact; the other twelve steps keep their order.
QStringList withoutWatchdog(QStringList steps)
{
    steps.removeAll(QStringLiteral("start watchdog"));
    return steps;
}

} // namespace

// Compares the recorded steps with what they leave behind: no running log worker, no database
// thread, a closed database, and the window and tray icon hidden.
TEST_F(MainWindowQuit, RunsOnceWithItsStepsInOrder)
{
    MainWindow window;
    window.show();
    settle();
    // Both must be up beforehand, or the checks after the quit would pass without it having
    // stopped anything.
    ASSERT_TRUE(QLogWorker::instance()->isRunning());
    ASSERT_NE(QSqliteManager::instance()->databaseThread(), nullptr);

    window.quitApplication(true);
    window.quitApplication(true); // a second call does nothing
    EXPECT_EQ(window.quitSteps(), kForcedQuitSteps);
    EXPECT_EQ(s_watchdogStarts, 1);
    // "close desktop host" reaches the host as closeManager and "wait desktop host" as
    // waitWorkerThreads. One entry of each also shows that the second quitApplication repeated
    // nothing.
    EXPECT_EQ(m_host.calls, QStringList({QStringLiteral("closeManager"), QStringLiteral("waitWorkerThreads")}));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.trayIcon()->isVisible());
    EXPECT_FALSE(QLogWorker::instance()->isRunning());
    EXPECT_EQ(QLogWorker::instance()->workerThread(), nullptr);
    EXPECT_EQ(QSqliteManager::instance()->databaseThread(), nullptr);
    EXPECT_FALSE(QSqliteManager::instance()->isOpen());
}

// The watchdog step is the only thing that differs between the rows. Being forced is not enough:
// with exit code 1000 it is left out, just as in a quit that is not forced.
TEST_F(MainWindowQuit, TheWatchdogRunsOnlyForAForcedQuitWithoutARestart)
{
    const struct
    {
        bool force;
        int exitCode;
        bool watchdog;
    } cases[] = {{true, 0, true}, {true, 1000, false}, {false, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.force << " " << c.exitCode);
        // The counter is static and SetUp clears it once per test, so without this the start from
        // the first row would still be counted in the second.
        s_watchdogStarts = 0;
        MainWindow window;
        window.setExitCode(c.exitCode);
        window.quitApplication(c.force);
        EXPECT_EQ(s_watchdogStarts, c.watchdog ? 1 : 0);
        EXPECT_EQ(window.quitSteps(), c.watchdog ? kForcedQuitSteps : withoutWatchdog(kForcedQuitSteps));
    }
}

TEST_F(MainWindowQuit, TheEventLoopEndsWithTheExitCode)
{
    MainWindow window;
    window.setExitCode(1000);
    // The quit has to run inside exec(), because asking an event loop to exit before it has
    // started has no effect. The zero timer fires once the loop is turning.
    QTimer::singleShot(0, &window, [&window] { window.quitApplication(true); });
    EXPECT_EQ(QApplication::exec(), 1000);
}

// Two loops are nested here: the first timer opens the dialog's own loop inside the application's,
// and the second quits from within it. The quit must close the dialog, making its exec() return 7,
// and then let the outer exec() return 0, as no exit code was set.
TEST_F(MainWindowQuit, ADialogRunningExecReturnsSevenAndTheQuitStillEnds)
{
    // The fixture's answer would make exec() return without a loop, leaving nothing for the quit
    // to interrupt.
    QDialogEx::setExecAnswer({}); // a real modal loop
    MainWindow window;
    window.show();
    QDialogEx dialog(&window, 8);
    int execResult = 0;
    QTimer::singleShot(0, &window, [&] { execResult = dialog.exec(); });
    // The quit comes from inside the dialog's loop, as a menu action would.
    QTimer::singleShot(50, &window, [&window] { window.quitApplication(true); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(execResult, 7);
    EXPECT_FALSE(dialog.isVisible());
}

// While quitWhenClose is off, buttons 1 and 4 hide the window after a short delay and the program
// keeps running, and the number 99 starts no quit. Once the setting is on, button 16 quits within
// the call itself, so that part needs no waiting.
TEST_F(MainWindowQuit, TitleBarCloseHidesToTheTrayUnlessQuitWhenCloseIsOn)
{
    {
        MainWindow window;
        window.show();
        window.slotTitlebarBtnClicked(1);
        EXPECT_TRUE(window.isVisible()); // 10 ms later
        // Later still when the first paint of the pages holds the event loop up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
        EXPECT_FALSE(window.isQuitting());
        EXPECT_EQ(window.property("FirstShowMinMainWindow"), QVariant(false));

        window.show();
        window.slotTitlebarBtnClicked(4); // minimise: to the tray as well
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
        window.slotTitlebarBtnClicked(99);
        EXPECT_FALSE(window.isQuitting());
    }
    QSettingManager::instance()->setQuitWhenClose(true);
    // The first window was destroyed at the end of its block, so this one is created with the
    // setting already on and is the only one alive.
    MainWindow window;
    window.show();
    window.slotTitlebarBtnClicked(16);
    EXPECT_TRUE(window.isQuitting());
    // The title bar's quit counts as a forced one: the watchdog has been started.
    EXPECT_EQ(s_watchdogStarts, 1);
}

// Both conditions must hold for the balloon to be left out: it is the first hide, and the launch
// mode is 1 or 2. So (true, 1) gives false, while (false, 1) and (true, 0) give true. The function
// is static and needs no window, hence the plain TEST.
TEST(MainWindowBalloon, IsLeftOutOnlyOnTheFirstHideOfASilentStart)
{
    const struct
    {
        bool firstHide;
        int launchMode;
        bool balloon;
    } cases[] = {{true, 0, true},  {true, 1, false}, {true, 2, false},
                 {false, 0, true}, {false, 1, true}, {false, 2, true}};
    for (const auto &c : cases)
        EXPECT_EQ(MainWindow::announcesHideToTray(c.firstHide, c.launchMode), c.balloon)
            << c.firstHide << " " << c.launchMode;
}

// The updater has to exist on disk, but its start goes to the process recorder, which keeps the
// program and arguments for comparison. The description path is built from the install folder, not
// from the folder of the running program.
TEST_F(MainWindowQuit, TheUpdaterGetsItsFourArgumentsAndTheProgramQuitsWithoutAWatchdog)
{
    if (!QFileInfo(MainWindow::updaterPath()).isFile())
        GTEST_SKIP() << "the updater is not built";
    MainWindow window;
    window.launchUpdater();
    ASSERT_EQ(m_processes.starts.size(), 1);
    const auto &start = m_processes.starts.first();
    EXPECT_EQ(start.program, QCoreApplication::applicationDirPath() + QStringLiteral("/updater"));
    const QString description =
        QDir(m_scope.dir.path()).filePath(QStringLiteral("cache/update_temp/updateconfig.xml"));
    EXPECT_EQ(start.arguments, QStringList({QStringLiteral("/replace"), QStringLiteral("/config"), description,
                                            QStringLiteral("3.07.009")}));
    EXPECT_TRUE(QFileInfo(m_scope.dir.filePath(QStringLiteral("cache"))).isDir());
    EXPECT_TRUE(window.isQuitting());
    EXPECT_EQ(s_watchdogStarts, 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowQuit, AFailedUpdaterStartIsReportedAndTheProgramKeepsRunning)
{
    if (!QFileInfo(MainWindow::updaterPath()).isFile())
        GTEST_SKIP() << "the updater is not built";
    MainWindow window;
    // The one failure is used up by the updater. The failed start is recorded too, which is why
    // the browser is found at index 1.
    m_processes.failuresLeft = 1;
    // Has to be set before the launch, because the fixture answers the message box from inside
    // launchUpdater; otherwise the default 7 would be given.
    messageAnswer = 6; // "访问官网"
    window.launchUpdater();
    EXPECT_FALSE(window.isQuitting());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().title, QStringLiteral("软件更新"));
    EXPECT_EQ(messages.first().text, QStringLiteral("更新器启动失败，请至官网下载最新安装包！"));
    EXPECT_EQ(messages.first().flags, 0x14);
    // The failed start, then the browser with the web site.
    ASSERT_EQ(m_processes.starts.size(), 2);
    EXPECT_EQ(m_processes.starts.at(1).program, QStringLiteral("xdg-open"));
    EXPECT_EQ(m_processes.starts.at(1).arguments, QStringList{QStaticManager::instance()->websiteUrl()});
}

// Takes the user's way in: showUpdateDialog runs the dialog, dialogAnswer clicks its update
// button, and the updater's start and the quit must follow from that click.
TEST_F(MainWindowQuit, UpdateNowInTheUpdateDialogStartsTheUpdater)
{
    if (!QFileInfo(MainWindow::updaterPath()).isFile())
        GTEST_SKIP() << "the updater is not built";
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    UpdateRecord record;
    record.title = QStringLiteral("版本:3.08.001");
    record.highlighted = true;
    // The shared update manager is given its state by hand, so no check or download has to run
    // before the dialog opens.
    updates->publishCheck(1, record, {});
    updates->downloadDone = true;
    QString shownTitle;
    // Called in place of the dialog's modal loop, while showUpdateDialog is still running, so
    // capturing the locals by reference holds. Any other kind of dialog is answered as closed.
    dialogAnswer = [&](QDialogEx *dialog) {
        auto *update = qobject_cast<QDialogUpdate *>(dialog);
        if (!update)
            return int(QDialogEx::ResultClosed);
        shownTitle = update->titleLabel()->text();
        update->updateButton()->click();
        return 0;
    };
    window.showUpdateDialog();
    // The manager is shared with later tests, so the flag is cleared before an assertion can end
    // this one.
    updates->downloadDone = false;
    EXPECT_EQ(shownTitle, record.title);
    ASSERT_EQ(m_processes.starts.size(), 1);
    const QString description =
        QDir(m_scope.dir.path()).filePath(QStringLiteral("cache/update_temp/updateconfig.xml"));
    EXPECT_EQ(m_processes.starts.first().arguments,
              QStringList({QStringLiteral("/replace"), QStringLiteral("/config"), description,
                           QStringLiteral("3.07.009")}));
    EXPECT_TRUE(window.isQuitting());
}

// Each row tries both ways in. The dialog must hide its update button and give the reason as its
// hint; launchUpdater must give the same reason in a message box. Neither may start a process or
// quit.
TEST_F(MainWindowQuit, AnInstallThatCannotUpdateItselfSaysWhy)
{
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    UpdateRecord record;
    record.title = QStringLiteral("版本:3.08.001");
    record.highlighted = true;
    updates->publishCheck(1, record, {});
    const QString install = m_scope.dir.path();
    const QByteArray savedInstall = qgetenv("NORVO_INSTALL_DIR");
    const struct
    {
        const char *what;
        QString folder;
        QString reason;
    } cases[] = {
        {"a prefix of the user's own made read-only", install,
         QStringLiteral("程序目录没有写入权限，无法自动更新。请以有写入权限的用户更新，或至官网下载最新安装包！")},
        {"a system package", QStringLiteral("/usr/lib/norvo"),
         QStringLiteral("本机的诺沃宝盒由系统的软件包管理器安装，请通过软件包管理器（如 apt）更新。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        updates->downloadDone = true;
        // Leaves read and execute permission for everyone but no write permission, which is what
        // the first row's reason is about. The second row is told apart by its folder, set through
        // the environment below.
        ASSERT_TRUE(QFile::setPermissions(install, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                       | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        qputenv("NORVO_INSTALL_DIR", QFile::encodeName(c.folder));
        // Starts as true so that the check fails if the dialog's answer never runs.
        bool updateOffered = true;
        QString hint;
        dialogAnswer = [&](QDialogEx *dialog) {
            auto *update = qobject_cast<QDialogUpdate *>(dialog);
            if (!update)
                return int(QDialogEx::ResultClosed);
            // isHidden() asks about the button itself, whether or not the dialog around it is
            // visible.
            updateOffered = !update->updateButton()->isHidden();
            hint = update->hintLabel()->text();
            update->laterButton()->click();
            return -1;
        };
        window.showUpdateDialog();
        // The updater's own way in says the same.
        window.launchUpdater();
        // The environment variable, the folder's permissions and the flag are restored before any
        // check. They outlast a failed ASSERT, and the throw-away folder needs its write
        // permission back for the next row and for its removal.
        qputenv("NORVO_INSTALL_DIR", savedInstall);
        QFile::setPermissions(install, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        updates->downloadDone = false;
        EXPECT_FALSE(updateOffered);
        EXPECT_EQ(hint, c.reason);
        EXPECT_TRUE(m_processes.starts.isEmpty());
        EXPECT_FALSE(window.isQuitting());
        // The only box comes from launchUpdater, as the dialog shows the reason in its own label;
        // messages was cleared at the top of the row.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().text, c.reason);
    }
}

// Quitting stops the timers of a scheduled shutdown but keeps its task file:
// a daily task is armed again at the next start of the program.
TEST_F(MainWindowQuit, ADailyShutdownTaskOutlivesTheQuitAndResumesAtTheNextStart)
{
    testsupport::PowerRecorder power;
    QAutoShutdownManager *shutdown = QAutoShutdownManager::instance();
    ASSERT_EQ(shutdown->startTask(TaskShutdown, TimeDaily, QStringLiteral("06:00:00"), false), 0);
    // Makes sure the file is there before the quit, so that finding it afterwards means it was
    // kept.
    ASSERT_TRUE(QFileInfo::exists(QAutoShutdownManager::taskFilePath()));
    {
        MainWindow window;
        window.quitApplication(true);
        EXPECT_TRUE(window.quitSteps().contains(QStringLiteral("hide windows")));
    }
    // Nothing here has called stopTask yet, so it is the quit that ended the run.
    EXPECT_FALSE(shutdown->running) << "no timer of this run survives the quit";
    EXPECT_TRUE(QFileInfo::exists(QAutoShutdownManager::taskFilePath())) << "the task stays for the next start";

    // The next start reads the file afresh.
    QAutoShutdownManager nextStart;
    // A second manager, built directly instead of through instance(), plays the restarted program.
    // Its type and time are already right before resumeDailyTask() is called, so they come from
    // the saved file; resuming is what sets it running.
    EXPECT_EQ(nextStart.timeType, TimeDaily);
    EXPECT_EQ(nextStart.timeText, QStringLiteral("06:00:00"));
    EXPECT_TRUE(nextStart.resumeDailyTask());
    EXPECT_TRUE(nextStart.running);
    // Both managers are stopped so that neither is left running after the test.
    nextStart.stopTask(false);
    shutdown->stopTask(true);
    EXPECT_TRUE(power.calls.isEmpty());
}
