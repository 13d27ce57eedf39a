/*
 * Drives the shutdown dialog with a fake clock, fake power calls and scripted message boxes, and
 * checks what reaches the shared task manager. A test opens the dialog, picks tiles and fills
 * fields, clicks start or cancel, then compares the manager's fields, the task file, the status
 * sentence and the buttons. The answer of a message box is set before the click, because the click
 * returns with the box already answered. Deadlines pass by advancing the clock and then firing a
 * manager timer by hand.
 */
#include "tests/tools/ShutdownTestUtil.h"
#include "tools/shutdown/QDialogShutdownFloat.h"
#include "tools/shutdown/QDialogToolShutdown.h"
#include "widgets/QCheckBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/edits/QDateEditKx.h"
#include "widgets/edits/QTimeEditKx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using platform::PowerAction;

namespace {

// Status texts are compared as whole strings, so spaces inside the tags count. kField has a space
// on both sides of the value, kName just one before it. The sentence being edited ends with kName;
// that of a running task matches the panel's and ends with kField.
const QString kWords = QStringLiteral("<font style=\"font-size:11px; color:#FFFFFF;\">%1</font>");
const QString kField = QStringLiteral("<font style = \"font-size:11px; color:#FE8A10;\"> %1 </font>");
const QString kName = QStringLiteral("<font style = \"font-size:11px; color:#FE8A10;\"> %1</font>");

class ShutdownDialogTest : public testsupport::ShutdownWindowsFixture
{
protected:
    // Clock changes or tasks that the dialog should find on opening belong before this call.
    // show() matters too: isVisible() is false for the buttons of a window that was never shown,
    // and both state checks below would fail.
    QDialogToolShutdown *open()
    {
        dialog = new QDialogToolShutdown;
        dialog->show();
        return dialog;
    }
    // Demands one state of both tile groups, the editors and the notice box. A mix gives false for
    // either argument, so inputsEnabled(false) means all locked and is not the opposite of
    // inputsEnabled(true).
    bool inputsEnabled(bool on) const
    {
        for (QAbstractButton *b : dialog->taskGroup()->buttons() + dialog->timeGroup()->buttons())
            if (b->isEnabled() != on)
                return false;
        for (QWidget *w : dialog->editors())
            if (w->isEnabled() != on)
                return false;
        return dialog->notifyCheckBox()->isEnabled() == on;
    }
    // Looks at both buttons, so a dialog showing both or neither is neither running nor editing.
    bool showsRunning() const
    {
        return dialog->cancelButton()->isVisible() && !dialog->startButton()->isVisible();
    }
    bool showsEditing() const
    {
        return !dialog->cancelButton()->isVisible() && dialog->startButton()->isVisible();
    }
};

} // namespace

