#pragma once

// Downloads the .NET Framework 4 installer: asks the server where it is
// (GET QStaticManager::dotNetInfoUrl, "/api/common/installDotNet?pc_vs=<v>",
// header "Content-Type:text/plain", 30 s to connect and in all), then
// fetches it into the download folder with progress reports and an MD5
// check. An installer already there with the right MD5 is reused.
//
// The reply: {"code": 0, "data": {"url", "md5", "name", "size"}}. The name
// comes from the server: it is used only when it stays a plain file path
// inside the download folder, and an installer without an MD5 is never
// fetched (both count as a refused reply, -2). The download may not exceed
// the announced size (1 GiB when none is announced).
//
// sigDownloadFinished codes: 0 the installer is at the reported path with
// the right MD5; -1 the query failed in transport; -2 the server refused,
// sent no "data" or an unusable one; -3 the reply was not JSON; -4 the
// download failed or its MD5 did not match; -99 cancelled.
//
// Threads: run() and the progress callback on the task's thread; slotCancel
// on any thread (it only sets two atomic flags). The signals reach their
// receivers queued. Created without parent, started once, deleted after
// finished.

#include "core/Network/IDlProgress.h"
#include "tools/data/IDownloadBridge.h"
#include "tools/data/SpeedSampler.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class HttpDownloader;

class QTaskDownloadDotnet : public QThread, public IDownloadBridge, public IDlProgress
{
    Q_OBJECT

public:
    QTaskDownloadDotnet();
    ~QTaskDownloadDotnet() override;

    void reportProgress(int percent, const QString &speed, const QString &step, const QString &fileName) override;
    int onDownloadProgress(double dlTotal, double dlNow, double ulTotal, double ulNow) override;

public Q_SLOTS:
    void slotCancel();

Q_SIGNALS:
    void sigShowProgress(int percent, QString sSpeed, QString sStep, QString sFilename);
    void sigDownloadFinished(int ret, QString sPath = QString());

protected:
    void run() override;

private:
    int download(QString *path);

    qint64 m_totalBytes = 0;
    qint64 m_lastEmitMs = 0;
    SpeedSampler m_speed;
    std::unique_ptr<HttpDownloader> m_downloader;
    std::atomic<bool> m_cancelled{false};
};
