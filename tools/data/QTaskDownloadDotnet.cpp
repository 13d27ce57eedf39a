/*
 * Works in two steps on the task's thread: a short query that yields the address, checksum, name
 * and size, then the transfer itself. download() returns the result code and run() sends it out in
 * one final signal. During the transfer onDownloadProgress() enforces the size limit, feeds the
 * speed sampler and passes throttled reports through reportProgress() to the progress signal.
 */
#include "QTaskDownloadDotnet.h"

#include "core/ImageHelpers.h"
#include "core/Network/HttpClient.h"
#include "core/Network/HttpDownloader.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "tools/data/JsonReply.h"
#include "tools/data/QToolPackageTask.h"
#include "tools/data/ToolsLog.h"
#include "tools/data/UpdateDescription.h"

#include "platform/base/folderpaths.h"

#include <QFile>

QTaskDownloadDotnet::QTaskDownloadDotnet()
    : m_downloader(std::make_unique<HttpDownloader>(this))
{}

// Defined here, where HttpDownloader is a complete type, because the unique_ptr has to delete it.
QTaskDownloadDotnet::~QTaskDownloadDotnet() = default;

void QTaskDownloadDotnet::slotCancel()
{
    // The downloader's flag is meant for the transfer; m_cancelled lets download() tell a cancel
    // (-99) from a failure (-4).
    m_cancelled = true;
    m_downloader->cancelled = true;
}

void QTaskDownloadDotnet::run()
{
    QString path;
    // Stays -4 when download() throws, so the final signal is sent on that path too.
    int ret = -4;
    try {
        ret = download(&path);
    } catch (...) {
        qCWarning(lcTools, "the .NET download failed unexpectedly");
    }
    emit sigDownloadFinished(ret, ret == 0 ? path : QString());
}

int QTaskDownloadDotnet::download(QString *path)
{
    HttpClient client;
    client.connectTimeout = 30;
    client.totalTimeout = 30;
    client.addHeader("Content-Type:text/plain");
    if (!client.getTls(QStaticManager::instance()->dotNetInfoUrl()))
        return -1;
    Json::Value reply;
    if (!parseJsonObject(client.body, reply))
        return -3;
    // A reply without a "code" reads as -1 and so counts as refused.
    if (jsonInt(reply, "code", -1) != 0 || !reply["data"].isObject())
        return -2;
    const Json::Value &data = reply["data"];
    const QString url = jsonString(data, "url");
    const QString md5 = jsonString(data, "md5").trimmed();
    const QString name = jsonString(data, "name");
    const QString target = platform::pathInside(QSettingManager::instance()->downloadDir(), name);
    if (target.isEmpty() || md5.isEmpty()) {
        qCWarning(lcTools, "refused the .NET installer description (name %s, md5 %s)", qUtf8Printable(name),
                  md5.isEmpty() ? "missing" : "given");
        return -2;
    }

    m_downloader->setTarget(url.toUtf8(), target);
    m_totalBytes = jsonInt(data, "size", 0);
    const qint64 now = SpeedSampler::nowMs();
    m_speed.reset(0, now);
    // The start counts as the last report, so the first progress signal comes more than a second
    // later.
    m_lastEmitMs = now;

    *path = target;
    if (fileMatchesMd5(target, md5))
        return 0;
    // A file that failed the check above is removed before the new one is fetched.
    QFile::remove(target);
    if (m_downloader->download() && fileMatchesMd5(target, md5))
        return 0;
    return m_cancelled ? -99 : -4;
}

void QTaskDownloadDotnet::reportProgress(int percent, const QString &speed, const QString &step,
                                         const QString &fileName)
{
    emit sigShowProgress(percent, speed, step, fileName);
}

int QTaskDownloadDotnet::onDownloadProgress(double dlTotal, double dlNow, double, double)
{
    const qint64 limit = m_totalBytes > 0 ? m_totalBytes : QToolPackageTask::maxUnsizedFileBytes;
    if (dlNow > double(limit) || dlTotal > double(limit)) {
        qCWarning(lcTools, "the .NET installer is larger than announced");
        return 1;
    }
    const qint64 now = SpeedSampler::nowMs();
    m_speed.sample(qint64(dlNow), now);
    if (now - m_lastEmitMs <= 1000)
        return 0;
    m_lastEmitMs = now;
    const qint64 sampled = m_speed.sampledBytes();
    int percent = 0;
    // With 200 bytes announced and 50 sampled this gives 25; without an announced size it stays 0.
    if (m_totalBytes > 0)
        percent = sampled > m_totalBytes ? 100 : int(sampled * 100 / m_totalBytes);
    const QString step = QStringLiteral("%1%").arg(double(percent), 0, 'f', 2);
    reportProgress(percent, formatSpeed(m_speed.bytesPerSecond()), step, QString());
    return 0;
}
