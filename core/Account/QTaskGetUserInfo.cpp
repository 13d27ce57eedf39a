/*
 * Reads a user's profile on a worker thread and delivers it in one signal, whether the token was
 * given at construction or has just been obtained by a login. run() goes straight to
 * fetchWithRetries(), while runLogin() first posts an encrypted body and stores the token from the
 * reply in m_token. fetchUserInfo() then fills m_data and cacheAvatar() adds the picture. m_token
 * must therefore be set before the first fetch, and m_data is shared by all attempts of a run.
 */
#include "QTaskGetUserInfo.h"

#include "AccountLogging.h"
#include "AccountWire.h"
#include "core/Network/HttpClient.h"
#include "core/Network/HttpDownloader.h"
#include "core/QStaticManager.h"
#include "platform/base/userfolders.h"
#include "platform/imagereading.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QUrl>

namespace {

// Every user-info request writes the one avatar cache file; they take turns.
QMutex g_avatarCacheMutex;

} // namespace

QTaskGetUserInfo::QTaskGetUserInfo(const QString &token)
    : m_token(token)
{}

void QTaskGetUserInfo::run()
{
    try {
        QString message;
        const int code = fetchWithRetries(3, message);
        emit sigResult(code, message, m_data);
    } catch (...) {
        emit sigResult(-101, tr("数据异常"), UserInfoRefreshData());
    }
}

int QTaskGetUserInfo::fetchWithRetries(int attempts, QString &message)
{
    // This value is returned only when attempts is zero or less. Otherwise the last attempt
    // decides: with three attempts and the codes 500 and 0, the loop asks twice and returns 0 with
    // the second message.
    int code = -101;
    for (int i = 0; i < attempts; ++i) {
        code = fetchUserInfo(message);
        if (code == 0)
            break;
    }
    return code;
}

int QTaskGetUserInfo::fetchUserInfo(QString &message)
{
    if (!account::isHeaderSafe(m_token)) {
        // A token that would break the header line is never sent; it can
        // never be accepted either.
        qCWarning(lcAccount, "user info: the token holds a line break; not sent");
        // Sets the same mark as a server answer of -2 below, so a receiver handles both cases
        // alike.
        m_data.tokenRejected = true;
        message = tr("登录已失效，请重新登录");
        return -2;
    }
    HttpClient client;
    account::applyLimits(client, 30);
    account::addTokenHeaders(client, m_token);
    Json::Value root;
    if (!client.getTls(QStaticManager::instance()->userInfoUrl()) || !account::parseJson(client.body, &root)) {
        qCDebug(lcAccount, "user info: no usable reply (status %ld)", client.responseCode);
        message = tr("网络错误或服务器错误");
        return -101;
    }
    const int code = account::intMember(root, "code");
    message = account::textMember(root, "message");
    // The reply holds the phone number and the profile: only its shape is logged.
    qCDebug(lcAccount, "user info: code %d, %d bytes", code, int(client.body.size()));
    if (code != 0) {
        if (code == -2)
            m_data.tokenRejected = true;
        return code;
    }
    const Json::Value &data = root["data"];
    m_data.token = m_token;
    m_data.tel = account::textMember(data, "tel");
    m_data.nickName = account::textMember(data, "nickName");
    m_data.note = account::textMember(data, "note");
    m_data.address = account::textMember(data, "address");
    m_data.gender = account::intMember(data, "gender");
    // Set only after the members above were read. A value that throws is caught in run() or
    // runLogin(), which send an empty record instead of this half-filled one.
    m_data.valid = true;
    // A picture that cannot be downloaded or decoded does not fail the profile: the result is
    // still 0, with hasImage left unset.
    cacheAvatar(account::textMember(data, "icon"));
    return 0;
}

void QTaskGetUserInfo::cacheAvatar(const QString &icon)
{
    // Held until the method returns, so that removing, downloading and reading back form one step.
    // Otherwise another task could replace the file between this task's download and its read.
    QMutexLocker locker(&g_avatarCacheMutex);
    const QString folder = platform::suiteFolder(platform::SuiteFolder::Cache);
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/userhead.png");
    // Only the ending is tested, so the bare "--" that a profile save sends for a removed avatar
    // matches, and so does a longer value ending in it.
    if (icon.endsWith(QLatin1String("--"))) {
        QFile::remove(file); // the account has no picture
        return;
    }
    // The picture comes only over https: a plain address could be read or
    // replaced on the way.
    const QUrl url(icon);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty()) {
        if (!icon.isEmpty())
            qCWarning(lcAccount, "user info: the avatar address is not https; not fetched");
        // Without this the picture of an earlier request would stay in the cache beside the new
        // profile.
        QFile::remove(file);
        return;
    }
    if (!downloadFile(icon, file)) {
        QFile::remove(file);
        return;
    }
    QFile picture(file);
    if (!picture.open(QIODevice::ReadOnly))
        return;
    QString why;
    const QImage image = platform::readBoundedImage(picture.readAll(), QSize(), &why);
    if (image.isNull())
        qCWarning(lcAccount, "the avatar is not shown: %s", qPrintable(why));
    if (!image.isNull()) {
        m_data.image = image;
        m_data.hasImage = true;
    }
}

void QTaskGetUserInfo::runLogin(const QString &url, const Json::Value &request, TokenPlace place, int attempts)
{
    try {
        const QByteArray body = account::encryptJsonBody(request);
        if (body.isEmpty()) {
            emit sigResult(-1, tr("参数错误"), UserInfoRefreshData());
            return;
        }
        HttpClient client;
        account::applyLimits(client, 30);
        Json::Value root;
        if (!client.postTls(url, body) || !account::parseJson(client.body, &root)) {
            qCDebug(lcAccount, "login: no usable reply (status %ld)", client.responseCode);
            emit sigResult(-101, tr("网络错误或服务器错误"), UserInfoRefreshData());
            return;
        }
        int code = account::intMember(root, "code");
        QString message = account::textMember(root, "message");
        qCDebug(lcAccount, "login: code %d", code);
        if (code == 0) {
            const Json::Value &data = root["data"];
            const QString token =
                place == TokenPlace::Data ? account::textValue(data) : account::textMember(data, "json");
            // The token becomes part of a header line in the profile request, so it is checked
            // before it reaches m_token.
            if (!account::isHeaderSafe(token)) {
                qCWarning(lcAccount, "login: the new token holds a line break; refused");
                emit sigResult(-101, tr("数据异常"), UserInfoRefreshData());
                return;
            }
            m_token = token;
            // From here code and message are those of the profile read: a login answered with 0
            // and followed only by unusable replies is reported as -101.
            code = fetchWithRetries(attempts, message);
        }
        emit sigResult(code, message, m_data);
    } catch (...) {
        emit sigResult(-101, tr("数据异常"), UserInfoRefreshData());
    }
}
