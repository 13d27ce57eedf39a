#pragma once

// SMS-code login: POST /user/loginByMsg with the encrypted {"tel", "msgCode"}; the new token is data.json.
// Result and lifetime as QTaskGetUserInfo, whose profile read follows.

#include "core/Account/QTaskGetUserInfo.h"

class QTaskPhoneCodeLogin : public QTaskGetUserInfo
{
    Q_OBJECT

public:
    QTaskPhoneCodeLogin(const QString &tel, const QString &msgCode);

protected:
    void run() override;

private:
    QString m_tel;
    QString m_msgCode;
};
