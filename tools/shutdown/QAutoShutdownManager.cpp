/*
 * Runs one scheduled power action from start to finish. startTask turns the time text into a
 * delay, armDeadline makes that a wall-clock deadline, and the deadline timer, or the polling
 * timer of an idle task, leads to executeTask, which requests the action, clears the state and
 * emits the outcome. slotTimeout and slotClockCheck both compare the stored deadline with the wall
 * clock, and whichever finds it reached first acts. endTask clears the type members but leaves the
 * task file alone.
 */
#include "QAutoShutdownManager.h"

#include "core/AtomicFile.h"
#include "core/JsonRead.h"
#include "core/QSettingManager.h"
#include "platform/power.h"
#include "tools/data/ToolsLog.h"
#include "tools/shutdown/AutoShutdownClock.h"

#include <QDateTime>
#include <QFile>
#include <QTime>

#include <json/json.h>

#include <limits>
#include <memory>

namespace {

constexpr int kIdlePollMs = 10000;
constexpr qint64 kNoticeLeadMs = 300000;
// The same lead as above in seconds, for idle tasks; change both together.
constexpr int kNoticeLeadSeconds = 300;
// The longest wait one QTimer can hold.
constexpr qint64 kLongestTimerWaitMs = std::numeric_limits<int>::max();
// How often the wall clock is read again while a deadline is armed (the
// countdown's step), and how often the system is asked about forcing.
constexpr int kClockCheckMs = 1000;
constexpr qint64 kForcingCheckMs = 30000;
// A timer that is off from the wall clock by more than this is re-armed.
constexpr qint64 kClockSlackMs = 1000;

qint64 wallMsec()
{
    return AutoShutdownClock::current().now().toMSecsSinceEpoch();
}

const char *const kDateTimeFormat = "yyyy/MM/dd hh:mm:ss";

// Relies on the task types being numbered without gaps from TaskShutdown to TaskLock.
bool knownTaskType(int taskType)
{
    return taskType >= TaskShutdown && taskType <= TaskLock;
}

// An unlisted number falls through to Shutdown, so callers must check knownTaskType first.
platform::PowerAction powerAction(int taskType)
{
    switch (taskType) {
    case TaskRestart: return platform::PowerAction::Restart;
    case TaskLogOff: return platform::PowerAction::LogOff;
    case TaskSleep: return platform::PowerAction::Suspend;
    case TaskPowerOff: return platform::PowerAction::PowerOff;
    case TaskLock: return platform::PowerAction::Lock;
    default: return platform::PowerAction::Shutdown;
    }
}

// "hh:mm" as seconds; -1 when it does not parse.
qint64 hoursMinutesSeconds(const QString &text)
{
    // "01:30" gives 5400 and "00:00" a valid 0; "24:00" is no time of day and gives -1.
    const QTime t = QTime::fromString(text, QStringLiteral("hh:mm"));
    return t.isValid() ? qint64(t.hour()) * 3600 + t.minute() * 60 : -1;
}

// Rounds up, so the text never promises less time than is left: 299000 ms reads as 5 minutes,
// 59500 ms as 60 seconds.
QString durationWords(qint64 msec)
{
    if (msec >= 60000)
        return QStringLiteral("%1分钟").arg((msec + 59999) / 60000);
    return QStringLiteral("%1秒").arg((msec + 999) / 1000);
}

} // namespace

QAutoShutdownManager *QAutoShutdownManager::instance()
{
    static QAutoShutdownManager manager;
    return &manager;
}

