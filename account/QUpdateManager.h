#pragma once

// The update service of the main program: starts update checks (each a
// QTaskUpdate thread), holds the result of the last one and the state flags
// that the main window reads and writes, and passes progress and results on
// as signals. Lives on the GUI thread; the flags the tasks write are atomic,
// the records are guarded by a mutex.
//
// sigUpdateCheckResult is emitted from the task's thread (queued to
// receivers on the GUI thread): 0 when the check completed (updateState,
// currentRecord and historyRecords are set), else one of the negative codes
// below. sigShowProgress is passed on while showProgress is set,
// sigDownloadFinished (0, QTaskUpdate::DownloadFailed, DownloadStopped) only
// while mode is 1. sigExitDownload stops every task that still exists.

#include "account/UpdateTypes.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>

class QTaskUpdate;

class QUpdateManager : public QObject
{
    Q_OBJECT

public:
    static QUpdateManager *instance();

    // Result codes of sigUpdateCheckResult.
    static constexpr int CheckSucceeded = 0;
    static constexpr int RequestFailed = -1; // transport error, time-out, status other than 200
    static constexpr int ReplyNotJson = -2;
    static constexpr int ServerRefused = -3;     // the reply's code is not 0
    static constexpr int DescriptionFailed = -4; // not obtained, not XML, no config root, or not saved
    static constexpr int UpdaterFailed = -5;     // the updater program could not be brought up to date

    // Starts a check: mode 0 automatic, 1 asked by the user. A task that is
    // downloading is stopped first. An automatic check is not made while the
    // user's check or download (mode 1) is under way: it would cancel that
    // download or silence its answer. A task still checking is never stopped.
    void startCheck(int mode);
    // A copy of the new release of the last completed check.
    UpdateRecord updateInfo() const;
    QList<UpdateRecord> historyInfo() const;

    // The task in its download phase, else null.
    QTaskUpdate *activeTask() const { return m_activeTask.load(); }

    // State read by the main window; the main window writes the ones so marked.
    int mode = 0;                          // 0 automatic, 1 user-initiated (main window too)
    bool showProgress = false;             // progress and download result are passed on (main window too)
    std::atomic<bool> checking{false};     // a task is in its check phase (set by startCheck already)
    std::atomic<bool> downloading{false};  // a task is in its download phase
    std::atomic<bool> downloadDone{false}; // the last download ended with every file verified
    std::atomic<int> updateState{0};       // last check: 0 no update, 1 update, 2 forced update
    UpdateRecord currentRecord;            // the new release of the last check (read through updateInfo)
    QList<UpdateRecord> historyRecords;    // up to 20 other releases (read through historyInfo)
    bool backgroundDownload = false;       // the user sent the download display away (main window only)
    bool userCancelled = false;            // the user cancelled the download display (main window only)

    // Called by the task's thread: its check phase ended (checking stays
    // set while another task still checks).
    void endCheck();
    // Called by the task's thread.
    void publishCheck(int state, const UpdateRecord &record, const QList<UpdateRecord> &history);
    void setActiveTask(QTaskUpdate *task);
    void clearActiveTask(QTaskUpdate *task);

Q_SIGNALS:
    void sigUpdateCheckResult(int ret);
    void sigShowProgress(QUpdateProgressInfo info);
    void sigDownloadFinished(int ret);
    void sigExitDownload();

public Q_SLOTS:
    void slotShowProgress(QUpdateProgressInfo info);
    void slotDownloadFinished(int ret);

private:
    QUpdateManager();

    mutable QMutex m_mutex; // currentRecord, historyRecords, m_activeTask changes
    std::atomic<QTaskUpdate *> m_activeTask{nullptr};
    std::atomic<int> m_checksRunning{0};
};
