/*
 * Checks the floating panel that accompanies a running shutdown task: its texts, its cancel
 * button, its reaction to the action's outcome and its slides at the screen edge. The text tests
 * start a task on the shared manager, show the panel, change the fake clock or idle time, then
 * fire a timer by hand and read the labels. The clock has to move before the timer fires, since
 * the tick computes the text from it. Final positions are read after the slide has finished,
 * whereas isFolded() already changes when it begins.
 */
#include "core/SystemUtils.h"
#include "tests/support/Screenshots.h"
#include "tests/tools/ShutdownTestUtil.h"
#include "tools/shutdown/QDialogShutdownFloat.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// Decodes UTF-8 because the literals hold Chinese text; start() can use fromLatin1() as its time
// texts are plain digits and separators.
QString words(const char *text)
{
    return QStringLiteral("<font style=\"font-size:11px; color:#FFFFFF;\">%1</font>").arg(QString::fromUtf8(text));
}
QString field(const QString &text)
{
    return QStringLiteral("<font style = \"font-size:11px; color:#FE8A10;\"> %1 </font>").arg(text);
}

class ShutdownFloatTest : public testsupport::ShutdownFixture
{
protected:
    void SetUp() override
    {
        ShutdownFixture::SetUp();
        panel = QDialogShutdownFloat::instance();
        manager = QAutoShutdownManager::instance();
    }
    // The panel comes from instance() and is not the test's to delete, so it is hidden instead,
    // before the base fixture cleans up.
    void TearDown() override
    {
        panel->hide();
        ShutdownFixture::TearDown();
    }
    // May be called while a task runs: the new one replaces it without a stop in between. A failed
    // ASSERT leaves just this helper, not the calling test, which would go on with the panel not
    // shown for the new task.
    void start(int taskType, int timeType, const char *text)
    {
        ASSERT_EQ(manager->startTask(taskType, timeType, QString::fromLatin1(text), false), 0);
        panel->showFloatFrom(QPoint(100, 100));
    }
    QString countdown() const { return panel->countdownLabel()->text(); }
    QString detail() const { return panel->detailLabel()->text(); }
    void settle() const { ASSERT_TRUE(testsupport::waitForSlides(panel)); }

    QDialogShutdownFloat *panel = nullptr;
    QAutoShutdownManager *manager = nullptr;
};

} // namespace

TEST_F(ShutdownFloatTest, ADurationCountsDownByTheMinute)
{
    start(TaskPowerOff, TimeAfterDuration, "01:30");
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("关闭电源"));
    EXPECT_EQ(countdown(), QStringLiteral("剩余1小时30分钟"));
    EXPECT_EQ(detail(), QStringLiteral("预计 2025/03/01 23:30:00"));
    ASSERT_TRUE(panel->panelTimer().isActive());
    EXPECT_EQ(panel->panelTimer().interval(), 60000);

    // Created after start(), so the count covers the tick below and not the texts set on showing.
    QSignalSpy sentences(panel, &QDialogShutdownFloat::sigUpdateTimeTypeText);
    // 90 minutes less 31 leave 59, which drops the hour part from label and sentence.
    clock.advance(31 * 60000);
    testsupport::fireNow(panel->panelTimer());
    EXPECT_EQ(countdown(), QStringLiteral("剩余59分钟"));
    ASSERT_EQ(sentences.count(), 1);
    EXPECT_EQ(sentences.at(0).at(0).toString(), words("将于") + field(QStringLiteral("59")) + words("分钟后自动")
                                                    + field(QStringLiteral("关闭电源")));

    // Of the 59 minutes 20 seconds remain, and they show as 1 minute: the rest is rounded up, so
    // the label does not read 0 while the task is still ahead.
    clock.advance((59 * 60 - 20) * 1000);
    testsupport::fireNow(panel->panelTimer());
    EXPECT_EQ(countdown(), QStringLiteral("剩余1分钟"));
    EXPECT_EQ(panel->statusText(), words("将于") + field(QStringLiteral("1")) + words("分钟后自动")
                                       + field(QStringLiteral("关闭电源")));
}

