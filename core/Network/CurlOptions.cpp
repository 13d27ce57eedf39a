/*
 * Sets the certificate, protocol and proxy options on an easy handle, where they persist until set
 * again.
 */
#include "CurlOptions.h"

#include "core/QStaticManager.h"

#include <QFile>

namespace norvo {

void applyTlsVerification(CURL *handle)
{
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the requested host.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    const QString ca = QStaticManager::instance()->caBundle();
    if (!ca.isEmpty()) {
        // libcurl copies the text.
        const QByteArray path = QFile::encodeName(ca);
        curl_easy_setopt(handle, CURLOPT_CAINFO, path.constData());
    }
}

void applyProtocolLimits(CURL *handle)
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // An empty text, unlike a null pointer, also overrides proxy environment variables.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
}

} // namespace norvo
