/*
 * Registers an account: run() builds the request, and runLogin() posts it, fills the base's still
 * empty token and makes a single attempt at the profile, where the logins allow three.
 */
#include "QTaskPhoneRegister.h"

#include "core/QStaticManager.h"

QTaskPhoneRegister::QTaskPhoneRegister(const QString &tel, const QString &password, const QString &msgCode)
    : QTaskGetUserInfo(QString())
    , m_tel(tel)
    , m_password(password)
    , m_msgCode(msgCode)
{}

void QTaskPhoneRegister::run()
{
    Json::Value request(Json::objectValue);
    request["tel"] = m_tel.toStdString();
    request["password"] = m_password.toStdString();
    request["rePassword"] = m_password.toStdString();
    request["msgCode"] = m_msgCode.toStdString();
    runLogin(QStaticManager::instance()->registerUrl(), request, TokenPlace::Data, 1);
}
