#pragma once

// Asks the server to send an SMS code: GET
// /api/common/msgCode/<source>/<image code or "0">/<phone>?pc_vs=<version>
// (values percent-encoded). One sigResult(code, source, text): the text is
// the server's message when the code is not 0 and empty on success; 1022
// means the server wants an image captcha first; -101 as the other account
// requests. A one-shot thread like QTaskGetUserInfo.

#include <QString>
#include <QThread>

class QTaskRefreshVerifyCode : public QThread
{
    Q_OBJECT

public:
    QTaskRefreshVerifyCode(const QString &tel, int source, const QString &imageCode);

signals:
    void sigResult(int ret, int nSource, QString sCode);

protected:
    void run() override;

private:
    QString m_tel;
    int m_source;
    QString m_imageCode;
};