TEST_F(ShutdownDialogTest, StartingUntouchedGivesAShutdownInAnHour)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("自动关机助手"));
    EXPECT_EQ(dialog->size(), QSize(536, 416));
    EXPECT_EQ(dialog->systemTimeLabel()->text(), QStringLiteral("系统时间 2025/03/01 22:00:00"));
    EXPECT_EQ(dialog->statusLabel()->text(),
              kWords.arg(QStringLiteral("将于")) + kField.arg(QStringLiteral("2025/03/01 23:00:00"))
                  + kWords.arg(QStringLiteral("自动")) + kName.arg(QStringLiteral("关机")));
    EXPECT_TRUE(showsEditing());
    // Only the checked time tile's editors take input.
    EXPECT_TRUE(dialog->dateEdit()->isEnabled());
    EXPECT_TRUE(dialog->timeEdit()->isEnabled());
    EXPECT_FALSE(dialog->durationHourEdit()->isEnabled());
    EXPECT_FALSE(dialog->dailyTimeEdit()->isEnabled());
    EXPECT_FALSE(dialog->idleMinuteEdit()->isEnabled());

    dialog->startButton()->click();
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    EXPECT_TRUE(manager->running);
    EXPECT_EQ(manager->taskType, TaskShutdown);
    EXPECT_EQ(manager->timeType, TimeAtDateTime);
    EXPECT_EQ(manager->timeText, QStringLiteral("2025/03/01 23:00:00"));
    EXPECT_FALSE(manager->notify);
    // From 22:00:00 to 23:00:00 are 3600 s, hence 3600000 ms.
    EXPECT_EQ(manager->deadlineTimer.interval(), 3600000);
    EXPECT_TRUE(showsRunning());
    EXPECT_TRUE(inputsEnabled(false));
    EXPECT_TRUE(QDialogShutdownFloat::instance()->isVisible());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(ShutdownDialogTest, HourAndMinuteFieldsAreNormalised)
{
    open();
    struct Case
    {
        QLineEditKx *edit;
        const char *typed;
        const char *shown;
    };
    // Minutes are padded to two digits, hours are not: "7" becomes "07" as minutes, "05" becomes
    // "5" as hours. An empty field turns into zero in the same style. Surplus leading zeros go
    // ("053" to "53"), and 24, beyond the last hour of a day, is cut to "2".
    const Case cases[] = {
        {dialog->durationMinuteEdit(), "7", "07"},  {dialog->durationMinuteEdit(), "", "00"},
        {dialog->durationMinuteEdit(), "45", "45"}, {dialog->durationMinuteEdit(), "053", "53"},
        {dialog->idleMinuteEdit(), "5", "05"},      {dialog->durationHourEdit(), "05", "5"},
        {dialog->durationHourEdit(), "00", "0"},    {dialog->durationHourEdit(), "", "0"},
        {dialog->durationHourEdit(), "24", "2"},    {dialog->durationHourEdit(), "9", "9"},
        {dialog->idleHourEdit(), "023", "23"},      {dialog->idleHourEdit(), "", "0"},
    };
    for (const Case &c : cases) {
        c.edit->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // Typing goes through the validators the same way.
    dialog->timeGroup()->button(TimeAfterDuration)->click();
    dialog->durationMinuteEdit()->clear();
    QTest::keyClicks(dialog->durationMinuteEdit(), QStringLiteral("7"));
    EXPECT_EQ(dialog->durationMinuteEdit()->text(), QStringLiteral("07"));
    // The sentence follows the fields before any start and takes their normalised texts: "5"
    // hours, "07" minutes.
    dialog->durationHourEdit()->setText(QStringLiteral("5"));
    EXPECT_EQ(dialog->statusLabel()->text(),
              kWords.arg(QStringLiteral("将于")) + kField.arg(QStringLiteral("5"))
                  + kWords.arg(QStringLiteral("小时")) + kField.arg(QStringLiteral("07"))
                  + kWords.arg(QStringLiteral("分钟后自动")) + kName.arg(QStringLiteral("关机")));
}

TEST_F(ShutdownDialogTest, EachTimeTileBuildsItsTimeText)
{
    open();
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    dialog->taskGroup()->button(TaskSleep)->click();
    dialog->notifyCheckBox()->setChecked(true);

    dialog->timeGroup()->button(TimeDaily)->click();
    EXPECT_TRUE(dialog->dailyTimeEdit()->isEnabled());
    EXPECT_FALSE(dialog->dateEdit()->isEnabled());
    dialog->dailyTimeEdit()->setTime(QTime(6, 5, 0));
    EXPECT_EQ(dialog->statusLabel()->text(),
              kWords.arg(QStringLiteral("将于每天")) + kField.arg(QStringLiteral("06:05:00"))
                  + kWords.arg(QStringLiteral("自动")) + kName.arg(QStringLiteral("休眠")));
    dialog->startButton()->click();
    EXPECT_EQ(manager->timeText, QStringLiteral("06:05:00"));
    EXPECT_EQ(manager->taskType, TaskSleep);
    EXPECT_TRUE(manager->notify);
    // Stops the task on the manager, without the cancel button and its question. slotTaskDone()
    // then puts the dialog back to editing: starting locked the tiles, and click() on a disabled
    // button does nothing, so the next tile could not be chosen.
    manager->stopTask(true);
    dialog->slotTaskDone();

    dialog->timeGroup()->button(TimeWhenIdle)->click();
    dialog->idleHourEdit()->setText(QStringLiteral("1"));
    dialog->idleMinuteEdit()->setText(QStringLiteral("5"));
    dialog->startButton()->click();
    EXPECT_EQ(manager->timeType, TimeWhenIdle);
    // The time text pads both parts, although the hour field itself shows "1".
    EXPECT_EQ(manager->timeText, QStringLiteral("01:05"));
    manager->stopTask(true);
    dialog->slotTaskDone();

    dialog->timeGroup()->button(TimeAfterDuration)->click();
    dialog->durationHourEdit()->setText(QStringLiteral("12"));
    dialog->startButton()->click();
    // The minute field was not touched, so 59 is its preset. The deadline is 12 * 60 + 59 = 779
    // minutes, or 46740000 ms.
    EXPECT_EQ(manager->timeText, QStringLiteral("12:59"));
    EXPECT_EQ(manager->deadlineTimer.interval(), (12 * 60 + 59) * 60000);
}

TEST_F(ShutdownDialogTest, ATaskDueAtOnceIsConfirmedFirst)
{
    open();
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    // Both time types that take hours and minutes can be due at once. A pass goes through refusal,
    // a closed box and agreement, and ends with the dialog editing again, because the next one
    // needs enabled tiles.
    for (int timeType : {TimeAfterDuration, TimeWhenIdle}) {
        SCOPED_TRACE(testing::Message() << timeType);
        dialog->taskGroup()->button(TaskRestart)->click();
        dialog->timeGroup()->button(timeType)->click();
        QLineEditKx *hours = timeType == TimeAfterDuration ? dialog->durationHourEdit() : dialog->idleHourEdit();
        QLineEditKx *minutes =
            timeType == TimeAfterDuration ? dialog->durationMinuteEdit() : dialog->idleMinuteEdit();
        hours->setText(QStringLiteral("0"));
        minutes->setText(QStringLiteral("00"));

        boxes.texts.clear();
        boxes.answer = QDialogEx::ResultNo; // "取消"
        dialog->startButton()->click();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], QStringLiteral("时间设定为0小时0分钟，“重启”将立即执行。确定要开始任务吗？"));
        EXPECT_EQ(boxes.flags[0], 0x24);
        EXPECT_FALSE(manager->running);
        // The file may be written only after the user agrees; otherwise a refused task would stay
        // on disk.
        EXPECT_FALSE(taskFileExists());
        EXPECT_TRUE(showsEditing());

        boxes.answer = QDialogEx::ResultClosed; // the box closed: no agreement either
        dialog->startButton()->click();
        EXPECT_FALSE(manager->running);

        boxes.answer = QDialogEx::ResultYes; // "确定"
        dialog->startButton()->click();
        EXPECT_TRUE(manager->running);
        EXPECT_TRUE(showsRunning());
        manager->stopTask(true);
        dialog->slotTaskDone();
    }
    // One minute ahead is not "at once": no question.
    dialog->durationMinuteEdit()->setText(QStringLiteral("01"));
    dialog->timeGroup()->button(TimeAfterDuration)->click();
    boxes.texts.clear();
    dialog->startButton()->click();
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_TRUE(manager->running);
    // Covers the whole test: the two agreed tasks due at once were stopped right after starting,
    // and the start itself must not perform the action.
    EXPECT_TRUE(power.calls.isEmpty());
}

