/*
 * Runs requests through perform(), which makes one transfer per redirect hop over the same easy
 * handle and collects the reply in body through writeCallback(). The public calls differ in the
 * method and body they hand over; postFile() also builds the multipart form. Lines queued by
 * addHeader() are taken over and freed by the next request, whatever its outcome. The handle keeps
 * a pointer to this object for its callbacks.
 */
#include "HttpClient.h"
#include "core/CoreLog.h"

#include "CurlOptions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include <cstring>

namespace {

const char kUserAgent[] = "Mozilla / 5.0 (Windows NT 10.0; WOW64; Trident / 7.0; rv:11.0) like Gecko";

curl_slist *defaultHeaders(bool post, bool form)
{
    curl_slist *list = curl_slist_append(nullptr, "Accept-Language: zh-cn");
    // A form's content type (with its boundary) comes from libcurl.
    if (!form)
        list = curl_slist_append(list, "Content-Type: text/plain");
    // libcurl may announce a larger POST with "Expect: 100-continue" and wait for the server's
    // go-ahead; the empty value removes that header and with it the wait.
    if (post)
        list = curl_slist_append(list, "Expect:");
    return list;
}

bool sameHost(const QUrl &a, const QUrl &b)
{
    // A missing port counts as 443, so a host without a port matches the same host at 443 but not
    // at 8443.
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

bool isRedirect(long code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

} // namespace

HttpClient::HttpClient()
    : handle(curl_easy_init())
{
    if (!handle)
        return;
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    // Redirects are followed by perform(), one hop at a time, so that the
    // caller's header lines never reach another host.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpClient::writeCallback);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    norvo::applyTlsVerification(handle);
    norvo::applyProtocolLimits(handle);
}

HttpClient::~HttpClient()
{
    if (headers)
        curl_slist_free_all(headers);
    if (handle)
        curl_easy_cleanup(handle);
}

void HttpClient::addHeader(const char *line)
{
    if (!line)
        return;
    // libcurl sends the line verbatim: a line break (a token from a server
    // reply, say) would smuggle further header lines into the request.
    if (std::strpbrk(line, "\r\n")) {
        qCWarning(lcCore, "dropped a header line that contains a line break");
        return;
    }
    headers = curl_slist_append(headers, line);
}

void HttpClient::applyProxy()
{
    if (handle)
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
}

bool HttpClient::get(const QString &url)
{
    return perform(Method::Get, url, nullptr);
}

bool HttpClient::getTls(const QString &url)
{
    if (handle)
        norvo::applyTlsVerification(handle);
    return perform(Method::Get, url, nullptr);
}

bool HttpClient::post(const QString &url, const QByteArray &postBody)
{
    return perform(Method::Post, url, &postBody);
}

bool HttpClient::postTls(const QString &url, const QByteArray &postBody)
{
    if (handle)
        norvo::applyTlsVerification(handle);
    return perform(Method::Post, url, &postBody);
}

bool HttpClient::postFile(const QString &url, const char *partName, const QString &filePath)
{
    if (!handle) {
        curl_slist_free_all(headers);
        headers = nullptr;
        return false;
    }
    // The file is opened only to test that it is readable; libcurl opens it again by its path
    // during the transfer. The early exits free the queued lines themselves because perform() is
    // not reached.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore, "the file to upload cannot be read");
        curl_slist_free_all(headers);
        headers = nullptr;
        lastResult = CURLE_READ_ERROR;
        return false;
    }
    file.close();
    m_form = curl_mime_init(handle);
    curl_mimepart *part = curl_mime_addpart(m_form);
    curl_mime_name(part, partName);
    curl_mime_filedata(part, QFile::encodeName(filePath).constData());
    const bool ok = perform(Method::Form, url, nullptr);
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, static_cast<curl_mime *>(nullptr));
    curl_mime_free(m_form);
    m_form = nullptr;
    return ok;
}

