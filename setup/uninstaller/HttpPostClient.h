#pragma once

// A plain-text HTTPS POST for the uninstall survey: the suite's HTTP client
// (certificates and host names verified, redirects only to https) with
// time-outs of 5 s for the connection and for the whole request, and a
// bounded reply. Addresses other than https are refused.

#include "core/Network/HttpClient.h"

class HttpPostClient
{
public:
    HttpPostClient();

    // True exactly when the transfer ended without error with status 200.
    bool Post(const QByteArray &body, const QString &url);
    const QByteArray &Response() const { return m_client.body; }

    static constexpr long kTimeoutSeconds = 5;
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

private:
    HttpClient m_client;
};
