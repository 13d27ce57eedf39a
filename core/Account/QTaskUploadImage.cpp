/*
 * Uploads a picture file and obtains its address. upload() is the step shared with derived tasks:
 * it emits sigUploadImageResult and also returns the code, so a derived run() can go on with the
 * address, while the run() here needs only the signal.
 */
#include "QTaskUploadImage.h"

#include "AccountLogging.h"
#include "AccountWire.h"
#include "core/Network/HttpClient.h"
#include "core/QStaticManager.h"

QTaskUploadImage::QTaskUploadImage(const QString &avatarFile)
    : m_avatarFile(avatarFile)
{}

void QTaskUploadImage::run()
{
    try {
        QString url;
        upload(url);
    } catch (...) {
        emit sigUploadImageResult(-101, tr("数据异常"));
    }
}

int QTaskUploadImage::upload(QString &url)
{
    HttpClient client;
    account::applyLimits(client, 30);
    client.addHeader("Accept:application/json");
    client.addHeader("Content-Type:multipart/form-data");
    Json::Value root;
    if (!client.postFile(QStaticManager::instance()->imageUploadUrl(), "file", m_avatarFile)
        || !account::parseJson(client.body, &root)) {
        emit sigUploadImageResult(-101, tr("网络错误或服务器错误"));
        return -101;
    }
    int code = account::intMember(root, "code");
    QString message = account::textMember(root, "message");
    if (code == 0) {
        url = account::textMember(root["data"], "value");
        // Turning this case into -102 lets callers rely on a rule: a returned 0 means that url is
        // not empty.
        if (url.isEmpty()) {
            code = -102;
            message = tr("数据错误");
        }
    }
    qCDebug(lcAccount, "avatar upload: code %d", code);
    emit sigUploadImageResult(code, message);
    return code;
}