TEST_F(ShutdownDialogTest, APastTimeIsRefusedWithAMessage)
{
    open();
    // The editors were filled more than an hour ago.
    clock.advance(2 * 3600 * 1000);
    // The clock now stands at 2025/03/02 00:00:00 while the editors keep 2025/03/01 23:00:00, so
    // the chosen moment is an hour past when start is clicked.
    boxes.answer = QDialogEx::ResultOk;
    dialog->startButton()->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("启动任务失败，当前已过了指定时间！"));
    EXPECT_EQ(boxes.titles[0], QStringLiteral("开始任务"));
    EXPECT_EQ(boxes.flags[0], 0x10);
    EXPECT_FALSE(QAutoShutdownManager::instance()->running);
    EXPECT_TRUE(showsEditing());
    EXPECT_TRUE(dialog->taskGroup()->button(TaskShutdown)->isEnabled());
    EXPECT_FALSE(QDialogShutdownFloat::instance()->isVisible());
}

TEST_F(ShutdownDialogTest, OpeningWhileADailyTaskRunsShowsThatTask)
{
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    // Started before the dialog exists, so the dialog has to take task, time type and notice from
    // the manager instead of its presets. startTask() returns 0 when it accepts the task.
    ASSERT_EQ(manager->startTask(TaskRestart, TimeDaily, QStringLiteral("06:00:00"), true), 0);
    open();
    EXPECT_EQ(dialog->taskGroup()->checkedId(), TaskRestart);
    EXPECT_EQ(dialog->timeGroup()->checkedId(), TimeDaily);
    EXPECT_TRUE(dialog->notifyCheckBox()->isChecked());
    EXPECT_TRUE(inputsEnabled(false));
    EXPECT_TRUE(showsRunning());
    EXPECT_EQ(dialog->statusLabel()->text(), QDialogShutdownFloat::instance()->statusText());
    EXPECT_EQ(dialog->statusLabel()->text(),
              kWords.arg(QStringLiteral("将于每天")) + kField.arg(QStringLiteral("06:00:00"))
                  + kWords.arg(QStringLiteral("自动")) + kField.arg(QStringLiteral("重启")));
}

