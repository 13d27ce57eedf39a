/*
 * Checks the life of a scheduled power task in QAutoShutdownManager: start, task file, advance
 * notice, deadline or idle poll, action and reported result. The fixture supplies the clock, the
 * idle time and a record of the power calls, so hours pass without waiting. A test moves the clock
 * or sets the idle time first and then fires a timer with fireNow(), because the manager judges
 * what is due from those values at that moment. Managers read the task file when constructed, so a
 * test that needs a given file writes it beforehand.
 */
#include "tests/tools/ShutdownTestUtil.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using platform::PowerAction;
using testsupport::fireNow;

namespace {

class AutoShutdownManagerTest : public testsupport::ShutdownFixture
{
protected:
    // Puts a task file in place for the next manager to load. A failed ASSERT leaves only this
    // helper: the calling test is marked as failed but runs on.
    void writeTaskFile(const QByteArray &content)
    {
        ASSERT_TRUE(install.writeFile(QStringLiteral("config/autoshutdown.json"), content));
    }
};

// Milliseconds, held in 64 bits because the sums outgrow an int: 30 * 24 * kHour is 2,592,000,000.
constexpr qint64 kMinute = 60000;
constexpr qint64 kHour = 60 * kMinute;

} // namespace

// The clock reads Saturday 2025/03/01 22:00:00.
TEST_F(AutoShutdownManagerTest, StartTaskTable)
{
    struct Case
    {
        int taskType;
        int timeType;
        const char *text;
        // What startTask() returns: 0 when armed, -1 for a moment already past, -2 for a duration
        // that is not two-digit hours and minutes within a day, -4 for other unreadable text or an
        // unknown type.
        int code;
        qint64 wait; // the deadline's wait; -1 for an idle task
    };
    // Waits count from 22:00:00. For 07:05 the next day that is 2 hours to midnight plus 7 hours 5
    // minutes, so 9 hours 5 minutes. A time equal to the present is accepted with a wait of 0, for
    // a date as well as for a daily task.
    const Case cases[] = {
        {TaskShutdown, TimeAtDateTime, "2025/03/01 21:59:59", -1, 0}, // one second in the past
        {TaskShutdown, TimeAtDateTime, "2024/12/31 23:00:00", -1, 0},
        {TaskShutdown, TimeAtDateTime, "2025/03/01 22:00:00", 0, 0},
        {TaskRestart, TimeAtDateTime, "2025/03/02 07:05:00", 0, 9 * kHour + 5 * kMinute},
        {TaskShutdown, TimeAtDateTime, "2025-03-02 07:05:00", -4, 0}, // bad text
        {TaskShutdown, TimeAtDateTime, "", -4, 0},
        {TaskShutdown, TimeAtDateTime, "2025/02/30 07:05:00", -4, 0},
        {TaskLogOff, TimeAfterDuration, "01:30", 0, 90 * kMinute},
        {TaskLogOff, TimeAfterDuration, "00:00", 0, 0},
        {TaskLogOff, TimeAfterDuration, "23:59", 0, 23 * kHour + 59 * kMinute},
        {TaskLogOff, TimeAfterDuration, "1:30", -2, 0},
        {TaskLogOff, TimeAfterDuration, "24:00", -2, 0},
        {TaskLogOff, TimeAfterDuration, "ab:cd", -2, 0},
        {TaskSleep, TimeDaily, "23:00:00", 0, kHour},
        {TaskSleep, TimeDaily, "22:00:00", 0, 0},
        {TaskSleep, TimeDaily, "06:00:00", 0, 8 * kHour},         // earlier than now: tomorrow
        {TaskSleep, TimeDaily, "21:59:59", 0, 24 * kHour - 1000}, // a second ago: tomorrow
        {TaskSleep, TimeDaily, "6:00", -4, 0},
        {TaskSleep, TimeDaily, "", -4, 0},
        {TaskLock, TimeWhenIdle, "00:10", 0, -1},
        {TaskLock, TimeWhenIdle, "00:00", 0, -1},
        {TaskLock, TimeWhenIdle, "10", -4, 0},
        {TaskLock, 7, "00:10", -4, 0}, // unknown time type
        {TaskLock, -1, "00:10", -4, 0},
        {9, TimeAfterDuration, "00:10", -4, 0}, // unknown task type
        {-1, TimeDaily, "06:00:00", -4, 0},
    };
    // A valid file for another task. Each manager loads it before startTask() runs, so a refused
    // start has loaded values to clear and a file it must leave untouched.
    const QByteArray previous = "{\n   \"notify\" : false,\n   \"tasktype\" : 1,\n   \"time\" : \"06:00:00\",\n"
                                "   \"timetype\" : 2\n}\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.taskType << '/' << c.timeType << ' ' << c.text);
        writeTaskFile(previous);
        QAutoShutdownManager manager;
        const int code = manager.startTask(c.taskType, c.timeType, QString::fromLatin1(c.text), false);
        EXPECT_EQ(code, c.code);
        if (c.code != 0) {
            // The file had set these to 1 and 2, so -1 shows that a refused start also drops the
            // task that was loaded.
            EXPECT_EQ(manager.taskType, -1);
            EXPECT_EQ(manager.timeType, -1);
            EXPECT_FALSE(manager.running);
            EXPECT_FALSE(manager.notify);
            EXPECT_FALSE(manager.deadlineTimer.isActive());
            EXPECT_FALSE(manager.idleTimer.isActive());
            EXPECT_EQ(taskFile(), previous);
            continue;
        }
        EXPECT_TRUE(manager.running);
        EXPECT_EQ(manager.taskType, c.taskType);
        EXPECT_EQ(manager.timeType, c.timeType);
        EXPECT_EQ(manager.timeText, QString::fromLatin1(c.text));
        EXPECT_FALSE(manager.noticeTimer.isActive());
        // An idle task has no deadline: it is polled every 10 seconds instead, and the two timers
        // are never active together.
        if (c.wait < 0) {
            EXPECT_FALSE(manager.deadlineTimer.isActive());
            ASSERT_TRUE(manager.idleTimer.isActive());
            EXPECT_EQ(manager.idleTimer.interval(), 10000);
        } else {
            EXPECT_FALSE(manager.idleTimer.isActive());
            ASSERT_TRUE(manager.deadlineTimer.isActive());
            // interval() gives the time that was set, not what is left of it, so the exact
            // comparison holds however slowly the test runs.
            EXPECT_EQ(manager.deadlineTimer.interval(), c.wait);
        }
        EXPECT_NE(taskFile(), previous);
        manager.stopTask(false);
    }
    // Even the rows with a wait of 0 have not acted: their timers need the event loop, which does
    // not run here, and stopTask() ends each of them first.
    EXPECT_TRUE(power.calls.isEmpty());
}

