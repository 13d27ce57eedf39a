#pragma once

// Password login: POST /user/login with the encrypted {"tel", "password"}; the new token is data.json.
// Result and lifetime as QTaskGetUserInfo, whose profile read follows.

#include "core/Account/QTaskGetUserInfo.h"

class QTaskPhoneLogin : public QTaskGetUserInfo
{
    Q_OBJECT

public:
    QTaskPhoneLogin(const QString &tel, const QString &password);

protected:
    void run() override;

private:
    QString m_tel;
    QString m_password;
};
