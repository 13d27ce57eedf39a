#pragma once

// The scheduled-shutdown tool's one task: QAutoShutdownManager holds it, arms
// its timers, gives a notice five minutes before the action, carries the
// action out through platform/power.h and keeps the task in
// <install>/config/autoshutdown.json. GUI thread only.
//
// The task file is one JSON object, written whole through the atomic-write
// helper in jsoncpp's styled form (keys in alphabetical order, three spaces
// of indentation, " : " between key and value, a newline at the end):
//   "notify"    boolean  the notice is wanted (read: any non-zero number is true)
//   "tasktype"  integer  an AutoShutdownTaskType
//   "time"      string   the time text in the format of its time type
//   "timetype"  integer  an AutoShutdownTimeType
// A missing key reads as 0 (false, empty); a value of the wrong kind leaves
// its member at the initial value; a file that does not parse leaves them
// all. Every successful startTask writes it, stopTask(true) deletes it;
// neither the action nor a quit touches it, so a daily task comes back at
// the next start (resumeDailyTask) while the other kinds wait in the file.
//
// Due times are wall-clock times (AutoShutdownClock::now, as 64-bit
// milliseconds since the epoch): the user names a time of the clock, and a
// machine that slept through it acts when it wakes. The timers are armed
// towards them in steps a QTimer can hold, each checked when it fires, and
// the clock is read again every second (clockCheckTimer) and when the login
// manager says the machine woke up: a suspend (during which no timer runs)
// or a clock that was set moves the timers; the action never runs before
// its time and no count wraps after 24.8 days. The user's idle time is a
// 64-bit count too.
//
// Actions are forced, as an unattended task needs: programs that hold a
// block lock do not stop it where the user may ignore such locks, and a
// log-off ends the session. Whether the system would allow that is asked
// when the task starts and then every 30 seconds (forceRefusal, with
// sigForceRefusalChanged), so that the panel says so before the time comes.
// An action that fails ends the task with sigTaskFailed, never with
// sigTaskDone.
//
// Who uses it: the main window (instance() while it is built, the notice
// signal, resumeDailyTask() at start, stopTask(false) at quit), the dialog
// (startTask, stopTask(true), the members), the floating panel (the members,
// stopTask(true)).

#include "tools/shutdown/AutoShutdownTask.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QAutoShutdownManager : public QObject
{
    Q_OBJECT

public:
    // The one manager of the program, created at the first call.
    static QAutoShutdownManager *instance();

    // Loads the task file; arms nothing. Besides instance(), only tests make
    // one (a second start of the program).
    QAutoShutdownManager();
    ~QAutoShutdownManager() override;

    // 0: the task is armed (a running one is replaced). -1: the date and time
    // is not in the future. -2: the after-a-duration text does not parse.
    // -4: the time type or the task type is unknown, or the text of a date and
    // time, daily or idle task does not parse. On failure nothing is armed,
    // `running` is false and the file keeps the previous task.
    int startTask(int taskType, int timeType, QString timeText, bool notify);
    int startTask(const AutoShutdownTask &task);
    // Stops the task; with removeFile also forgets it (file and members).
    // Always true.
    bool stopTask(bool removeFile);
    // Carries the action out now and ends the task. Always true.
    bool executeTask();
    // Arms the loaded task again when it is a daily one and none runs: true
    // when it now runs (the caller then shows the floating panel).
    bool resumeDailyTask();

    // The notice for sigAutoShutdownNotify in words ("电脑将于5分钟后自动关机，
    // 请及时保存您的工作。"), from the task's action and time type.
    QString noticeText(int msecLeft) const;

    // <install>/config/autoshutdown.json
    static QString taskFilePath();

    // Why the running task's action could not be forced now, in words for
    // the user; empty when it can (or no task runs, or it locks the screen).
    QString forceRefusal() const { return m_forceRefusal; }

    // Read directly by the dialog, the panel and the main window.
    int taskType = -1; // the current or last loaded task's action; -1 none
    int timeType = -1; // its time type; -1 none
    QString timeText;
    bool notify = false;
    bool running = false; // a task is armed in this run of the program

    // Owned here, no parent; all three are connected to slotTimeout.
    QTimer deadlineTimer;   // the action is due (date and time, duration, daily)
    QTimer idleTimer;       // polls the idle time every 10000 ms; property "notified"
    QTimer noticeTimer;     // five minutes before the deadline
    QTimer clockCheckTimer; // every second while a deadline is armed: reads the wall clock again

signals:
    void sigAutoShutdownNotify(int nMsecLeft);
    void sigTaskDone();
    // The action was asked for and refused or could not be asked for; the
    // task has ended. `reason` is in words for the user.
    void sigTaskFailed(int taskType, const QString &reason);
    // forceRefusal() changed.
    void sigForceRefusalChanged(const QString &reason);

public slots:
    void slotTimeout();
    // Reads the wall clock again: the action or the notice is due, or the
    // timers move towards their times.
    void slotClockCheck();

private:
    void loadConfig();
    void saveConfig();
    int failStart(int code);
    void armDeadline(qint64 delayMsec);
    // Starts `timer` towards the wall-clock time `due`, at most as far as a
    // timer can wait.
    void armTowards(QTimer &timer, qint64 due);
    void endTask();
    // Asks whether the task's action can be forced; updates forceRefusal.
    void refreshForcing();

    qint64 m_deadline = 0;       // wall-clock msec since the epoch of the action
    qint64 m_noticeAt = 0;       // wall-clock msec since the epoch of the notice
    qint64 m_forcingAskedAt = 0; // wall-clock msec of the last forcing question
    QString m_forceRefusal;
};