TEST_F(AutoShutdownManagerTest, TheFileIsWrittenInTheStyledFormAndRemovedOnCancel)
{
    QAutoShutdownManager manager;
    ASSERT_EQ(manager.startTask(TaskLock, TimeAfterDuration, QStringLiteral("00:01"), true), 0);
    // Compared byte for byte: three spaces of indent, keys in alphabetical order, a space on both
    // sides of the colon and a newline at the end.
    EXPECT_EQ(taskFile(), QByteArray("{\n   \"notify\" : true,\n   \"tasktype\" : 5,\n   \"time\" : \"00:01\",\n"
                                     "   \"timetype\" : 1\n}\n"));

    // A quit keeps the task; a cancel forgets it.
    manager.stopTask(false);
    EXPECT_FALSE(manager.running);
    EXPECT_TRUE(taskFileExists());
    EXPECT_EQ(manager.taskType, TaskLock);
    // The task is already stopped here, yet a cancel still has to remove the file and reset the
    // fields that the quit left alone.
    manager.stopTask(true);
    EXPECT_FALSE(taskFileExists());
    EXPECT_EQ(manager.taskType, -1);
    EXPECT_EQ(manager.timeType, -1);
    EXPECT_FALSE(manager.notify);
    EXPECT_FALSE(manager.deadlineTimer.isActive());
    // Cancelling without a file is no error.
    EXPECT_TRUE(manager.stopTask(true));
}