QAutoShutdownManager::QAutoShutdownManager()
{
    for (QTimer *timer : {&deadlineTimer, &idleTimer, &noticeTimer})
        connect(timer, &QTimer::timeout, this, &QAutoShutdownManager::slotTimeout);
    connect(&clockCheckTimer, &QTimer::timeout, this, &QAutoShutdownManager::slotClockCheck);
    // Coarse timers may fire a little early; the waits are checked anyway,
    // precise ones just need fewer checks.
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    noticeTimer.setTimerType(Qt::PreciseTimer);
    idleTimer.setProperty("notified", false);
    // No timer runs while the machine sleeps: the clock is read again as
    // soon as it wakes.
    platform::powerBackend().watchResume(this, [this]() { slotClockCheck(); });
    // The members may now describe a task while running is still false; resumeDailyTask depends on
    // that state.
    loadConfig();
}

QAutoShutdownManager::~QAutoShutdownManager() = default;

QString QAutoShutdownManager::taskFilePath()
{
    return QSettingManager::appSubDir(2) + QStringLiteral("autoshutdown.json");
}

int QAutoShutdownManager::startTask(const AutoShutdownTask &task)
{
    return startTask(task.taskType, task.timeType, task.timeText, task.notify);
}

int QAutoShutdownManager::startTask(int newTaskType, int newTimeType, QString newTimeText, bool newNotify)
{
    // The timers and members are shared by successive tasks, so nothing armed for the old task may
    // fire once the members describe the new one.
    for (QTimer *timer : {&deadlineTimer, &idleTimer, &noticeTimer, &clockCheckTimer})
        timer->stop();
    idleTimer.setProperty("notified", false);
    // Set before the checks below; each rejected start leaves through failStart, which clears it
    // again.
    running = true;
    taskType = newTaskType;
    timeType = newTimeType;
    timeText = newTimeText;
    notify = newNotify;

    // A task file edited by hand may name an action that does not exist; it
    // would run as nothing and be reported as done.
    if (!knownTaskType(taskType))
        return failStart(-4);

    const AutoShutdownClock &clock = AutoShutdownClock::current();
    const QDateTime now = clock.now();
    qint64 delay = 0;
    switch (timeType) {
    case TimeAtDateTime: {
        const QDateTime at = QDateTime::fromString(timeText, QString::fromLatin1(kDateTimeFormat));
        if (!at.isValid())
            return failStart(-4);
        // Whole seconds decide whether the time is still ahead; the wait
        // itself runs to the millisecond, so that the action is never early.
        if (now.secsTo(at) < 0)
            return failStart(-1);
        // A target of 10:00:00 chosen at 10:00:00.400 is 0 whole seconds away but -400 ms, so it
        // is accepted and the wait becomes 0.
        delay = qMax<qint64>(0, now.msecsTo(at));
        break;
    }
    case TimeAfterDuration: {
        const qint64 seconds = hoursMinutesSeconds(timeText);
        if (seconds < 0)
            return failStart(-2);
        // "02:30" becomes 9000 seconds and a delay of 9000000 ms; "00:00" is due at once.
        delay = seconds * 1000;
        break;
    }
    case TimeDaily: {
        const QTime at = QTime::fromString(timeText, QStringLiteral("hh:mm:ss"));
        if (!at.isValid())
            return failStart(-4);
        QDateTime next(now.date(), at);
        if (now.msecsTo(next) < 0) {
            // Built from the next date and the same time of day, not by adding 24 hours, so a
            // daylight-saving change does not shift the hour. At 22:00:00 a task for "07:30:00"
            // lands here, normally 34200000 ms ahead.
            next = QDateTime(now.date().addDays(1), at);
            qCDebug(lcTools, "daily task: now %s, next %s",
                    qPrintable(now.toString(QString::fromLatin1(kDateTimeFormat))),
                    qPrintable(next.toString(QString::fromLatin1(kDateTimeFormat))));
        }
        delay = qMax<qint64>(0, now.msecsTo(next));
        break;
    }
    case TimeWhenIdle:
        if (hoursMinutesSeconds(timeText) < 0)
            return failStart(-4);
        // An idle task has no deadline, so neither the deadline timer nor the clock check starts;
        // the poll in slotTimeout also repeats the forcing question.
        idleTimer.start(kIdlePollMs);
        saveConfig();
        refreshForcing();
        return 0;
    default: return failStart(-4);
    }

    armDeadline(delay);
    saveConfig();
    // The question may take the login manager a moment: after the notice.
    refreshForcing();
    return 0;
}

