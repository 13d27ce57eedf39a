#pragma once

// Registration: POST /user/regist with the encrypted {"tel", "password",
// "rePassword" (the password again), "msgCode"}; the new token is "data"
// itself, and the profile is read once.
// Result and lifetime as QTaskGetUserInfo, whose profile read follows.

#include "core/Account/QTaskGetUserInfo.h"

class QTaskPhoneRegister : public QTaskGetUserInfo
{
    Q_OBJECT

public:
    QTaskPhoneRegister(const QString &tel, const QString &password, const QString &msgCode);

protected:
    void run() override;

private:
    QString m_tel;
    QString m_password;
    QString m_msgCode;
};
