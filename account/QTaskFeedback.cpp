/*
 * Posts the feedback and turns every outcome into a single sigResult. The constructor only copies
 * its arguments; run() then builds the address and the body, so the screenshots are read and
 * encoded on the worker thread, and evaluates the JSON reply.
 */
#include "QTaskFeedback.h"

#include "core/DeviceInfo.h"
#include "core/Encoding.h"
#include "core/Network/HttpClient.h"
#include "core/QStaticManager.h"

#include <QFile>

#include <memory>

#include <json/json.h>

namespace {
constexpr long kTimeoutSeconds = 30;
constexpr qint64 kMaxReplyBytes = 1024 * 1024;
} // namespace

QTaskFeedback::QTaskFeedback(const QStringList &screenshots, const QString &comment, const QString &contact,
                             int type)
    : m_screenshots(screenshots)
    , m_comment(comment)
    , m_contact(contact)
    , m_type(type)
{
}

QString QTaskFeedback::requestUrl()
{
    // The parts are joined on with "&", so the configured address must already have begun its
    // query.
    return QStaticManager::instance()->feedbackUrl() + QStringLiteral("&pcguid=")
           + QString::fromLatin1(deviceId()) + QStringLiteral("&pcos=") + QString::fromLatin1(osVersionNumber());
}

QByteArray QTaskFeedback::imageToDataUrl(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray kind = path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? "png" : "jpg";
    // A readable file yields at least this prefix, so an empty result stands only for one that
    // could not be opened.
    return "data:image/" + kind + ";base64," + base64Encode(file.readAll());
}

QByteArray QTaskFeedback::requestBody() const
{
    Json::Value root(Json::objectValue);
    Json::Value attachments(Json::arrayValue);
    for (const QString &path : m_screenshots) {
        // An unreadable screenshot is left out and the rest of the feedback is still sent.
        const QByteArray url = imageToDataUrl(path);
        if (!url.isEmpty())
            attachments.append(url.toStdString());
    }
    root["attachments"] = attachments.empty() ? Json::Value(Json::nullValue) : attachments;
    root["client"] = 1;
    root["comment"] = m_comment.toStdString();
    root["contact"] = m_contact.toStdString();
    root["type"] = m_type;
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    return QByteArray::fromStdString(Json::writeString(builder, root));
}

void QTaskFeedback::run()
{
    // These values stand for a failed post as well as for a reply that is not a JSON object.
    int ret = NetworkError;
    QString message = tr("网络错误或服务器错误");
    try {
        const QString url = requestUrl();
        const QByteArray body = requestBody();
        HttpClient client;
        const QByteArray referer = "referer:" + url.toUtf8();
        client.addHeader(referer.constData());
        client.connectTimeout = kTimeoutSeconds;
        client.totalTimeout = kTimeoutSeconds;
        client.maxReplyBytes = kMaxReplyBytes;
        if (client.post(url, body)) {
            Json::Value reply;
            std::string errors;
            const std::string replyText = client.body.toStdString();
            std::unique_ptr<Json::CharReader> parser(Json::CharReaderBuilder().newCharReader());
            if (parser->parse(replyText.data(), replyText.data() + replyText.size(), &reply, &errors)
                && reply.isObject()) {
                // A reply without "code" counts as NetworkError. A value that cannot become a
                // number, such as an object, makes asInt() throw and ends in the catch below.
                ret = reply.get("code", NetworkError).asInt();
                message = QString::fromStdString(reply.get("message", "").asString());
            }
        }
    } catch (...) {
        // An exception that left run() would terminate the whole program.
        ret = NetworkError;
        message = tr("数据异常");
    }
    Q_EMIT sigResult(ret, message);
}
