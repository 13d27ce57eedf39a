/*
 * Logs in with a phone number and a password: run() builds the request, and runLogin() fills the
 * base's still empty token.
 */
#include "QTaskPhoneLogin.h"

#include "core/QStaticManager.h"

QTaskPhoneLogin::QTaskPhoneLogin(const QString &tel, const QString &password)
    : QTaskGetUserInfo(QString())
    , m_tel(tel)
    , m_password(password)
{}

void QTaskPhoneLogin::run()
{
    Json::Value request(Json::objectValue);
    request["tel"] = m_tel.toStdString();
    request["password"] = m_password.toStdString();
    runLogin(QStaticManager::instance()->loginUrl(), request, TokenPlace::DataJson, 3);
}
