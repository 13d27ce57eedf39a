/*
 * Streams one address into an AtomicFile and commits it only after a complete transfer with status
 * 200. setTarget() comes first, then download(), which blocks while libcurl hands data to
 * writeCallback() and progress to progressCallback() on the same thread, then verifyMd5() on the
 * stored file. Both callbacks check the cancelled flag; nothing here clears it, so it also stops a
 * later download() on the same object.
 */
#include "HttpDownloader.h"
#include "core/CoreLog.h"

#include "CurlOptions.h"
#include "core/AtomicFile.h"
#include "core/Crypto.h"
#include "core/SystemUtils.h"

#include <QDir>
#include <QFileInfo>

HttpDownloader::HttpDownloader(IDlProgress *sink)
    : handle(curl_easy_init())
    , progress(sink)
{}

HttpDownloader::~HttpDownloader()
{
    delete file;
    if (handle)
        curl_easy_cleanup(handle);
}

void HttpDownloader::setTarget(const QByteArray &urlUtf8, const QString &path)
{
    url = urlUtf8;
    targetPath = path;
    delete file;
    file = nullptr;
}

bool HttpDownloader::download()
{
    responseCode = 0;
    if (!handle) {
        lastResult = CURLE_FAILED_INIT;
        return false;
    }
    delete file;
    // The data goes to a temporary file beside the target; only a complete
    // download replaces the target.
    file = new AtomicFile(targetPath);
    if (targetPath.isEmpty() || !file->open(QIODevice::WriteOnly)) {
        qCWarning(lcCore, "cannot write %s: %s", qUtf8Printable(targetPath), qUtf8Printable(file->errorString()));
        delete file;
        file = nullptr;
        lastResult = CURLE_WRITE_ERROR;
        return false;
    }

    errorBuffer[0] = '\0';
    norvo::applyTlsVerification(handle);
    norvo::applyProtocolLimits(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpDownloader::writeCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpDownloader::progressCallback);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    // Unlike in HttpClient, libcurl may follow redirects itself, since no caller header lines are
    // sent; applyProtocolLimits() above keeps the redirects on https.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 60L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, lowSpeedLimit);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, lowSpeedTime);

    CURLcode rc = curl_easy_perform(handle);
    // A cancel that comes too late to stop the transfer leaves CURLE_OK here, and the file is
    // stored as usual.
    if (rc != CURLE_OK && cancelled)
        rc = CURLE_WRITE_ERROR; // a cancel reads the same whichever callback saw it
    lastResult = rc;
    bool ok = false;
    // A 404 page also completes with CURLE_OK, its text already written to the temporary file; the
    // status check keeps it from replacing the target. lastResult then stays CURLE_OK, so only
    // responseCode shows the reason.
    if (rc == CURLE_OK) {
        lastResult = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &responseCode);
        ok = lastResult == CURLE_OK && responseCode == 200;
    }
    if (ok) {
        ok = file->commit();
        if (!ok) {
            qCWarning(lcCore, "cannot store the download %s: %s", qUtf8Printable(targetPath),
                      qUtf8Printable(file->errorString()));
            lastResult = CURLE_WRITE_ERROR;
        }
    } else {
        file->cancelWriting();
        if (rc != CURLE_OK && !cancelled)
            qCWarning(lcCore, "download failed (%d): %s", int(rc), errorBuffer);
    }
    delete file;
    file = nullptr;
    return ok;
}

bool HttpDownloader::verifyMd5(const QString &expected) const
{
    const QByteArray actual = fileMd5(targetPath);
    // An unreadable target gives an empty digest, which must fail even when the expected text is
    // empty too.
    return !actual.isEmpty() && QString::fromLatin1(actual).compare(expected.trimmed(), Qt::CaseInsensitive) == 0;
}

size_t HttpDownloader::writeCallback(char *data, size_t size, size_t count, void *user)
{
    auto *self = static_cast<HttpDownloader *>(user);
    if (!self || self->cancelled || !self->file)
        return 0; // libcurl ends the transfer with a write error
    // No exception may unwind through libcurl; a failed write ends the transfer.
    try {
        const qint64 n = self->file->write(data, qint64(size * count));
        // A failed write gives a negative count. It is returned as 0, which differs from the block
        // size and so makes libcurl stop.
        return n < 0 ? 0 : size_t(n);
    } catch (...) {
        return 0;
    }
}

int HttpDownloader::progressCallback(void *user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                     curl_off_t ulNow)
{
    auto *self = static_cast<HttpDownloader *>(user);
    if (!self)
        return 0;
    // libcurl calls this about once a second also while no data arrives, so a
    // cancel takes effect during a stall too.
    if (self->cancelled)
        return 1;
    if (!self->progress)
        return 0;
    // libcurl passes a total of 0 while the size is unknown, so a sink must check it before
    // dividing.
    try {
        return self->progress->onDownloadProgress(double(dlTotal), double(dlNow), double(ulTotal), double(ulNow));
    } catch (...) {
        return 1; // a sink that throws ends the download
    }
}

bool downloadFile(const QString &url, const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    // The temporary file is created beside the target, so the folder must exist before download()
    // opens it. A negative result from makeDirectoryTree() ends the call before a request is sent.
    if (!QFileInfo::exists(folder) && makeDirectoryTree(folder) < 0)
        return false;
    HttpDownloader downloader(nullptr);
    downloader.setTarget(url.toUtf8(), path);
    return downloader.download();
}
