#pragma once

// Fetches one address into a file with progress reports, cancellation and an
// MD5 check, over one libcurl easy handle. It blocks the calling worker
// thread for the whole transfer.
//
// What callers may rely on:
// - download() returns true only when the transfer completed with status
//   200 and the data is on the disk. It is written through AtomicFile
//   (core/AtomicFile.h) and replaces the target only then: a failed,
//   cancelled or stalled download, or one that the disk could not hold,
//   never leaves a partial file under the target's name, and an earlier
//   copy of the target stays as it was.
// - Setting `cancelled` (from any thread) ends the download at the next
//   received block, or within about a second while no data arrives, with
//   false and CURLE_WRITE_ERROR; a progress sink that returns non-zero ends
//   it with false as well.
// - A transfer that stays below `lowSpeedLimit` bytes per second for
//   `lowSpeedTime` seconds is aborted (CURLE_OPERATION_TIMEDOUT).
// - Certificates are verified (CA bundle setting or the system's); redirects
//   are followed to https addresses only; no proxy is used.
// - verifyMd5 is false whenever the target cannot be read.

#include "core/Network/IDlProgress.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <curl/curl.h>

class AtomicFile;

class HttpDownloader
{
public:
    explicit HttpDownloader(IDlProgress *sink = nullptr);
    ~HttpDownloader();
    HttpDownloader(const HttpDownloader &) = delete;
    HttpDownloader &operator=(const HttpDownloader &) = delete;

    void setTarget(const QByteArray &urlUtf8, const QString &path);
    bool download();
    // True when the target's MD5 equals the expected hex digest, ignoring case.
    bool verifyMd5(const QString &expected) const;

    CURL *handle = nullptr;
    AtomicFile *file = nullptr; // the target while a download runs
    long lastResult = CURLE_OK; // libcurl result, then the status query's
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray url; // UTF-8
    QString targetPath;
    IDlProgress *progress = nullptr; // not owned
    std::atomic<bool> cancelled{false};
    long responseCode = 0;
    long lowSpeedLimit = 30; // bytes per second
    long lowSpeedTime = 180; // seconds

private:
    static size_t writeCallback(char *data, size_t size, size_t count, void *user);
    static int progressCallback(void *user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                curl_off_t ulNow);
};

// A one-shot download without progress sink and MD5 check; creates the
// target's folder when missing.
bool downloadFile(const QString &url, const QString &path);