TEST_F(ShutdownFloatTest, IdleTexts)
{
    struct Case
    {
        const char *threshold;
        qint64 idleMsec;
        const char *countdown;
        const char *detail;
    };
    // The countdown is threshold less idle time: 10 min - 3 min = 7 min. At 560000 ms (9 min 20 s)
    // 40 s remain, under a minute, so seconds are shown. 3630000 ms is 1 h 0 min 30 s, the case of
    // zero minutes beyond the hour. Once a threshold reaches an hour, the idle time is written
    // with hours too, even 0.
    const Case cases[] = {
        {"00:10", 0, "等待空闲", "需连续空闲满0小时10分钟"},
        {"00:10", 180000, "再空闲7分钟", "门槛10分钟 · 已空闲3分钟"},
        {"00:10", 560000, "再空闲40秒钟", "门槛10分钟 · 已空闲9分钟"},
        // Idle minutes beyond the whole hours are 0: waiting again.
        {"02:00", 3630000, "等待空闲", "需连续空闲满2小时0分钟"},
        {"02:00", 3900000, "再空闲55分钟", "门槛2小时0分钟 · 已空闲1小时5分钟"},
        {"01:30", 600000, "再空闲1小时20分钟", "门槛1小时30分钟 · 已空闲0小时10分钟"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.countdown);
        start(TaskLock, TimeWhenIdle, c.threshold);
        ASSERT_TRUE(panel->panelTimer().isActive());
        // Idle tasks tick every second, not every minute, because their text can count seconds.
        EXPECT_EQ(panel->panelTimer().interval(), 1000);
        power.idleMsec = c.idleMsec;
        testsupport::fireNow(panel->panelTimer());
        EXPECT_EQ(countdown(), QString::fromUtf8(c.countdown));
        EXPECT_EQ(detail(), QString::fromUtf8(c.detail));
    }

    start(TaskLock, TimeWhenIdle, "00:10");
    // No timer fires between these changes and the checks: statusText() reads the idle time when
    // it is called.
    power.idleMsec = 180000;
    EXPECT_EQ(panel->statusText(),
              words("再空闲") + field(QStringLiteral("7")) + words("分钟后自动") + field(QStringLiteral("锁屏")));
    power.idleMsec = 560000;
    EXPECT_EQ(panel->statusText(),
              words("再空闲") + field(QStringLiteral("40")) + words("秒钟后自动") + field(QStringLiteral("锁屏")));
    power.idleMsec = 0;
    EXPECT_EQ(panel->statusText(), words("正在等待电脑空闲，连续空闲") + field(QStringLiteral("0")) + words("小时")
                                       + field(QStringLiteral("10")) + words("分钟后自动")
                                       + field(QStringLiteral("锁屏")));
    // Without an idle time the labels stay as they are.
    power.idleKnown = false;
    EXPECT_EQ(panel->statusText(), words("电脑空闲满") + field(QStringLiteral("0")) + words("小时")
                                       + field(QStringLiteral("10")) + words("分钟后自动")
                                       + field(QStringLiteral("锁屏")));
    // The panel timer has not fired since the last start(), so the label holds its opening text,
    // and a tick without an idle time must leave it there.
    testsupport::fireNow(panel->panelTimer());
    EXPECT_EQ(countdown(), QStringLiteral("等待空闲"));
}

TEST_F(ShutdownFloatTest, DailyAndDateTimeTexts)
{
    start(TaskRestart, TimeDaily, "06:00:00");
    EXPECT_EQ(countdown(), QStringLiteral("每天06:00:00"));
    EXPECT_EQ(detail(), QStringLiteral("下次 明日06:00:00 · 约 8 小时"));
    // The timer stays off for daily and date tasks, even though the date task's label names the
    // time left; durations and idle tasks use it.
    EXPECT_FALSE(panel->panelTimer().isActive());
    EXPECT_EQ(panel->statusText(), words("将于每天") + field(QStringLiteral("06:00:00")) + words("自动")
                                       + field(QStringLiteral("重启")));

    // Past midnight the same task falls on the current day: 05:00 to 06:00 is 1 hour 0 minutes,
    // without the word for tomorrow. From this clock 14:05 is 9 hours 5 minutes away.
    clock.wall = QDateTime(QDate(2025, 3, 2), QTime(5, 0, 0));
    start(TaskRestart, TimeDaily, "06:00:00");
    EXPECT_EQ(detail(), QStringLiteral("下次 约 1 小时 0 分钟"));

    start(TaskShutdown, TimeAtDateTime, "2025/03/02 14:05:00");
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("关机"));
    EXPECT_EQ(countdown(), QStringLiteral("剩余9小时5分钟"));
    EXPECT_EQ(detail(), QStringLiteral("2025/03/02 14:05:00"));
    EXPECT_FALSE(panel->panelTimer().isActive());
    EXPECT_EQ(panel->statusText(), words("将于") + field(QStringLiteral("2025/03/02 14:05:00")) + words("自动")
                                       + field(QStringLiteral("关机")));

    manager->stopTask(true);
    EXPECT_TRUE(panel->statusText().isEmpty());
}