void QAutoShutdownManager::refreshForcing()
{
    // Also called when a task ends: with running false the system is not asked, the reason stays
    // empty and an earlier refusal is withdrawn.
    m_forcingAskedAt = wallMsec();
    QString reason;
    if (running && knownTaskType(taskType) && taskType != TaskLock
        && !platform::canForcePowerAction(powerAction(taskType), &reason) && reason.isEmpty())
        reason = QStringLiteral("系统不允许强制执行");
    // Listeners hear only of changes, not of each repeated question with the same answer.
    if (reason == m_forceRefusal)
        return;
    m_forceRefusal = reason;
    if (!reason.isEmpty())
        qCWarning(lcTools, "the scheduled %s could not be forced now: %s",
                  qUtf8Printable(autoShutdownTaskName(taskType)), qUtf8Printable(reason));
    emit sigForceRefusalChanged(reason);
}

// Rejected values are already in the members when this runs, so endTask must clear them along with
// running.
int QAutoShutdownManager::failStart(int code)
{
    endTask();
    return code;
}

void QAutoShutdownManager::armDeadline(qint64 delayMsec)
{
    const qint64 now = wallMsec();
    m_deadline = now + delayMsec;
    if (notify) {
        if (delayMsec > kNoticeLeadMs) {
            // A one-hour delay puts the notice 55 minutes from now.
            m_noticeAt = m_deadline - kNoticeLeadMs;
            armTowards(noticeTimer, m_noticeAt);
        } else {
            // With five minutes or less to go the notice is due immediately, carrying the real
            // time left, for example 120000 for a two-minute wait. It is emitted while startTask
            // is still running, before the task is saved.
            emit sigAutoShutdownNotify(int(delayMsec));
        }
    }
    armTowards(deadlineTimer, m_deadline);
    clockCheckTimer.start(kClockCheckMs);
}

void QAutoShutdownManager::armTowards(QTimer &timer, qint64 due)
{
    const qint64 left = due - wallMsec();
    // A time already past gives 0 and fires on the next pass of the event loop. A wait of 30 days
    // is 2592000000 ms, more than an int holds: the timer first waits 2147483647 ms, then
    // slotTimeout arms it for the remaining 444516353.
    timer.start(int(qBound<qint64>(0, left, kLongestTimerWaitMs)));
}

void QAutoShutdownManager::slotClockCheck()
{
    // The wake-up callback arrives here even when no task is armed.
    if (!running) {
        clockCheckTimer.stop();
        return;
    }
    const qint64 now = wallMsec();
    // The second condition covers a clock that was set back; without it no question would be asked
    // until the clock had caught up with the old time.
    if (now - m_forcingAskedAt >= kForcingCheckMs || now < m_forcingAskedAt)
        refreshForcing();
    if (!deadlineTimer.isActive())
        return; // an idle task polls on its own
    // The notice is handled before the deadline. If the machine slept past both, listeners get a
    // notice with 0 ms left and then the action follows.
    if (noticeTimer.isActive()) {
        if (m_noticeAt - now <= 0) {
            noticeTimer.stop();
            emit sigAutoShutdownNotify(int(qBound<qint64>(0, m_deadline - now, kNoticeLeadMs)));
        } else if (qAbs(noticeTimer.remainingTime() - qMin(m_noticeAt - now, kLongestTimerWaitMs))
                   > kClockSlackMs) {
            armTowards(noticeTimer, m_noticeAt);
        }
    }
    if (m_deadline - now <= 0) {
        deadlineTimer.stop();
        clockCheckTimer.stop();
        executeTask();
    } else if (qAbs(deadlineTimer.remainingTime() - qMin(m_deadline - now, kLongestTimerWaitMs)) > kClockSlackMs) {
        // Timer and wall clock have drifted apart. If the clock is put forward 10 minutes with 20
        // minutes to go, the timer still holds 20 while the deadline is only 10 away, so it is
        // armed again for 10.
        armTowards(deadlineTimer, m_deadline);
    }
}