TEST_F(AutoShutdownManagerTest, LoadingTable)
{
    // Balanced brackets, so the nesting depth is the only thing wrong with this file. The table
    // keeps a pointer into this array, which therefore has to live as long as the cases.
    const QByteArray deep = "{\"tasktype\": " + QByteArray(1001, '[') + QByteArray(1001, ']') + "}";
    struct Case
    {
        const char *file;
        int taskType, timeType;
        const char *text;
        bool notify;
    };
    // A missing key and an unusable value differ: a missing type reads as 0, while a value of the
    // wrong kind, or 1e20, which no int can hold, leaves the initial -1. For notify a number
    // counts as well, 1 as true and 0 as false. Comments inside the file are accepted.
    const Case cases[] = {
        {"{\"notify\": 1, \"tasktype\": 2, \"time\": \"06:00:00\", \"timetype\": 2}", 2, 2, "06:00:00", true},
        {"{\"notify\": true, \"tasktype\": 5, \"time\": \"00:10\", \"timetype\": 3}", 5, 3, "00:10", true},
        {"{\"notify\": 0, \"tasktype\": 1, \"timetype\": 1}", 1, 1, "", false},
        {"{}", 0, 0, "", false}, // missing keys read as 0
        {"// saved by hand\n{\"tasktype\": 4, /* power off */ \"timetype\": 0, \"time\": \"2025/03/02 07:00:00\"}",
         4, 0, "2025/03/02 07:00:00", false},
        {"{\"time\": \"\xe6\xaf\x8f\xe5\xa4\xa9\"}", 0, 0, "\xe6\xaf\x8f\xe5\xa4\xa9", false},
        // Values of the wrong kind keep the initial values.
        {"{\"tasktype\": \"5\", \"timetype\": [1], \"time\": 7, \"notify\": \"yes\"}", -1, -1, "", false},
        {"{\"tasktype\": 1e20, \"timetype\": {\"a\": 1}}", -1, -1, "", false},
        // Files that do not parse, or are no object, leave everything.
        {"not json at all", -1, -1, "", false},
        {"[1, 2, 3]", -1, -1, "", false},
        {"{\"tasktype\": 5,", -1, -1, "", false},
        {"", -1, -1, "", false},
        {deep.constData(), -1, -1, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        writeTaskFile(QByteArray(c.file));
        QAutoShutdownManager manager;
        EXPECT_EQ(manager.taskType, c.taskType);
        EXPECT_EQ(manager.timeType, c.timeType);
        EXPECT_EQ(manager.timeText, QString::fromUtf8(c.text));
        EXPECT_EQ(manager.notify, c.notify);
        EXPECT_FALSE(manager.running); // loading never arms a task
        EXPECT_FALSE(manager.deadlineTimer.isActive());
    }
    QFile::remove(QAutoShutdownManager::taskFilePath());
    // With no file at all the fields keep their initial -1, unlike the empty object above, which
    // gives 0.
    QAutoShutdownManager none;
    EXPECT_EQ(none.taskType, -1);
    EXPECT_EQ(none.timeType, -1);
}

TEST_F(AutoShutdownManagerTest, NoticeRules)
{
    // The notice belongs five minutes, 300000 ms, before the action. If less time than that is
    // left at the start, startTask() emits it itself. Its argument is the time remaining in
    // milliseconds.
    QAutoShutdownManager manager;
    QSignalSpy notices(&manager, &QAutoShutdownManager::sigAutoShutdownNotify);
    QSignalSpy done(&manager, &QAutoShutdownManager::sigTaskDone);

    // Four minutes ahead: the notice comes at once.
    ASSERT_EQ(manager.startTask(TaskShutdown, TimeAfterDuration, QStringLiteral("00:04"), true), 0);
    ASSERT_EQ(notices.count(), 1);
    // takeFirst() also empties the spy, so each later count covers only what came after this
    // point.
    EXPECT_EQ(notices.takeFirst().at(0).toInt(), 240000);
    EXPECT_FALSE(manager.noticeTimer.isActive());
    EXPECT_EQ(manager.deadlineTimer.interval(), 240000);

    // Six minutes ahead: the notice after one minute, the action five later.
    ASSERT_EQ(manager.startTask(TaskShutdown, TimeAfterDuration, QStringLiteral("00:06"), true), 0);
    EXPECT_EQ(notices.count(), 0);
    ASSERT_TRUE(manager.noticeTimer.isActive());
    // 360000 ms to the action less the 300000 ms of advance notice.
    EXPECT_EQ(manager.noticeTimer.interval(), 60000);
    // The clock moves before the timer fires; fired at the old time, the timer would find nothing
    // due yet.
    clock.advance(60000);
    fireNow(manager.noticeTimer);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.takeFirst().at(0).toInt(), 300000);
    EXPECT_FALSE(manager.noticeTimer.isActive());
    EXPECT_TRUE(power.calls.isEmpty());
    clock.advance(300000);
    fireNow(manager.deadlineTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Shutdown);
    EXPECT_TRUE(power.calls[0].force); // an unattended task: nobody answers a program that would stop it
    // Two tasks were started but one was done: the second start replaced the first, which never
    // ran.
    EXPECT_EQ(done.count(), 1);

    // Without the notice wanted, none comes.
    ASSERT_EQ(manager.startTask(TaskShutdown, TimeAfterDuration, QStringLiteral("00:04"), false), 0);
    EXPECT_EQ(notices.count(), 0);

    // A daily task less than five minutes away tomorrow (23:58 for 00:01:00).
    clock.wall = QDateTime(QDate(2025, 3, 1), QTime(23, 58, 0));
    ASSERT_EQ(manager.startTask(TaskShutdown, TimeDaily, QStringLiteral("00:01:00"), true), 0);
    ASSERT_EQ(notices.count(), 1);
    // From 23:58 to 00:01 is three minutes across midnight. The notice would have been due at
    // 23:56, so it comes at once with 180000.
    EXPECT_EQ(notices.takeFirst().at(0).toInt(), 180000);
    EXPECT_EQ(manager.deadlineTimer.interval(), 180000);
    manager.stopTask(true);
}

