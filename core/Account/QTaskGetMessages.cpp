/*
 * Turns one HTTPS reply into a list of notice records and hands it over in a signal. run() makes
 * the transfer on the task's thread, and parseReply() decodes the body without touching any object
 * state. Failures are not reported separately: they show only as a shorter or empty list and in
 * the debug log.
 */
#include "QTaskGetMessages.h"

#include "AccountLogging.h"
#include "AccountWire.h"
#include "core/Network/HttpClient.h"
#include "core/QStaticManager.h"

QTaskGetMessages::QTaskGetMessages(const QString &token)
    : m_token(token)
{}

QList<MessageNode> QTaskGetMessages::parseReply(const QByteArray &body)
{
    QList<MessageNode> list;
    Json::Value root;
    if (!account::parseJson(body, &root) || !root.isObject())
        return list;
    try {
        if (account::intMember(root, "code") != 0)
            return list;
        const Json::Value &data = root["data"];
        if (!data.isArray())
            return list;
        for (Json::ArrayIndex i = 0; i < data.size(); ++i) {
            const Json::Value &element = data[i];
            if (!element.isObject())
                break;
            // The record joins the list only after all its members were read, so a wrong type in
            // the third element leaves the first two and no half-filled record.
            MessageNode node;
            node.nId = account::intMember(element, "id");
            node.nStatus = 0;
            node.szTitle = account::textMember(element, "title");
            node.szDescript = account::textMember(element, "descript");
            node.szBrief = account::textMember(element, "brief");
            node.szDateTime = account::textMember(element, "createTime");
            list.append(node);
        }
    } catch (const std::exception &) {
        // A member of the wrong type ends the reading; what was read stays.
    }
    return list;
}

void QTaskGetMessages::run()
{
    QList<MessageNode> list;
    try {
        HttpClient client;
        account::applyLimits(client, 30);
        // A token that could add header lines of its own is not sent.
        account::addTokenHeaders(client, account::isHeaderSafe(m_token) ? m_token : QString());
        if (client.getTls(QStaticManager::instance()->noticeListUrl()))
            list = parseReply(client.body);
        else
            qCDebug(lcAccount, "notice list: no usable reply (status %ld)", client.responseCode);
    } catch (...) {
        // An exception leaving run() would end the program. It stops here, and the signal below
        // still goes out with an empty list.
        list.clear();
    }
    qCDebug(lcAccount, "notice list: %d notices", list.size());
    emit sigMessagesList(list);
}
