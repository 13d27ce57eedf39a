#pragma once

// Tells the server that the token is given up: GET /user/logout with the
// token headers, 5-second limits. Reports nothing; the outcome is ignored.
// A one-shot thread like QTaskGetUserInfo.

#include <QString>
#include <QThread>

class QTaskLogout : public QThread
{
    Q_OBJECT

public:
    explicit QTaskLogout(const QString &token);

protected:
    void run() override;

private:
    QString m_token;
};