TEST_F(ShutdownDialogTest, CancellingAsksAndOnlyTheSecondButtonKeepsTheTask)
{
    open();
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    dialog->startButton()->click();
    ASSERT_TRUE(manager->running);
    ASSERT_TRUE(taskFileExists());

    boxes.answer = QDialogEx::ResultNo; // "取消": keep it
    dialog->cancelButton()->click();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("确定要取消当前任务吗？"));
    EXPECT_EQ(boxes.titles[0], QStringLiteral("自动关机助手"));
    EXPECT_TRUE(manager->running);
    EXPECT_TRUE(showsRunning());

    // Closing the box with its title-bar button cancels.
    boxes.answer = QDialogEx::ResultClosed;
    // A closed box is read differently by the dialog's two questions: here it goes through with
    // the cancel, while for a task due at once it means no. The panel's own cancel button keeps
    // the task on a closed box.
    dialog->cancelButton()->click();
    EXPECT_FALSE(manager->running);
    EXPECT_FALSE(taskFileExists());
    EXPECT_TRUE(showsEditing());
    EXPECT_TRUE(inputsEnabled(true));
    EXPECT_FALSE(QDialogShutdownFloat::instance()->isVisible());
}

TEST_F(ShutdownDialogTest, TheDialogFollowsThePanelAndTheAction)
{
    open();
    QAutoShutdownManager *manager = QAutoShutdownManager::instance();
    dialog->timeGroup()->button(TimeAfterDuration)->click();
    dialog->durationMinuteEdit()->setText(QStringLiteral("01"));
    dialog->startButton()->click();
    ASSERT_TRUE(showsRunning());

    // Cancelled on the panel.
    boxes.answer = QDialogEx::ResultYes;
    // The task ends in the other window, so the dialog has to unlock without a click of its own.
    QDialogShutdownFloat::instance()->cancelButton()->click();
    EXPECT_FALSE(manager->running);
    EXPECT_TRUE(showsEditing());
    EXPECT_TRUE(inputsEnabled(true));

    // The action ran.
    dialog->startButton()->click();
    ASSERT_TRUE(showsRunning());
    // Clock first, timer second: firing the timer does not move the fake clock, and the task is
    // due after 60000 ms.
    clock.advance(60000);
    testsupport::fireNow(manager->deadlineTimer);
    ASSERT_EQ(power.calls.size(), 1);
    EXPECT_TRUE(showsEditing());
    EXPECT_TRUE(inputsEnabled(true));

    // The action failed: the dialog takes input again as well.
    power.failure = QStringLiteral("系统拒绝了此操作（没有权限）");
    dialog->startButton()->click();
    clock.advance(60000);
    testsupport::fireNow(manager->deadlineTimer);
    EXPECT_TRUE(showsEditing());
}

TEST_F(ShutdownDialogTest, ClickingATileSwitchesTheEditors)
{
    open();
    // Elsewhere tiles are switched with click(), which has no position. Here a mouse press and
    // release are sent, so the tile must also accept the point that was hit.
    QAbstractButton *idle = dialog->timeGroup()->button(TimeWhenIdle);
    // A click on the tile's name, left of its editors.
    QTest::mouseClick(idle, Qt::LeftButton, Qt::NoModifier, QPoint(20, idle->height() / 2));
    EXPECT_EQ(dialog->timeGroup()->checkedId(), TimeWhenIdle);
    EXPECT_TRUE(dialog->idleHourEdit()->isEnabled());
    EXPECT_FALSE(dialog->dateEdit()->isEnabled());
    EXPECT_EQ(dialog->statusLabel()->text(),
              kWords.arg(QStringLiteral("电脑空闲满")) + kField.arg(QStringLiteral("0"))
                  + kWords.arg(QStringLiteral("小时")) + kField.arg(QStringLiteral("59"))
                  + kWords.arg(QStringLiteral("分钟后自动")) + kName.arg(QStringLiteral("关机")));
}
