/*
 * Sends a feedback message from a worker thread and reports the outcome by signal. The constructor
 * only stores the input; run() reads the screenshots, builds the body and address, posts them and
 * reads the reply envelope. File reading and encoding therefore happen off the creator's thread.
 */
#include "QTaskFeedback.h"

#include "AccountLogging.h"
#include "AccountWire.h"
#include "FeedbackRules.h"
#include "core/DeviceInfo.h"
#include "core/Encoding.h"
#include "core/Network/HttpClient.h"
#include "core/QStaticManager.h"

#include <QFile>

#include <json/json.h>

QTaskFeedback::QTaskFeedback(const QStringList &screenshots, const QString &comment, const QString &contact,
                             int type)
    : m_screenshots(screenshots)
    , m_comment(comment)
    , m_contact(contact)
    , m_type(type)
{}

QByteArray QTaskFeedback::imageToDataUrl(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Never more than a screenshot may be: a file that grew is not read whole.
    const QByteArray bytes = file.read(feedback::kMaximumScreenshotBytes + 1);
    // The one extra byte requested above tells a full-size file from a larger one: 2,097,152 bytes
    // are accepted, 2,097,153 are not.
    if (bytes.size() > feedback::kMaximumScreenshotBytes)
        return QByteArray();
    const QByteArray kind = path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "png" : "jpg";
    return "data:image/" + kind + ";base64," + base64Encode(bytes);
}

QByteArray QTaskFeedback::requestBody() const
{
    Json::Value request(Json::objectValue);
    Json::Value attachments(Json::arrayValue);
    for (const QString &path : m_screenshots) {
        const QByteArray url = imageToDataUrl(path);
        if (!url.isEmpty())
            attachments.append(url.toStdString());
    }
    // The array is empty both when no screenshot was given and when none could be read; both are
    // sent as null.
    request["attachments"] = attachments.empty() ? Json::Value(Json::nullValue) : attachments;
    request["client"] = feedback::kClientKind;
    request["comment"] = m_comment.toStdString();
    request["contact"] = m_contact.toStdString();
    request["type"] = m_type;
    return account::jsonText(request);
}

QString QTaskFeedback::requestUrl()
{
    // The text added starts with "&", so feedbackUrl() has to carry a query already.
    return QStaticManager::instance()->feedbackUrl() + QStringLiteral("&pcguid=")
           + account::pathSegment(QString::fromLatin1(deviceId())) + QStringLiteral("&pcos=")
           + account::pathSegment(QString::fromLatin1(osVersionNumber()));
}

void QTaskFeedback::run()
{
    // An exception must not leave a thread's run(), as that would end the whole process.
    try {
        const QByteArray body = requestBody();
        const QString url = requestUrl();
        HttpClient client;
        account::applyLimits(client, 30);
        // The address is built once and used for both the referer line and the post, so the two
        // cannot differ.
        client.addHeader(QByteArray("referer:" + url.toUtf8()).constData());
        Json::Value root;
        if (!client.post(url, body) || !account::parseJson(client.body, &root)) {
            qCDebug(lcAccount, "feedback: no usable reply (status %ld)", client.responseCode);
            emit sigResult(-101, tr("网络错误或服务器错误"));
            return;
        }
        const int code = account::intMember(root, "code");
        // Code and message are both read before the signal goes out, so a value of the wrong type
        // leads only to the result sent by the catch block.
        const QString message = account::textMember(root, "message");
        qCDebug(lcAccount, "feedback: code %d", code);
        emit sigResult(code, message);
    } catch (...) {
        emit sigResult(-101, tr("数据异常"));
    }
}