TEST_F(ShutdownFloatTest, CancelOnlyAfterConfirmation)
{
    start(TaskShutdown, TimeAfterDuration, "00:30");
    QSignalSpy stopped(panel, &QDialogShutdownFloat::sigStopTask);
    // Unlike at the dialog's cancel button, a closed box counts as a no here, so both answers must
    // leave task, panel and signal count alone.
    for (int keep : {int(QDialogEx::ResultNo), int(QDialogEx::ResultClosed)}) {
        SCOPED_TRACE(testing::Message() << keep);
        boxes.answer = keep;
        panel->cancelButton()->click();
        EXPECT_TRUE(manager->running);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(stopped.count(), 0);
    }
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("确定要取消当前任务吗？"));
    EXPECT_EQ(boxes.titles[0], QStringLiteral("自动关机助手"));
    EXPECT_EQ(boxes.flags[0], 0x24);

    boxes.answer = QDialogEx::ResultYes;
    panel->cancelButton()->click();
    EXPECT_FALSE(manager->running);
    EXPECT_FALSE(QFile::exists(QAutoShutdownManager::taskFilePath()));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->panelTimer().isActive());
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(ShutdownFloatTest, HidesWhenTheActionRanOrFailed)
{
    start(TaskLock, TimeAfterDuration, "00:01");
    clock.advance(60000);
    testsupport::fireNow(manager->deadlineTimer);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(boxes.texts.isEmpty());

    power.failure = QStringLiteral("找不到当前用户的登录会话");
    start(TaskLock, TimeAfterDuration, "00:01");
    clock.advance(60000);
    testsupport::fireNow(manager->deadlineTimer);
    EXPECT_FALSE(panel->isVisible());
    // The panel is hidden as soon as the timer call returns, but the message may need the event
    // loop to appear, so wait up to 2 s for it.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !boxes.texts.isEmpty(); }, 2000));
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes.texts[0], QStringLiteral("未能执行“锁屏”：找不到当前用户的登录会话"));
    EXPECT_EQ(boxes.flags[0], 0x10);
}

TEST_F(ShutdownFloatTest, SlidesIntoTheRightEdgeAndOutOnHover)
{
    const QRect area = screenGeometry(true);
    const QRect screen = screenGeometry(false);
    ASSERT_TRUE(area.isValid());
    ASSERT_EQ(manager->startTask(TaskShutdown, TimeDaily, QStringLiteral("06:00:00"), false), 0);
    panel->showFloat();
    EXPECT_TRUE(panel->isFolded());
    settle();
    EXPECT_EQ(panel->size(), QSize(336, 76));
    // QRect::right() is the last column inside the rectangle, so right() - 43 leaves 44 columns in
    // view: with right() at 1919 the panel starts at 1876. Below it 21 rows stay free.
    EXPECT_EQ(panel->x(), area.right() - 43);
    EXPECT_EQ(panel->geometry().bottom(), area.bottom() - 21);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(panel, &enter);
    EXPECT_FALSE(panel->isFolded());
    settle();
    EXPECT_EQ(panel->geometry().right(), screen.right());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel, &leave);
    EXPECT_TRUE(panel->isFolded());
    settle();
    // After hovering, the panel folds against the whole screen, not the work area that showFloat()
    // used; the two differ where a taskbar takes the right side.
    EXPECT_EQ(panel->x(), screen.right() - 43);

    // Away from the edge nothing slides.
    panel->move(100, 100);
    QCoreApplication::sendEvent(panel, &enter);
    QCoreApplication::sendEvent(panel, &leave);
    settle();
    EXPECT_FALSE(panel->isFolded());
    EXPECT_EQ(panel->pos(), QPoint(100, 100));

    // The fold button: to the corner, then into the edge (one column of the
    // work area stays free right of the corner).
    panel->foldButton()->click();
    EXPECT_TRUE(panel->isFolded());
    settle();
    EXPECT_EQ(panel->x(), area.right() - 44);
    EXPECT_EQ(panel->geometry().bottom(), area.bottom() - 21);
}

