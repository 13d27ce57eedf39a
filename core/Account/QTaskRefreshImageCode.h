#pragma once

// Fetches an image captcha: GET /api/common/verifyCode/<phone>/<source>
// ?pc_vs=<version> (values percent-encoded); the reply body is the picture.
// One sigResult(code, source, image, request id) with code 0 and the
// picture, -1 (empty or undecodable body) or -101 (no reply) and a null
// image; the caller's source and request id come back unchanged. A
// one-shot thread like QTaskGetUserInfo.

#include <QImage>
#include <QString>
#include <QThread>

class QTaskRefreshImageCode : public QThread
{
    Q_OBJECT

public:
    QTaskRefreshImageCode(const QString &tel, int source, qulonglong requestId);

signals:
    void sigResult(int ret, int nSource, QImage image, qulonglong nReqId);

protected:
    void run() override;

private:
    QString m_tel;
    int m_source;
    qulonglong m_requestId;
};
