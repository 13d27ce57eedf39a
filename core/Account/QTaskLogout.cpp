/*
 * Sends one logout request on its own thread and discards the reply; a token unfit for a header
 * line ends the run before any request.
 */
#include "QTaskLogout.h"

#include "AccountWire.h"
#include "core/Network/HttpClient.h"
#include "core/QStaticManager.h"

QTaskLogout::QTaskLogout(const QString &token)
    : m_token(token)
{}

void QTaskLogout::run()
{
    try {
        if (!account::isHeaderSafe(m_token))
            return;
        HttpClient client;
        account::applyLimits(client, 5);
        account::addTokenHeaders(client, m_token);
        client.getTls(QStaticManager::instance()->logoutUrl());
    } catch (...) {}
}
