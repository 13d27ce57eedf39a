/*
 * Turns account requests into bytes and replies back into values. A caller builds a JSON object,
 * encryptJsonBody serialises and encrypts it, and postForEnvelope sends the result through an
 * HttpClient of its own, parses the reply and picks out the code and message. Nothing is kept
 * between calls.
 */
#include "AccountWire.h"

#include "core/Crypto.h"
#include "core/JsonRead.h"
#include "core/Network/HttpClient.h"

#include <QUrl>

#include <memory>
#include <sstream>

namespace account {

void applyLimits(HttpClient &client, long seconds)
{
    client.connectTimeout = seconds;
    client.totalTimeout = seconds;
    client.maxReplyBytes = 4 * 1024 * 1024;
}

bool isHeaderSafe(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}

void addTokenHeaders(HttpClient &client, const QString &token)
{
    client.addHeader(QByteArray("json:" + token.toUtf8()).constData());
    client.addHeader("Content-Type:text/plain");
}

QByteArray jsonText(const Json::Value &object)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return QByteArray::fromStdString(Json::writeString(builder, object));
}

QByteArray encryptJsonBody(const Json::Value &object)
{
    const QByteArray text = jsonText(object);
    if (text.isEmpty())
        return QByteArray();
    return encryptRequestBody(text);
}

int postForEnvelope(const QString &url, const QByteArray &body, const QString &token, QString *message)
{
    HttpClient client;
    applyLimits(client, 30);
    if (!token.isEmpty())
        addTokenHeaders(client, token);
    Json::Value root;
    // The body is parsed only once the post has succeeded; either failure returns before *message
    // is written, so a caller can tell by its empty text that no envelope came.
    if (!client.postTls(url, body) || !parseJson(client.body, &root))
        return -101;
    const int code = intMember(root, "code");
    *message = textMember(root, "message");
    return code;
}

bool parseJson(const QByteArray &body, Json::Value *root)
{
    if (body.isEmpty())
        return false;
    return readJson(body, root);
}

int intMember(const Json::Value &object, const char *key)
{
    // Indexing a const value gives a null for a missing key instead of inserting one, and null
    // converts to 0.
    return object[key].asInt();
}

QString textMember(const Json::Value &object, const char *key)
{
    return textValue(object[key]);
}

QString textValue(const Json::Value &value)
{
    return QString::fromStdString(value.asString());
}

QString pathSegment(const QString &value)
{
    // Percent-encoded output is pure ASCII, so Latin-1 loses nothing: "a/b" gives "a%2Fb".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace account