bool HttpClient::perform(Method method, const QString &url, const QByteArray *postBody)
{
    lastResult = CURLE_OK;
    responseCode = 0;
    curl_slist *callerLines = headers;
    headers = nullptr; // added lines apply to this request only
    if (!handle) {
        curl_slist_free_all(callerLines);
        return false;
    }
    body.clear();
    applyProxy();
    norvo::applyTlsVerification(handle);
    norvo::applyProtocolLimits(handle);

    curl_slist *defaults = nullptr;
    const QUrl origin(url);
    QByteArray current = url.toUtf8();
    bool sendCallerLines = callerLines != nullptr;
    QElapsedTimer clock;
    clock.start();

    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectTimeout);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, lowSpeedLimit);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, lowSpeedTime);
    // Refuses a declared Content-Length above the limit before the body
    // comes; the write callback holds the limit for the bytes that arrive.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(qMax<qint64>(0, maxReplyBytes)));
    // libcurl calls the progress callback only with NOPROGRESS off. It also runs while nothing
    // arrives, so a cleared runFlag ends a stalled transfer, which writeCallback() alone would not
    // notice.
    if (runFlag) {
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpClient::transferCallback);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    } else {
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    }

    bool ok = false;
    // Hop 0 is the caller's address. With maxRedirects at 10, the redirects from hops 0 to 9 are
    // followed and an eleventh ends the loop with CURLE_TOO_MANY_REDIRECTS. Method, address and
    // header list can change between hops, so their options are set again on each pass.
    for (int hop = 0;; ++hop) {
        body.clear();
        errorBuffer[0] = '\0';
        if (method == Method::Get) {
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
            // Every encoding libcurl supports is offered and decoded.
            curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
        } else if (method == Method::Form) {
            curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, static_cast<char *>(nullptr));
            curl_easy_setopt(handle, CURLOPT_MIMEPOST, m_form);
        } else {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, static_cast<char *>(nullptr));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postBody->constData());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(postBody->size()));
        }
        // Caller lines replace the defaults rather than adding to them. The default list is built
        // at most once, on the first hop that has no caller lines to send.
        if (!sendCallerLines && !defaults)
            defaults = defaultHeaders(method != Method::Get, method == Method::Form);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, sendCallerLines ? callerLines : defaults);
        curl_easy_setopt(handle, CURLOPT_URL, current.constData());

        // The total limit covers the whole redirect chain.
        long timeoutMs = 0;
        // With totalTimeout at 30 and 12,000 ms already used, this hop gets 18,000 ms. A used-up
        // budget must stop here, because libcurl reads a timeout of 0 as no limit.
        if (totalTimeout > 0) {
            timeoutMs = totalTimeout * 1000 - long(clock.elapsed());
            if (timeoutMs <= 0) {
                lastResult = CURLE_OPERATION_TIMEDOUT;
                break;
            }
        }
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);

        m_replyTooLarge = false;
        lastResult = curl_easy_perform(handle);
        // A write callback that refuses data makes libcurl report CURLE_WRITE_ERROR. The flag
        // tells an oversized reply from a stop through runFlag and gives both size checks the same
        // result.
        if (m_replyTooLarge || lastResult == CURLE_FILESIZE_EXCEEDED) {
            qCWarning(lcCore, "reply too large (more than %lld bytes)", qlonglong(maxReplyBytes));
            qstrncpy(errorBuffer, "reply too large", sizeof(errorBuffer));
            lastResult = CURLE_FILESIZE_EXCEEDED;
            body.clear();
            body.squeeze();
            break;
        }
        if (lastResult != CURLE_OK)
            break;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &responseCode);
        char *location = nullptr;
        // Although it does not follow redirects here, libcurl resolves the Location header into an
        // absolute address. A redirect status without one counts as the final reply and yields
        // false.
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
        if (!isRedirect(responseCode) || !location) {
            ok = responseCode == 200;
            break;
        }

        const QUrl next(QString::fromUtf8(location));
        if (next.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            qCWarning(lcCore, "refused a redirect to a non-https address");
            lastResult = CURLE_UNSUPPORTED_PROTOCOL;
            break;
        }
        if (hop + 1 > maxRedirects) {
            lastResult = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        // The comparison is with the first address, not the previous hop, and the flag is not
        // turned on again: a chain that leaves the host and returns there gets no caller lines.
        if (sendCallerLines && !sameHost(origin, next))
            sendCallerLines = false;
        // As browsers do: 303 always, and 301/302 after a POST, continue as GET.
        if (responseCode == 303 || (method != Method::Get && responseCode != 307 && responseCode != 308))
            method = Method::Get;
        current = QByteArray(location);
    }

    // libcurl keeps a pointer to the header list instead of a copy, so the handle must let go of
    // it before the lists are freed.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist *>(nullptr));
    curl_slist_free_all(callerLines);
    curl_slist_free_all(defaults);
    return ok;
}

size_t HttpClient::writeCallback(char *data, size_t size, size_t count, void *user)
{
    auto *self = static_cast<HttpClient *>(user);
    if (!self || !self->running())
        return 0; // aborts the transfer
    const size_t n = size * count;
    // Compares with the room left: at the default limit of 16,777,216 bytes, 16,777,000 held leave
    // 216, so a block of 216 is taken and one of 217 refused. Returning fewer bytes than were
    // delivered ends the transfer.
    if (qint64(n) > self->maxReplyBytes - qint64(self->body.size())) {
        self->m_replyTooLarge = true;
        return 0;
    }
    // No exception may unwind through libcurl: a body that cannot be held
    // ends the transfer as one that is too large.
    try {
        self->body.append(data, int(n));
    } catch (...) {
        self->m_replyTooLarge = true;
        return 0;
    }
    return n;
}

int HttpClient::transferCallback(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *self = static_cast<HttpClient *>(user);
    return self && self->running() ? 0 : 1;
}

// An empty result can mean a failure or a 200 reply without a body; the caller cannot tell them
// apart.
QByteArray httpGetText(const QString &url)
{
    HttpClient client;
    if (!client.getTls(url))
        return QByteArray();
    return client.body;
}
