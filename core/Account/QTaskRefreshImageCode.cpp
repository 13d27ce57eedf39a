/*
 * Fetches a captcha picture and reports it together with the source and request id given at
 * creation, so that a receiver can match a late answer to its request.
 */
#include "QTaskRefreshImageCode.h"

#include "AccountLogging.h"
#include "AccountWire.h"
#include "core/Network/HttpClient.h"
#include "core/QStaticManager.h"
#include "platform/imagereading.h"

QTaskRefreshImageCode::QTaskRefreshImageCode(const QString &tel, int source, qulonglong requestId)
    : m_tel(tel)
    , m_source(source)
    , m_requestId(requestId)
{}

void QTaskRefreshImageCode::run()
{
    try {
        HttpClient client;
        account::applyLimits(client, 30);
        // Both values are filled in by one arg() call. With two chained calls, a "/" in the
        // number, encoded as "%2F", would have its "%2" taken for the second place marker.
        const QString url =
            QStaticManager::instance()->imageCodeUrl().arg(account::pathSegment(m_tel), QString::number(m_source));
        if (!client.getTls(url)) {
            emit sigResult(-101, m_source, QImage(), m_requestId);
            return;
        }
        // The format is told by the content, whatever the reply declares.
        const QImage image = platform::readBoundedImage(client.body);
        qCDebug(lcAccount, "captcha: %d bytes, %s", int(client.body.size()),
                image.isNull() ? "no picture" : "picture");
        emit sigResult(image.isNull() ? -1 : 0, m_source, image, m_requestId);
    } catch (...) {
        emit sigResult(-101, m_source, QImage(), m_requestId);
    }
}
