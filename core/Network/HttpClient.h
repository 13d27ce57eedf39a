#pragma once

// A synchronous HTTPS client over one libcurl easy handle, for the requests
// to the API host: a request with a text body goes out, the reply text comes
// back in `body`. It blocks the calling thread for the whole transfer and is
// used only on worker threads; each request builds its own object on the
// worker's stack.
//
// What callers may rely on:
// - get/post return true only when the transfer completed and the final
//   reply's status is exactly 200; `body` holds whatever the server sent,
//   also on false; `lastResult` keeps libcurl's result (CURLE_OK for a
//   completed transfer with another status) and `responseCode` the status.
// - Header lines added with addHeader apply to the next request only. Without
//   any, a request sends "Accept-Language: zh-cn" and "Content-Type:
//   text/plain" (a POST also the empty "Expect:").
// - TLS certificates and host names are always verified, against the CA
//   bundle setting (QStaticManager::caBundle) or the system's bundle.
// - Redirects are followed (at most `maxRedirects`) but only to https
//   addresses; the caller's header lines (a "json:" session token, say) are
//   sent only to the host and port of the address the caller asked for and
//   are dropped once a redirect leads elsewhere.
// - No proxy is used; proxy environment variables are ignored.
// - With `runFlag` set, a transfer aborts as soon as that flag turns false.
// - Every request is bounded in time and size, also with the defaults: the
//   connection (TCP and TLS handshakes) must be up within `connectTimeout`
//   seconds; a transfer that stays below `lowSpeedLimit` bytes per second
//   for `lowSpeedTime` seconds (a server that stalls before or after its
//   headers) ends with CURLE_OPERATION_TIMEDOUT; a reply body larger than
//   `maxReplyBytes` ends with CURLE_FILESIZE_EXCEEDED, "reply too large" in
//   `errorBuffer` and an empty `body`. The size is checked on the declared
//   Content-Length before any byte of the body, and while the body arrives,
//   after decompression (a small compressed reply that inflates past the
//   limit is refused too).

#include <QByteArray>
#include <QString>

#include <atomic>
#include <curl/curl.h>

class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Appends one raw header line, sent unchanged ("json:<token>"); a line
    // that contains a line break is dropped.
    void addHeader(const char *line);

    bool get(const QString &url);
    bool getTls(const QString &url);
    // The body is sent as it is; it must stay alive until the call returns.
    bool post(const QString &url, const QByteArray &postBody);
    bool postTls(const QString &url, const QByteArray &postBody);
    // A multipart/form-data POST with one file part named `partName`, its
    // content read from `filePath` (file name from the path, content type
    // guessed from the extension). False at once when the file cannot be read.
    bool postFile(const QString &url, const char *partName, const QString &filePath);

    // Connection goes direct: proxy settings of the environment are ignored.
    void applyProxy();

    curl_slist *headers = nullptr; // caller's lines for the next request
    CURL *handle = nullptr;        // null when creation failed
    QByteArray body;               // reply text of the last request
    char errorBuffer[CURL_ERROR_SIZE] = {};
    long connectTimeout = 60;                // seconds
    long totalTimeout = 0;                   // seconds, 0 = no limit
    long lowSpeedLimit = 1;                  // bytes per second...
    long lowSpeedTime = 30;                  // ...for this many seconds ends the transfer
    qint64 maxReplyBytes = 16 * 1024 * 1024; // largest reply body, decompressed
    CURLcode lastResult = CURLE_OK;
    long responseCode = 0; // status of the final reply, 0 when none
    int maxRedirects = 10;
    const std::atomic<bool> *runFlag = nullptr; // not owned

private:
    enum class Method { Get, Post, Form };
    bool perform(Method method, const QString &url, const QByteArray *postBody);

    curl_mime *m_form = nullptr; // the parts of a Form request while it runs
    bool running() const { return !runFlag || runFlag->load(); }

    bool m_replyTooLarge = false; // set by the write callback

    static size_t writeCallback(char *data, size_t size, size_t count, void *user);
    static int transferCallback(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

// A GET with a fresh client; the reply text on status 200, else empty.
QByteArray httpGetText(const QString &url);
