#include "QAutoShutdownManager.h"

#include "core/AtomicFile.h"
#include "core/JsonRead.h"
#include "core/QSettingManager.h"
#include "platform/power.h"
#include "tools/ToolsLog.h"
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
constexpr int kNoticeLeadSeconds = 300;
// The longest wait one QTimer can hold.
constexpr qint64 kLongestTimerWaitMs = std::numeric_limits<int>::max();

const char *const kDateTimeFormat = "yyyy/MM/dd hh:mm:ss";

bool knownTaskType(int taskType)
{
    return taskType >= TaskShutdown && taskType <= TaskLock;
}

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
    const QTime t = QTime::fromString(text, QStringLiteral("hh:mm"));
    return t.isValid() ? qint64(t.hour()) * 3600 + t.minute() * 60 : -1;
}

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
    // Coarse timers may fire a little early; the waits are checked anyway,
    // precise ones just need fewer checks.
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    noticeTimer.setTimerType(Qt::PreciseTimer);
    idleTimer.setProperty("notified", false);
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
    for (QTimer *timer : {&deadlineTimer, &idleTimer, &noticeTimer})
        timer->stop();
    idleTimer.setProperty("notified", false);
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
        delay = qMax<qint64>(0, now.msecsTo(at));
        break;
    }
    case TimeAfterDuration: {
        const qint64 seconds = hoursMinutesSeconds(timeText);
        if (seconds < 0)
            return failStart(-2);
        delay = seconds * 1000;
        break;
    }
    case TimeDaily: {
        const QTime at = QTime::fromString(timeText, QStringLiteral("hh:mm:ss"));
        if (!at.isValid())
            return failStart(-4);
        QDateTime next(now.date(), at);
        if (now.msecsTo(next) < 0) {
            next = QDateTime(now.date().addDays(1), at);
            qCDebug(lcTools, "daily task: now %s, next %s", qPrintable(now.toString(QString::fromLatin1(kDateTimeFormat))),
                    qPrintable(next.toString(QString::fromLatin1(kDateTimeFormat))));
        }
        delay = qMax<qint64>(0, now.msecsTo(next));
        break;
    }
    case TimeWhenIdle:
        if (hoursMinutesSeconds(timeText) < 0)
            return failStart(-4);
        idleTimer.start(kIdlePollMs);
        saveConfig();
        return 0;
    default:
        return failStart(-4);
    }

    armDeadline(delay);
    saveConfig();
    return 0;
}

int QAutoShutdownManager::failStart(int code)
{
    endTask();
    return code;
}

void QAutoShutdownManager::armDeadline(qint64 delayMsec)
{
    const qint64 now = AutoShutdownClock::current().monotonicMsec();
    m_deadline = now + delayMsec;
    if (notify) {
        if (delayMsec > kNoticeLeadMs) {
            m_noticeAt = m_deadline - kNoticeLeadMs;
            armTowards(noticeTimer, m_noticeAt);
        } else {
            emit sigAutoShutdownNotify(int(delayMsec));
        }
    }
    armTowards(deadlineTimer, m_deadline);
}

void QAutoShutdownManager::armTowards(QTimer &timer, qint64 due)
{
    const qint64 left = due - AutoShutdownClock::current().monotonicMsec();
    timer.start(int(qBound<qint64>(0, left, kLongestTimerWaitMs)));
}

void QAutoShutdownManager::slotTimeout()
{
    QObject *timer = sender();
    const AutoShutdownClock &clock = AutoShutdownClock::current();
    if (timer == &deadlineTimer) {
        deadlineTimer.stop();
        // A wait longer than one timer holds, or a timer that fired early,
        // goes on until the deadline has really come.
        if (m_deadline - clock.monotonicMsec() > 0) {
            armTowards(deadlineTimer, m_deadline);
            return;
        }
        executeTask();
    } else if (timer == &noticeTimer) {
        noticeTimer.stop();
        if (m_noticeAt - clock.monotonicMsec() > 0) {
            armTowards(noticeTimer, m_noticeAt);
            return;
        }
        emit sigAutoShutdownNotify(int(qBound<qint64>(0, m_deadline - clock.monotonicMsec(), kNoticeLeadMs)));
    } else if (timer == &idleTimer) {
        const qint64 threshold = hoursMinutesSeconds(timeText);
        qint64 idleMsec = 0;
        if (threshold < 0 || !platform::userIdleTime(&idleMsec))
            return;
        const qint64 idle = idleMsec / 1000;
        if (idle >= threshold) {
            idleTimer.stop();
            executeTask();
            return;
        }
        const qint64 remaining = threshold - idle;
        if (notify && remaining < kNoticeLeadSeconds && !idleTimer.property("notified").toBool()) {
            idleTimer.setProperty("notified", true);
            emit sigAutoShutdownNotify(int(remaining * 1000));
        }
    }
}

bool QAutoShutdownManager::executeTask()
{
    const int performed = taskType;
    QString reason;
    bool ok = true;
    if (knownTaskType(performed)) {
        // Never forced: programs may save their work or stop the action.
        ok = platform::performPowerAction(powerAction(performed), false, &reason);
        if (!ok)
            qCWarning(lcTools, "scheduled %s failed: %s", qUtf8Printable(autoShutdownTaskName(performed)),
                      qUtf8Printable(reason));
    }
    endTask();
    if (ok)
        emit sigTaskDone();
    else
        emit sigTaskFailed(performed, reason);
    return true;
}

void QAutoShutdownManager::endTask()
{
    for (QTimer *timer : {&deadlineTimer, &idleTimer, &noticeTimer})
        timer->stop();
    taskType = -1;
    timeType = -1;
    notify = false;
    running = false;
}

bool QAutoShutdownManager::stopTask(bool removeFile)
{
    for (QTimer *timer : {&idleTimer, &deadlineTimer, &noticeTimer})
        timer->stop();
    if (removeFile) {
        const QString path = taskFilePath();
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcTools, "cannot delete %s", qPrintable(path));
        taskType = -1;
        timeType = -1;
        notify = false;
    }
    running = false;
    return true;
}

bool QAutoShutdownManager::resumeDailyTask()
{
    if (running || timeType != TimeDaily)
        return false;
    return startTask(taskType, timeType, timeText, notify) == 0;
}

QString QAutoShutdownManager::noticeText(int msecLeft) const
{
    const QString name = autoShutdownTaskName(taskType);
    // Only these end the programs that hold the user's work.
    const bool endsPrograms = taskType == TaskShutdown || taskType == TaskRestart || taskType == TaskLogOff
                              || taskType == TaskPowerOff;
    const QString save = endsPrograms ? QStringLiteral("，请及时保存您的工作。") : QStringLiteral("。");
    if (msecLeft <= 0)
        return QStringLiteral("电脑即将自动%1").arg(name) + save;
    if (timeType == TimeWhenIdle)
        return QStringLiteral("如果继续空闲，电脑将于%1后自动%2").arg(durationWords(msecLeft), name) + save;
    return QStringLiteral("电脑将于%1后自动%2").arg(durationWords(msecLeft), name) + save;
}

void QAutoShutdownManager::loadConfig()
{
    QFile file(taskFilePath());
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
    auto readInt = [&root](const char *key, int *member) {
        const Json::Value &v = root[key];
        if (v.isNull())
            *member = 0;
        else if (v.isInt())
            *member = v.asInt();
    };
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
