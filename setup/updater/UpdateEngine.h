#pragma once

// The update engine: the working half of the updater. It reads the update
// description that the main program saved, chooses the files that really
// changed, checks every download's MD5, closes the running main program
// (asking the user first, then asking the program to quit through its
// window messages, and only after a bounded wait ending it) and the suite's
// companion programs, and moves the new files into the install folder,
// keeping a ".bak" of each replaced file and undoing every move when one
// fails. Once every file is in place a new shell-extension library is
// registered from where it was installed.
//
// It runs on its own thread and reaches the updater window only by posted
// messages (UpdaterMessages.h) and by message boxes over it. Every wait is
// bounded (Options).
//
// Folders:
// - updater folder: the folder of the job's exePath; the main program
//   "norvo" and the companion programs are expected in it;
// - temporary folder: /tmpfolder + "/", else <updater folder>/cache/update_temp/;
// - destination folder: /destfolder, else the updater folder.
//
// Only one engine replaces files at a time: the replace step holds the
// install journal's lock (core/UpdateJournal.h), writes the plan to the
// journal before the first move, so that an install cut short by a kill is
// finished or undone at the next start, and while it moves files
// or undoes moves a quit request is put off until the files are consistent
// (RequestQuit).

#include "UpdateJob.h"
#include "UpdaterSettings.h"

#include "platform/duilib/UIWindow.h"

#include <QMutex>
#include <QWaitCondition>

#include <functional>

class UpdateEngine
{
public:
    struct Options
    {
        int passDelayMs = 1000;     // at the start of each pass
        int quitWaitMs = 5000;      // for the main program to end after the quit request
        int retryDelayMs = 2000;    // after each termination attempt
        int terminateWaitMs = 5000; // for a terminated program to be gone
        int lockWaitMs = 60000;     // for another updater's replace step
        // Moves a file (from, to); the default is MoveFileReplacing.
        std::function<bool(const QString &, const QString &)> moveFile;
    };

    UpdateEngine(UpdateJob &job, const UpdaterSettings &settings, DuiLib::WindowHandle window, Options options);

    // The whole run, repeated on the two "retry" answers; the result code.
    int UpdateWorker();

    int LoadUpdateConfig();
    int ParseUpdateConfig(const QByteArray &text);
    int VerifyDownloadedFiles(const QList<UpdateItem> &items, QList<UpdateItem> &failed);
    // Unpacks the job's verified archives and adds their members that
    // differ from the installed files to the job's items; 3001 when an
    // archive is refused (UnpackArchive).
    int UnpackArchives();
    int ReplaceInstalledFiles(const QList<UpdateItem> &items);
    void RollbackReplacedFiles();
    int CleanUpdateTemp();

    QString UpdaterFolder() const;
    QString TempFolder() const;
    QString DestinationFolder() const;
    // The suite's programs that are ended before files are replaced, in
    // this order (file names in the updater folder).
    static QStringList CompanionPrograms();

    // From the window thread: the user or another updater wants the run to
    // end. True when the window may quit now; false while files are being
    // moved or moves undone: the engine then closes the window itself as
    // soon as the files are consistent again.
    bool RequestQuit();
    // The run goes no further than its current step (program end).
    void RequestStop();
    bool StopRequested() const;
    bool QuitDeferred() const;

private:
    int RunPass(bool *again);
    int CloseMainProgram();
    void EndCompanionPrograms();
    int MoveItems(const QList<UpdateItem> &items);
    int UndoMoves();
    void RecordAddedFiles(const QStringList &names);
    void RegisterShellExtension(const QString &library);
    bool Move(const QString &from, const QString &to);
    bool Post(DuiLib::UINT message, DuiLib::WPARAM wParam = 0, DuiLib::LPARAM lParam = 0);
    int Box(const QString &captionId, const QString &textId, quint32 style, const QString &okId,
            const QString &noId);
    // UPDATE_OK when this updater may replace the files of the install
    // folder, else UPDATE_PACKAGE_MANAGED or UPDATE_NOT_WRITABLE.
    int DestinationAccess() const;
    // Tells the user why the files were not replaced (`result`), offers the
    // web site where that helps, and closes the window; returns `result`.
    int ReportNotReplaced(int result);
    // Keeps a damaged install journal aside, logs and shows why; false when
    // it cannot be moved (nothing may be installed then).
    bool SetAsideDamagedJournal(const QString &damage);
    void OpenWebSite();
    // Sleeps up to `ms`; false when a stop cut it short.
    bool Sleep(int ms);
    bool BeginReplacing();
    void EndReplacing();

    UpdateJob &m_job;
    UpdaterSettings m_settings;
    DuiLib::WindowHandle m_window;
    Options m_options;

    mutable QMutex m_lock;
    QWaitCondition m_wake;
    bool m_stop = false;
    bool m_replacing = false;
    bool m_quitDeferred = false;
    bool m_lockFailed = false; // this pass found the install folder held by another updater
};