TEST_F(AutoShutdownManagerTest, ADurationOfNothingRunsAtTheNextTurnOfTheLoop)
{
    QAutoShutdownManager manager;
    QSignalSpy notices(&manager, &QAutoShutdownManager::sigAutoShutdownNotify);
    QSignalSpy done(&manager, &QAutoShutdownManager::sigTaskDone);
    ASSERT_EQ(manager.startTask(TaskRestart, TimeAfterDuration, QStringLiteral("00:00"), true), 0);
    ASSERT_EQ(notices.count(), 1); // before startTask returned
    EXPECT_EQ(notices.at(0).at(0).toInt(), 0);
    // The notice is already out but the action is not: it waits for the event loop, so the caller
    // gets its return value before anything happens to the machine.
    EXPECT_TRUE(power.calls.isEmpty());
    ASSERT_TRUE(done.wait(1000));
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Restart);
    EXPECT_FALSE(manager.running);
    // The end of a task resets both types but keeps the time text.
    EXPECT_EQ(manager.taskType, -1);
    EXPECT_EQ(manager.timeType, -1);
    EXPECT_EQ(manager.timeText, QStringLiteral("00:00"));
    EXPECT_TRUE(taskFileExists()); // the action leaves the file
}

TEST_F(AutoShutdownManagerTest, WaitsLongerThanOneTimerHoldsNeverEndEarly)
{
    QAutoShutdownManager manager;
    // 30 days ahead: more than the 24.8 days a QTimer can wait.
    ASSERT_EQ(manager.startTask(TaskPowerOff, TimeAtDateTime, QStringLiteral("2025/03/31 22:00:00"), true), 0);
    // 2,592,000,000 ms against the int limit of 2,147,483,647. The deadline timer, and the notice
    // timer 300000 ms shorter, both start with the longest wait allowed.
    const qint64 total = 30 * 24 * kHour;
    EXPECT_EQ(manager.deadlineTimer.interval(), std::numeric_limits<int>::max());
    EXPECT_EQ(manager.noticeTimer.interval(), std::numeric_limits<int>::max());

    clock.advance(std::numeric_limits<int>::max());
    fireNow(manager.deadlineTimer);
    EXPECT_TRUE(power.calls.isEmpty());
    ASSERT_TRUE(manager.deadlineTimer.isActive());
    // The first stretch is over, so the timer is armed again for the remaining 444,516,353 ms, a
    // little over five days.
    EXPECT_EQ(manager.deadlineTimer.interval(), total - std::numeric_limits<int>::max());

    // A timer that fires early (coarse timers may) only waits on.
    clock.advance(1000);
    fireNow(manager.deadlineTimer);
    EXPECT_TRUE(power.calls.isEmpty());
    EXPECT_EQ(manager.deadlineTimer.interval(), total - std::numeric_limits<int>::max() - 1000);

    QSignalSpy notices(&manager, &QAutoShutdownManager::sigAutoShutdownNotify);
    // Brings the clock to exactly five minutes before the deadline: the two stretches already
    // passed and the 300000 ms still to come are taken off the total.
    clock.advance(total - std::numeric_limits<int>::max() - 1000 - 300000);
    fireNow(manager.noticeTimer);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toInt(), 300000);
    clock.advance(300000);
    fireNow(manager.deadlineTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::PowerOff);
}