void QAutoShutdownManager::slotTimeout()
{
    // Three timers share this slot and are told apart by sender(), so it does nothing when called
    // directly.
    QObject *timer = sender();
    if (timer == &deadlineTimer) {
        // QTimer repeats by default and none here is set to single shot, so a timer that has done
        // its work must be stopped by hand.
        deadlineTimer.stop();
        // A wait longer than one timer holds, or a timer that fired early,
        // goes on until the deadline has really come.
        if (m_deadline - wallMsec() > 0) {
            armTowards(deadlineTimer, m_deadline);
            return;
        }
        clockCheckTimer.stop();
        executeTask();
    } else if (timer == &noticeTimer) {
        noticeTimer.stop();
        if (m_noticeAt - wallMsec() > 0) {
            armTowards(noticeTimer, m_noticeAt);
            return;
        }
        // The time left is measured again because the notice may come late; the bounds keep it
        // between 0 and five minutes.
        emit sigAutoShutdownNotify(int(qBound<qint64>(0, m_deadline - wallMsec(), kNoticeLeadMs)));
    } else if (timer == &idleTimer) {
        const qint64 threshold = hoursMinutesSeconds(timeText);
        if (wallMsec() - m_forcingAskedAt >= kForcingCheckMs)
            refreshForcing();
        qint64 idleMsec = 0;
        // When the idle time cannot be read this poll is skipped; the timer keeps repeating and
        // tries again at the next one.
        if (threshold < 0 || !platform::userIdleTime(&idleMsec))
            return;
        // Rounding down to whole seconds keeps the action from running before the full idle time
        // has passed.
        const qint64 idle = idleMsec / 1000;
        if (idle >= threshold) {
            idleTimer.stop();
            executeTask();
            return;
        }
        const qint64 remaining = threshold - idle;
        // For "00:30" the threshold is 1800: at 1500 idle seconds 300 remain, which is not yet
        // below the lead, and a poll at 1510 sends the notice with 290000 ms. The property stops
        // later polls from repeating it.
        if (notify && remaining < kNoticeLeadSeconds && !idleTimer.property("notified").toBool()) {
            idleTimer.setProperty("notified", true);
            emit sigAutoShutdownNotify(int(remaining * 1000));
        }
    }
}

bool QAutoShutdownManager::executeTask()
{
    // endTask resets taskType to -1, but the failure signal still has to name the action.
    const int performed = taskType;
    QString reason;
    bool ok = true;
    if (knownTaskType(performed)) {
        // Forced: nobody is there to answer a program that would stop it.
        // Locking the screen needs no force.
        ok = platform::performPowerAction(powerAction(performed), performed != TaskLock, &reason);
        if (!ok)
            qCWarning(lcTools, "scheduled %s failed: %s", qUtf8Printable(autoShutdownTaskName(performed)),
                      qUtf8Printable(reason));
    }
    // The state is cleared before either signal goes out, so a listener sees no running task and a
    // new one it starts is not wiped afterwards.
    endTask();
    if (ok)
        emit sigTaskDone();
    else
        emit sigTaskFailed(performed, reason);
    return true;
}

void QAutoShutdownManager::endTask()
{
    for (QTimer *timer : {&deadlineTimer, &idleTimer, &noticeTimer, &clockCheckTimer})
        timer->stop();
    // With the types at -1, resumeDailyTask cannot bring this task back from the members; that
    // takes a fresh load of the file.
    taskType = -1;
    timeType = -1;
    notify = false;
    running = false;
    refreshForcing();
}

