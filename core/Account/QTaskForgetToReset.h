#pragma once

// Password reset: POST /user/forget/pwd (query key "tpc_vs") with the
// encrypted {"tel", "msgCode", "password", "rePassword"}, the password sent
// twice. One sigResult: the server's code and message, -1 "参数错误" when the
// body came out empty, -101 as the other account requests. A one-shot
// thread like QTaskGetUserInfo.

#include <QString>
#include <QThread>

class QTaskForgetToReset : public QThread
{
    Q_OBJECT

public:
    QTaskForgetToReset(const QString &tel, const QString &password, const QString &msgCode);

signals:
    void sigResult(int ret, QString sErrorMsg);

protected:
    void run() override;

private:
    QString m_tel;
    QString m_password;
    QString m_msgCode;
};