TEST_F(AutoShutdownManagerTest, IdleRules)
{
    QAutoShutdownManager manager;
    QSignalSpy notices(&manager, &QAutoShutdownManager::sigAutoShutdownNotify);

    // 00:00: the action at the first poll.
    power.idleMsec = 0;
    ASSERT_EQ(manager.startTask(TaskLock, TimeWhenIdle, QStringLiteral("00:00"), false), 0);
    // Starting is not enough even with a limit of zero; the idle time is first compared at a poll.
    fireNow(manager.idleTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Lock);
    EXPECT_FALSE(manager.idleTimer.isActive());
    power.calls.clear();

    // 00:03 with the notice: always under five minutes, so the notice comes
    // at the first poll and never again, even after the user came back.
    ASSERT_EQ(manager.startTask(TaskSleep, TimeWhenIdle, QStringLiteral("00:03"), true), 0);
    power.idleMsec = 20500;
    fireNow(manager.idleTimer);
    ASSERT_EQ(notices.count(), 1);
    // Idle time counts in whole seconds: 20500 ms is 20 seconds, and 180 less 20 leaves 160
    // seconds.
    EXPECT_EQ(notices.takeFirst().at(0).toInt(), 160000);
    power.idleMsec = 0;
    fireNow(manager.idleTimer);
    power.idleMsec = 100000;
    fireNow(manager.idleTimer);
    EXPECT_EQ(notices.count(), 0);
    EXPECT_TRUE(power.calls.isEmpty());
    EXPECT_TRUE(manager.idleTimer.isActive());
    power.idleMsec = 179999; // 179 whole seconds
    fireNow(manager.idleTimer);
    EXPECT_TRUE(power.calls.isEmpty());
    // Reaching the limit exactly is enough, while the 179999 ms above still counted as 179
    // seconds.
    power.idleMsec = 180000;
    fireNow(manager.idleTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Suspend);
    power.calls.clear();

    // Far over five minutes: the notice waits until under five minutes remain.
    ASSERT_EQ(manager.startTask(TaskShutdown, TimeWhenIdle, QStringLiteral("00:10"), true), 0);
    // The limit is 600 seconds. After 300 idle seconds exactly five minutes remain, which is not
    // yet under five; one second more leaves 299 and brings the notice.
    power.idleMsec = 300000;
    fireNow(manager.idleTimer);
    EXPECT_EQ(notices.count(), 0);
    power.idleMsec = 301000;
    fireNow(manager.idleTimer);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.takeFirst().at(0).toInt(), 299000);

    // An idle time that cannot be learnt does nothing this time.
    power.idleKnown = false;
    // The poll timer stays active after such a poll, so the next one simply tries again.
    fireNow(manager.idleTimer);
    EXPECT_TRUE(power.calls.isEmpty());
    EXPECT_TRUE(manager.idleTimer.isActive());

    // Idle times beyond 24.8 days are plain 64-bit numbers, never negative.
    power.idleKnown = true;
    // 2,160,000,000 ms, just above the largest int. Cut to 32 bits it would turn negative and
    // never reach the limit of ten minutes.
    power.idleMsec = qint64(25) * 24 * kHour;
    fireNow(manager.idleTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Shutdown);
}

