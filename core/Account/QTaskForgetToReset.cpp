/*
 * Sends a password reset from a worker thread and reports the outcome by signal. run() encrypts
 * the stored fields, posts them through the shared envelope helper and passes on its code and
 * message.
 */
#include "QTaskForgetToReset.h"

#include "AccountLogging.h"
#include "AccountWire.h"
#include "core/QStaticManager.h"

QTaskForgetToReset::QTaskForgetToReset(const QString &tel, const QString &password, const QString &msgCode)
    : m_tel(tel)
    , m_password(password)
    , m_msgCode(msgCode)
{}

void QTaskForgetToReset::run()
{
    try {
        Json::Value request(Json::objectValue);
        request["tel"] = m_tel.toStdString();
        request["msgCode"] = m_msgCode.toStdString();
        request["password"] = m_password.toStdString();
        request["rePassword"] = m_password.toStdString();
        const QByteArray body = account::encryptJsonBody(request);
        if (body.isEmpty()) {
            emit sigResult(-1, tr("参数错误"));
            return;
        }
        QString message;
        // The empty token means no token headers are added.
        const int code =
            account::postForEnvelope(QStaticManager::instance()->resetPasswordUrl(), body, QString(), &message);
        qCDebug(lcAccount, "password reset: code %d", code);
        // The general network text stands in only when -101 came without a message; a reply that
        // carries its own text keeps it.
        emit sigResult(code, code == -101 && message.isEmpty() ? tr("网络错误或服务器错误") : message);
    } catch (...) {
        emit sigResult(-101, tr("数据异常"));
    }
}