bool QAutoShutdownManager::stopTask(bool removeFile)
{
    for (QTimer *timer : {&idleTimer, &deadlineTimer, &noticeTimer, &clockCheckTimer})
        timer->stop();
    // Without removal the types, text and notice flag stay, so resumeDailyTask can arm the same
    // daily task again.
    if (removeFile) {
        const QString path = taskFilePath();
        // A file that was never written is no error; one that cannot be deleted is only logged,
        // and the members are still cleared.
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcTools, "cannot delete %s", qPrintable(path));
        taskType = -1;
        timeType = -1;
        notify = false;
    }
    running = false;
    refreshForcing();
    return true;
}

bool QAutoShutdownManager::resumeDailyTask()
{
    if (running || timeType != TimeDaily)
        return false;
    // Goes through the normal start, so the next occurrence is computed from the present time and
    // the file is written again.
    return startTask(taskType, timeType, timeText, notify) == 0;
}

QString QAutoShutdownManager::noticeText(int msecLeft) const
{
    // The wording depends on the current members, so ask for it while the task is still set; after
    // endTask the action's name is empty.
    const QString name = autoShutdownTaskName(taskType);
    // Only these end the programs that hold the user's work.
    const bool endsPrograms =
        taskType == TaskShutdown || taskType == TaskRestart || taskType == TaskLogOff || taskType == TaskPowerOff;
    const QString save = endsPrograms ? QStringLiteral("，请及时保存您的工作。") : QStringLiteral("。");
    if (msecLeft <= 0)
        return QStringLiteral("电脑即将自动%1").arg(name) + save;
    // The idle form is conditional, since input from the user can still put the action off. A lock
    // task with 290000 ms left reads "如果继续空闲，电脑将于5分钟后自动锁屏。"
    if (timeType == TimeWhenIdle)
        return QStringLiteral("如果继续空闲，电脑将于%1后自动%2").arg(durationWords(msecLeft), name) + save;
    return QStringLiteral("电脑将于%1后自动%2").arg(durationWords(msecLeft), name) + save;
}

void QAutoShutdownManager::loadConfig()
{
    QFile file(taskFilePath());
    // With no readable file the members keep their initial values, and a timeType of -1 makes
    // resumeDailyTask return false.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    Json::Value root;
    QString errors;
    if (!readJson(text, &root, &errors) || !root.isObject()) {
        qCWarning(lcTools, "ignoring %s: %s", qPrintable(file.fileName()),
                  qPrintable(errors.isEmpty() ? QStringLiteral("the document is no object") : errors));
        return;
    }
    // isInt also rejects numbers outside the int range, which then leave the member as it was.
    auto readInt = [&root](const char *key, int *member) {
        const Json::Value &v = root[key];
        if (v.isNull())
            *member = 0;
        else if (v.isInt())
            *member = v.asInt();
    };
    // Unknown type numbers are accepted here; startTask rejects them when the task is armed.
    readInt("tasktype", &taskType);
    readInt("timetype", &timeType);
    const Json::Value &time = root["time"];
    if (time.isNull())
        timeText.clear();
    else if (time.isString())
        timeText = QString::fromStdString(time.asString());
    const Json::Value &notice = root["notify"];
    if (notice.isNull())
        notify = false;
    else if (notice.isBool() || notice.isInt())
        notify = notice.isBool() ? notice.asBool() : notice.asInt() != 0;
}

// Called only once a start has passed its checks, which is why a rejected task leaves the previous
// file in place.
void QAutoShutdownManager::saveConfig()
{
    Json::Value root(Json::objectValue);
    root["tasktype"] = taskType;
    root["timetype"] = timeType;
    root["time"] = timeText.toStdString();
    root["notify"] = notify;
    // The styled form of the file: three spaces of indentation, a newline
    // after the closing brace.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, root) + '\n';
    QString error;
    // A task that cannot be stored still runs; it is only not found at the
    // next start.
    if (!writeFileAtomically(taskFilePath(), QByteArray::fromStdString(text), &error))
        qCWarning(lcTools, "cannot save the scheduled task: %s", qPrintable(error));
}