TEST_F(AutoShutdownManagerTest, AFailedActionIsReportedNotDone)
{
    QAutoShutdownManager manager;
    QSignalSpy done(&manager, &QAutoShutdownManager::sigTaskDone);
    QSignalSpy failed(&manager, &QAutoShutdownManager::sigTaskFailed);
    power.failure = QStringLiteral("系统拒绝了此操作（没有权限）");
    ASSERT_EQ(manager.startTask(TaskRestart, TimeAfterDuration, QStringLiteral("00:01"), false), 0);
    clock.advance(kMinute);
    fireNow(manager.deadlineTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(done.count(), 0);
    ASSERT_EQ(failed.count(), 1);
    // The signal still names the task that failed, although the manager's own taskType is back at
    // -1 once the task has ended.
    EXPECT_EQ(failed.at(0).at(0).toInt(), int(TaskRestart));
    EXPECT_EQ(failed.at(0).at(1).toString(), power.failure);
    // The task has ended all the same; the file still describes it.
    EXPECT_FALSE(manager.running);
    EXPECT_EQ(manager.taskType, -1);
    EXPECT_TRUE(taskFileExists());

    // Nothing to carry out is no failure.
    power.calls.clear();
    // Called with taskType at -1: it reports done without making any power call, and the count of
    // failures stays at one.
    manager.executeTask();
    EXPECT_TRUE(power.calls.isEmpty());
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(AutoShutdownManagerTest, ADailyTaskComesBackAfterARestart)
{
    {
        QAutoShutdownManager firstRun;
        ASSERT_EQ(firstRun.startTask(TaskShutdown, TimeDaily, QStringLiteral("06:00:00"), true), 0);
        firstRun.stopTask(false); // the program quits
    }
    // The next morning, one hour before the daily time. The clock is set before the second manager
    // exists, and the task is resumed from the file alone.
    clock.wall = QDateTime(QDate(2025, 3, 2), QTime(5, 0, 0));
    QAutoShutdownManager secondRun;
    EXPECT_FALSE(secondRun.running);
    EXPECT_EQ(secondRun.timeType, TimeDaily);
    ASSERT_TRUE(secondRun.resumeDailyTask());
    EXPECT_TRUE(secondRun.running);
    EXPECT_EQ(secondRun.deadlineTimer.interval(), kHour);
    // The notice is planned anew as well: 3,600,000 less 300,000 ms, so 55 minutes from now.
    EXPECT_EQ(secondRun.noticeTimer.interval(), kHour - 300000);
    EXPECT_FALSE(secondRun.resumeDailyTask()); // already running
    secondRun.stopTask(false);

    // Other kinds stay in the file without running.
    writeTaskFile("{\"notify\": false, \"tasktype\": 0, \"time\": \"01:00\", \"timetype\": 1}");
    QAutoShutdownManager afterDuration;
    EXPECT_FALSE(afterDuration.resumeDailyTask());
    EXPECT_FALSE(afterDuration.running);
    EXPECT_FALSE(afterDuration.deadlineTimer.isActive());

    // An edited daily time that does not parse must not run at once.
    writeTaskFile("{\"notify\": false, \"tasktype\": 0, \"time\": \"6 Uhr\", \"timetype\": 2}");
    QAutoShutdownManager edited;
    EXPECT_FALSE(edited.resumeDailyTask());
    EXPECT_FALSE(edited.deadlineTimer.isActive());
    // Lets the event loop run for a moment; had the unreadable time been armed with a wait of 0,
    // the action would show up now.
    QTest::qWait(20);
    EXPECT_TRUE(power.calls.isEmpty());
}

TEST_F(AutoShutdownManagerTest, NoticeTexts)
{
    QAutoShutdownManager manager;
    struct Case
    {
        int taskType;
        int timeType;
        int msec;
        const char *text;
    };
    // Minutes are rounded up, so 240001 ms reads as 5 minutes; 40000 ms is given in seconds and 0
    // as "about to". The lock and sleep texts leave out the reminder to save, and an idle task
    // begins with "if it stays idle".
    const Case cases[] = {
        {TaskShutdown, TimeAfterDuration, 300000, "电脑将于5分钟后自动关机，请及时保存您的工作。"},
        {TaskLock, TimeAfterDuration, 60000, "电脑将于1分钟后自动锁屏。"},
        {TaskRestart, TimeAtDateTime, 240001, "电脑将于5分钟后自动重启，请及时保存您的工作。"},
        {TaskSleep, TimeDaily, 40000, "电脑将于40秒后自动休眠。"},
        {TaskLogOff, TimeWhenIdle, 180000, "如果继续空闲，电脑将于3分钟后自动注销，请及时保存您的工作。"},
        {TaskPowerOff, TimeAfterDuration, 0, "电脑即将自动关闭电源，请及时保存您的工作。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.taskType);
        // Set directly, without starting a task: the text depends on these two fields and the
        // milliseconds passed in.
        manager.taskType = c.taskType;
        manager.timeType = c.timeType;
        EXPECT_EQ(manager.noticeText(c.msec), QString::fromUtf8(c.text));
    }
}

TEST_F(AutoShutdownManagerTest, ScheduledActionsAreForcedButTheLock)
{
    const struct
    {
        int taskType;
        PowerAction action;
        bool force;
    } cases[] = {
        {TaskShutdown, PowerAction::Shutdown, true}, {TaskRestart, PowerAction::Restart, true},
        {TaskLogOff, PowerAction::LogOff, true},     {TaskSleep, PowerAction::Suspend, true},
        {TaskPowerOff, PowerAction::PowerOff, true}, {TaskLock, PowerAction::Lock, false},
    };
    QAutoShutdownManager manager;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.taskType);
        power.calls.clear();
        // One manager serves all rows, since each task ends when its deadline fires. The clock is
        // never turned back, so every row starts a minute later than the one before.
        ASSERT_EQ(manager.startTask(c.taskType, TimeAfterDuration, QStringLiteral("00:01"), false), 0);
        clock.advance(kMinute);
        fireNow(manager.deadlineTimer);
        ASSERT_EQ(power.calls.size(), 1);
        EXPECT_EQ(power.calls[0].action, c.action);
        EXPECT_EQ(power.calls[0].force, c.force);
    }
}

TEST_F(AutoShutdownManagerTest, ARefusalToForceIsKnownBeforeTheTime)
{
    QAutoShutdownManager manager;
    QSignalSpy changes(&manager, &QAutoShutdownManager::sigForceRefusalChanged);
    power.forceRefusal = QStringLiteral("系统要求管理员授权，无法在无人值守时执行");
    ASSERT_EQ(manager.startTask(TaskShutdown, TimeAfterDuration, QStringLiteral("01:00"), false), 0);
    // The question is put to the system once, during startTask(), so a refusal is known an hour
    // before the action is due.
    EXPECT_EQ(power.forceQueries, QList<PowerAction>{PowerAction::Shutdown});
    EXPECT_EQ(manager.forceRefusal(), power.forceRefusal);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.takeFirst().at(0).toString(), power.forceRefusal);

    // Asked again every 30 seconds of the clock, not at every step.
    power.forceRefusal.clear();
    // 29 seconds after the first question a check asks nothing; one more second completes the 30
    // and the second question goes out.
    clock.advance(29000);
    fireNow(manager.clockCheckTimer);
    EXPECT_EQ(power.forceQueries.size(), 1);
    clock.advance(1000);
    fireNow(manager.clockCheckTimer);
    EXPECT_EQ(power.forceQueries.size(), 2);
    EXPECT_TRUE(manager.forceRefusal().isEmpty());
    // A refusal that goes away is signalled too, not just one that appears.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(power.calls.isEmpty());

    // A lock needs no forcing and is never asked about; a cancel forgets.
    power.forceRefusal = QStringLiteral("x");
    ASSERT_EQ(manager.startTask(TaskLock, TimeWhenIdle, QStringLiteral("00:10"), false), 0);
    // Still two questions although a refusal is set again: the lock is not forced. The log-off
    // that follows does ask, and picks up the new text.
    EXPECT_EQ(power.forceQueries.size(), 2);
    EXPECT_TRUE(manager.forceRefusal().isEmpty());
    ASSERT_EQ(manager.startTask(TaskLogOff, TimeWhenIdle, QStringLiteral("00:10"), false), 0);
    EXPECT_EQ(manager.forceRefusal(), QStringLiteral("x"));
    manager.stopTask(true);
    EXPECT_TRUE(manager.forceRefusal().isEmpty());
}

