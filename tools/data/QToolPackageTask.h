#pragma once

// The background job that brings one downloadable tool's files into the
// install folder. The tool-package manager creates one per download, starts
// it, waits for sigFinished in a local event loop and then reads errorText().
//
// A run: stage 0 reads the update description (asking the server when there
// is none on the disk), refreshes the tool manifest (which may download a
// newer config copy) and checks the minimum client version; it then plans
// the tool's files that are missing or outdated in the install folder,
// downloads them (stage 1) into the staging folder under the same relative
// paths, each checked against the description's MD5 with up to three
// attempts, copies them into place (stage 2), checks the copies and removes
// the staging files. After a failed run the staging files stay, so the next
// run downloads only what does not match yet.
//
// Safety: only names that packageTargetPath accepts are planned (inside
// <install>/apps/, never a main-program file); a file whose description gives
// no MD5 is refused without a download; a download may not exceed the size
// the description gives (1 GiB when it gives none).
//
// Result codes (sigFinished, result()):
//    0  the package is in place (also when nothing had to be fetched)
//   -1  no update description, no file entries in it, or no tools in the manifest
//   -2  the client is older than the manifest's minimum; sigNeedUpgrade came first
//  -99  cancelled
// -101  a file failed its three attempts or could not be put into place
//
// Threads: run() and the progress callback on the task's thread; the signals
// reach the manager queued; requestCancel() from any thread. result() and
// errorText() are read after the thread has finished.

#include "core/Network/IDlProgress.h"
#include "tools/data/ManifestRecords.h"
#include "tools/data/SpeedSampler.h"
#include "tools/data/ToolPackageProgressInfo.h"

#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class HttpDownloader;

// One file of a package plan.
struct PackagePlanItem
{
    QString name; // relative to the install folder, as in the description
    QString url;
    QString md5;
    qint64 size = 0;            // bytes
    QString stagingPath;        // below the staging folder
    QString targetPath;         // below the install folder
    bool needsDownload = false; // the staging copy is missing or does not match
};

class QToolPackageTask : public QThread, public IDlProgress
{
    Q_OBJECT

public:
    // The largest download of a file whose description gives no size.
    static constexpr qint64 maxUnsizedFileBytes = qint64(1) << 30;
    static constexpr int attemptsPerFile = 3;

    // `stagingDir` and `installDir` are folders (a trailing separator is
    // allowed). Nothing runs before start().
    QToolPackageTask(int toolId, const ToolManifestEntry &entry, const QMap<QString, SharedGroup> &sharedGroups,
                     const QString &stagingDir, const QString &installDir);
    ~QToolPackageTask() override;

    int result() const { return m_result; }
    // The relative name of the file that failed; empty otherwise.
    QString errorText() const { return m_errorText; }
    QList<PackagePlanItem> plan() const { return m_plan; }
    bool cancelRequested() const { return m_cancelRequested.load(); }

    int onDownloadProgress(double dlTotal, double dlNow, double ulTotal, double ulNow) override;

public Q_SLOTS:
    void requestCancel();

Q_SIGNALS:
    void sigProgress(ToolPackageProgressInfo info);
    void sigNeedUpgrade(QString minClientVersion);
    void sigFinished(int resultCode);

protected:
    void run() override;

private:
    int runSteps();
    void buildPlan(const UpdateFileMap &entries);
    bool downloadPlan();
    bool downloadItem(const PackagePlanItem &item);
    bool deployPlan();
    void removeStagingFiles();
    void report(int stage, float percent, const QString &speed, const QString &fileName, int fileIndex);

    int m_toolId;
    ToolManifestEntry m_entry;
    QMap<QString, SharedGroup> m_sharedGroups;
    QString m_stagingDir; // without a trailing separator
    QString m_installDir; // without a trailing separator
    QList<PackagePlanItem> m_plan;
    std::atomic<bool> m_cancelRequested{false};
    int m_result = -101;
    QString m_currentFileName;
    QString m_errorText;
    qint64 m_totalBytes = 0;
    qint64 m_doneBytes = 0;
    qint64 m_limitBytes = 0; // of the current download
    int m_fileIndex = 0;
    qint64 m_lastEmitMs = 0;
    SpeedSampler m_speed;
    std::unique_ptr<HttpDownloader> m_downloader;
};
