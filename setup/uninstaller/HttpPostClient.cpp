/*
 * Posts only to https addresses and keeps the reply until the next call, which empties it first
 * even when it refuses the address.
 */
#include "HttpPostClient.h"

HttpPostClient::HttpPostClient()
{
    m_client.connectTimeout = kTimeoutSeconds;
    m_client.totalTimeout = kTimeoutSeconds;
    m_client.maxReplyBytes = kMaxReplyBytes;
}

bool HttpPostClient::Post(const QByteArray &body, const QString &url)
{
    m_client.body.clear();
    if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return false;
    return m_client.post(url, body);
}