TEST_F(AutoShutdownManagerTest, DueTimesFollowTheWallClock)
{
    QAutoShutdownManager manager;
    QSignalSpy notices(&manager, &QAutoShutdownManager::sigAutoShutdownNotify);

    // The machine slept for two hours: no timer ran, the clock moved on.
    // Waking up (the login manager's PrepareForSleep(false)) runs the
    // overdue action at once.
    ASSERT_EQ(manager.startTask(TaskShutdown, TimeAfterDuration, QStringLiteral("01:00"), false), 0);
    // Only the wall clock changes and no timer is fired, so the wake-up alone has to notice that
    // the deadline passed an hour ago.
    clock.wall = clock.wall.addSecs(2 * 3600);
    power.resume();
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Shutdown);
    EXPECT_FALSE(manager.running);
    power.calls.clear();

    // The clock is set forward while the program runs: the next step of the
    // countdown sees it. A date-and-time task.
    ASSERT_EQ(manager.startTask(TaskRestart, TimeAtDateTime, QStringLiteral("2025/03/02 06:00:00"), true), 0);
    ASSERT_TRUE(manager.clockCheckTimer.isActive());
    // The clock is compared every second while a task is armed, which is how a changed clock is
    // seen without any wake-up.
    EXPECT_EQ(manager.clockCheckTimer.interval(), 1000);
    clock.wall = QDateTime(QDate(2025, 3, 2), QTime(5, 57, 0)); // three minutes before
    fireNow(manager.clockCheckTimer);
    ASSERT_EQ(notices.count(), 1) << "the notice is overdue";
    EXPECT_EQ(notices.takeFirst().at(0).toInt(), 180000);
    EXPECT_FALSE(manager.noticeTimer.isActive());
    EXPECT_TRUE(power.calls.isEmpty());
    // The deadline timer follows the clock: three minutes left, not eight hours.
    EXPECT_LE(manager.deadlineTimer.remainingTime(), 180000);
    // remainingTime() runs in real time, so the lower bound leaves two seconds for a slow test.
    EXPECT_GE(manager.deadlineTimer.remainingTime(), 178000);
    clock.wall = QDateTime(QDate(2025, 3, 2), QTime(6, 0, 0));
    fireNow(manager.clockCheckTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Restart);
    EXPECT_FALSE(manager.clockCheckTimer.isActive());
    power.calls.clear();

    // Set back an hour: the action waits for the clock to come round.
    ASSERT_EQ(manager.startTask(TaskSleep, TimeDaily, QStringLiteral("23:00:00"), false), 0);
    // The clock goes from 06:00 back to 05:00, so 23:00 is now 18 hours away instead of 17.
    clock.wall = clock.wall.addSecs(-3600);
    fireNow(manager.clockCheckTimer);
    EXPECT_TRUE(power.calls.isEmpty());
    EXPECT_GT(manager.deadlineTimer.remainingTime(), 60 * 60 * 1000);
    // A timer that fires while the clock is short of the time waits on.
    fireNow(manager.deadlineTimer);
    EXPECT_TRUE(power.calls.isEmpty());
    EXPECT_TRUE(manager.deadlineTimer.isActive());
    // The clock now stands exactly at the due time, which is enough for the wake-up below to run
    // the action.
    clock.wall = QDateTime(clock.wall.date(), QTime(23, 0, 0));
    power.resume();
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Suspend);

    // Waking up with nothing armed does nothing.
    power.calls.clear();
    power.resume();
    EXPECT_TRUE(power.calls.isEmpty());
}
