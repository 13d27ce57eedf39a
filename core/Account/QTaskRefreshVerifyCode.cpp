/*
 * Requests an SMS code for a phone number and reports the server's code. The source goes into the
 * address and also comes back in the signal, so a receiver can tell which request was answered.
 */
#include "QTaskRefreshVerifyCode.h"

#include "AccountLogging.h"
#include "AccountWire.h"
#include "core/Network/HttpClient.h"
#include "core/QStaticManager.h"

QTaskRefreshVerifyCode::QTaskRefreshVerifyCode(const QString &tel, int source, const QString &imageCode)
    : m_tel(tel)
    , m_source(source)
    , m_imageCode(imageCode)
{}

void QTaskRefreshVerifyCode::run()
{
    try {
        HttpClient client;
        account::applyLimits(client, 30);
        Json::Value root;
        if (!client.getTls(QStaticManager::instance()->smsCodeUrl(m_source, m_imageCode, m_tel))
            || !account::parseJson(client.body, &root)) {
            emit sigResult(-101, m_source, tr("网络错误或服务器错误"));
            return;
        }
        const int code = account::intMember(root, "code");
        qCDebug(lcAccount, "sms code: code %d", code);
        // A message the server sends along with code 0 is dropped.
        emit sigResult(code, m_source, code == 0 ? QString() : account::textMember(root, "message"));
    } catch (...) {
        emit sigResult(-101, m_source, tr("数据异常"));
    }
}
