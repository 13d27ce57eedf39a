/*
 * Logs in with a phone number and a message code: run() builds the request, and runLogin() fills
 * the base's still empty token.
 */
#include "QTaskPhoneCodeLogin.h"

#include "core/QStaticManager.h"

QTaskPhoneCodeLogin::QTaskPhoneCodeLogin(const QString &tel, const QString &msgCode)
    : QTaskGetUserInfo(QString())
    , m_tel(tel)
    , m_msgCode(msgCode)
{}

void QTaskPhoneCodeLogin::run()
{
    Json::Value request(Json::objectValue);
    request["tel"] = m_tel.toStdString();
    request["msgCode"] = m_msgCode.toStdString();
    runLogin(QStaticManager::instance()->smsLoginUrl(), request, TokenPlace::DataJson, 3);
}
