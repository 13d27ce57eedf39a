// The scheduled-shutdown tool end to end, the way a user meets it: a lock in
// one minute with the notice, started from the dialog; a cancel that forgets
// the task; a daily task that comes back at the next start of the program.

#include "core/SystemUtils.h"
#include "tests/tools/ShutdownTestUtil.h"
#include "tools/shutdown/QDialogShutdownFloat.h"
#include "tools/shutdown/QDialogToolShutdown.h"
#include "widgets/QCheckBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

using platform::PowerAction;

namespace {

class ShutdownScenario : public testsupport::ShutdownWindowsFixture
{};

} // namespace

TEST_F(ShutdownScenario, LockInOneMinuteWithTheNotice)
{
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    QDialogShutdownFloat *panel = QDialogShutdownFloat::instance();
    QSignalSpy notices(manager, &QAutoShutdownManager::sigAutoShutdownNotify);

    dialog = new QDialogToolShutdown;
    dialog->show();
    dialog->taskGroup()->button(TaskLock)->click();
    dialog->timeGroup()->button(TimeAfterDuration)->click();
    dialog->durationHourEdit()->setText(QStringLiteral("0"));
    dialog->durationMinuteEdit()->setText(QStringLiteral("1"));
    dialog->notifyCheckBox()->setChecked(true);
    dialog->startButton()->click();

    // Less than five minutes ahead: the notice at once, with its words.
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toInt(), 60000);
    EXPECT_EQ(manager->noticeText(60000), QStringLiteral("电脑将于1分钟后自动锁屏。"));
    EXPECT_EQ(taskFile(), QByteArray("{\n   \"notify\" : true,\n   \"tasktype\" : 5,\n   \"time\" : \"00:01\",\n"
                                     "   \"timetype\" : 1\n}\n"));

    // The panel comes from the dialog's corner, shows the countdown and
    // slides into the edge.
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("锁屏"));
    EXPECT_EQ(panel->countdownLabel()->text(), QStringLiteral("剩余1分钟"));
    ASSERT_TRUE(testsupport::waitForSlides(panel));
    EXPECT_EQ(panel->pos(), panel->cornerPosition());
    panel->foldButton()->click();
    ASSERT_TRUE(testsupport::waitForSlides(panel));
    EXPECT_TRUE(panel->isFolded());
    EXPECT_EQ(panel->x(), screenGeometry(true).right() - 44);

    clock.advance(30000);
    testsupport::fireNow(panel->panelTimer());
    EXPECT_EQ(panel->countdownLabel()->text(), QStringLiteral("剩余1分钟"));
    EXPECT_TRUE(power.calls.isEmpty());

    clock.advance(30000);
    testsupport::fireNow(manager->deadlineTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Lock);
    EXPECT_FALSE(power.calls[0].force);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(dialog->startButton()->isVisible());
    EXPECT_FALSE(manager->running);
    EXPECT_EQ(notices.count(), 1);
    // The action leaves the file; a cancel of the next task removes it.
    EXPECT_TRUE(taskFileExists());

    dialog->startButton()->click();
    ASSERT_TRUE(manager->running);
    boxes.answer = QDialogEx::ResultYes;
    dialog->cancelButton()->click();
    EXPECT_FALSE(taskFileExists());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(power.calls.size(), 1);
}

TEST_F(ShutdownScenario, ADailyTaskIsResumedAfterARestart)
{
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    QDialogShutdownFloat *panel = QDialogShutdownFloat::instance();
    ASSERT_EQ(manager->startTask(TaskShutdown, TimeDaily, QStringLiteral("06:00:00"), false), 0);
    // The program quits: the timers stop, the file stays.
    manager->stopTask(false);
    ASSERT_TRUE(taskFileExists());

    // The next start reads the file and the main window resumes the task.
    clock.wall = QDateTime(QDate(2025, 3, 2), QTime(5, 0, 0));
    QAutoShutdownManager nextStart;
    ASSERT_TRUE(nextStart.resumeDailyTask());
    EXPECT_EQ(nextStart.deadlineTimer.interval(), 3600000);

    // The program's own manager does the same, and the panel slides in.
    ASSERT_TRUE(manager->resumeDailyTask());
    panel->showFloat();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isFolded());
    EXPECT_EQ(panel->countdownLabel()->text(), QStringLiteral("每天06:00:00"));
    EXPECT_EQ(panel->detailLabel()->text(), QStringLiteral("下次 约 1 小时 0 分钟"));

    clock.advance(3600000);
    testsupport::fireNow(manager->deadlineTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_EQ(power.calls[0].action, PowerAction::Shutdown);
    // It ran once in this run; the file still holds it for the next start.
    EXPECT_FALSE(manager->running);
    QAutoShutdownManager startAfterThat;
    EXPECT_EQ(startAfterThat.timeType, TimeDaily);
    EXPECT_TRUE(startAfterThat.resumeDailyTask());
    nextStart.stopTask(false);
    startAfterThat.stopTask(false);
}
