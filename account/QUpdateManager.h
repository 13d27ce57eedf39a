#pragma once

// The update service of the main program: starts update checks, holds the
// result of the last one and the state flags that the main window reads and
// writes, and passes results on as signals. Lives on the GUI thread.
//
// This build carries no update transport: every check ends, from the event
// loop and never inside startCheck(), with the result -1 (the request could
// not be made), and no download ever runs.

#include "account/UpdateTypes.h"

#include <QList>
#include <QObject>

class QUpdateManager : public QObject
{
    Q_OBJECT

public:
    static QUpdateManager *instance();

    // Result codes of sigUpdateCheckResult.
    static constexpr int CheckSucceeded = 0;
    static constexpr int RequestFailed = -1;

    // Starts a check: mode 0 automatic, 1 asked by the user. A check that
    // is still running is given up first.
    void startCheck(int mode);
    // A copy of the new release of the last successful check.
    UpdateRecord updateInfo() const { return currentRecord; }

    // State read by the main window; the main window writes the ones so marked.
    int mode = 0;                    // 0 automatic, 1 user-initiated (main window too)
    bool showProgress = false;       // progress and download result are passed on (main window too)
    bool checking = false;           // a check runs
    bool downloading = false;        // a download runs
    bool downloadDone = false;       // the last download ended with every file verified
    int updateState = 0;             // last check: 0 no update, 1 update, 2 forced update
    UpdateRecord currentRecord;      // the new release of the last check
    QList<UpdateRecord> historyRecords;
    bool backgroundDownload = false; // the user sent the download display away (main window only)
    bool userCancelled = false;      // the user cancelled the download display (main window only)

Q_SIGNALS:
    void sigUpdateCheckResult(int ret);
    void sigShowProgress(QUpdateProgressInfo info);
    void sigDownloadFinished(int ret);
    void sigExitDownload();

private:
    QUpdateManager();

    quint64 m_checkGeneration = 0;
};