TEST_F(ShutdownFloatTest, ReleasedAtTheEdgeItSlidesInAndStaysOnTheScreen)
{
    const QRect screen = screenGeometry(false);
    ASSERT_EQ(manager->startTask(TaskShutdown, TimeDaily, QStringLiteral("06:00:00"), false), 0);
    panel->showFloatFrom(QPoint(100, 100));
    settle();

    struct Case
    {
        QPoint at;
        int top;
    };
    // The panel is 336 wide and 76 high. At screen.right() - 200 its last column lies 135 past the
    // screen's, so a release folds it. In the last case y becomes screen.bottom() - 75, which puts
    // the panel's last row on the screen's last row.
    const Case cases[] = {
        {QPoint(screen.right() - 200, 300), 300},          // its right edge past the screen's
        {QPoint(screen.right() - 200, -30), screen.top()}, // above the top: on the top
        {QPoint(screen.right() - 200, screen.bottom() - 20), screen.bottom() - 75}, // below the bottom
    };
    for (const Case &c : cases) {
        panel->move(c.at);
        const QPoint inside(20, 20);
        // Press and release hit the same point with no drag between them, so the release has to
        // judge the panel's position itself, not a distance moved.
        QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, inside);
        EXPECT_TRUE(panel->isFolded());
        settle();
        EXPECT_EQ(panel->x(), screen.right() - 43);
        EXPECT_EQ(panel->y(), c.top);
    }
    // Released in the open: it stays.
    panel->move(200, 200);
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    settle();
    EXPECT_FALSE(panel->isFolded());
    EXPECT_EQ(panel->pos(), QPoint(200, 200));
}

TEST_F(ShutdownFloatTest, SaysBeforeTheTimeWhenTheActionCannotBeForced)
{
    const QString reason = QStringLiteral("系统要求管理员授权，无法在无人值守时执行");
    // The warning is expected as soon as the panel shows, so the refusal has to be in place before
    // start().
    power.forceRefusal = reason;
    start(TaskShutdown, TimeAfterDuration, "01:30");
    const QString warning = QStringLiteral("到时可能无法关机：") + reason;
    EXPECT_EQ(panel->detailLabel()->toolTip(), warning);
    // The row is too narrow for all of it: the start of the warning, elided.
    EXPECT_TRUE(detail().startsWith(QStringLiteral("到时可能无法关机："))) << qPrintable(detail());
    EXPECT_TRUE(panel->detailLabel()->styleSheet().contains(QStringLiteral("#E5484D")));
    EXPECT_EQ(countdown(), QStringLiteral("剩余1小时30分钟"));
    settle();
    testsupport::saveScreenshot(testsupport::renderWidget(panel, QColor(0xD0, 0xD4, 0xDA)),
                                "shutdown-float-refused.png");
    // It stays through the countdown's steps.
    clock.advance(60000);
    testsupport::fireNow(panel->panelTimer());
    EXPECT_TRUE(detail().startsWith(QStringLiteral("到时可能无法关机：")));

    // Allowed again: the ordinary detail comes back at the next question.
    power.forceRefusal.clear();
    clock.advance(30000);
    // This fires the manager's timer, not the panel's, because its check brings the new answer
    // about forcing. 90 s have passed, yet the estimate is still 23:30:00: it is the fixed
    // deadline, 22:00:00 plus 1:30.
    testsupport::fireNow(manager->clockCheckTimer);
    EXPECT_EQ(detail(), QStringLiteral("预计 2025/03/01 23:30:00"));
    EXPECT_TRUE(panel->detailLabel()->toolTip().isEmpty());
    EXPECT_FALSE(panel->detailLabel()->styleSheet().contains(QStringLiteral("#E5484D")));

    // An idle task says it too.
    power.forceRefusal = QStringLiteral("系统不允许强制注销（有程序阻止且没有忽略的权限）");
    // The warning takes the place of the idle detail as well, and names logging off instead of
    // shutting down.
    start(TaskLogOff, TimeWhenIdle, "00:30");
    EXPECT_TRUE(detail().startsWith(QStringLiteral("到时可能无法注销："))) << qPrintable(detail());
}
