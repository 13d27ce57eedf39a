/*
 * Saves a profile in two steps on one thread: the inherited upload() sends the avatar, then an
 * encrypted update request carries the address it returned. The order matters because the address
 * exists only after the upload. A completed upload() also emits the base's sigUploadImageResult,
 * so sigResult is the one that tells how the save ended.
 */
#include "QTaskModifyUserInfo.h"

#include "AccountLogging.h"
#include "AccountWire.h"
#include "core/QStaticManager.h"

QTaskModifyUserInfo::QTaskModifyUserInfo(const QString &token, const QString &nickName, const QString &note,
                                         const QString &avatarFile, bool removeAvatar, const QString &address,
                                         int gender)
    : QTaskUploadImage(avatarFile)
    , m_token(token)
    , m_nickName(nickName)
    , m_note(note)
    , m_address(address)
    , m_gender(gender)
    , m_removeAvatar(removeAvatar)
{}

void QTaskModifyUserInfo::run()
{
    try {
        if (!account::isHeaderSafe(m_token)) {
            emit sigResult(-2, tr("登录已失效，请重新登录"));
            return;
        }
        QString uploaded;
        // Without a file upload() is not called, and uploaded stays empty.
        if (!m_avatarFile.isEmpty() && upload(uploaded) != 0) {
            emit sigResult(-102, tr("用户头像上传失败"));
            return;
        }
        Json::Value request(Json::objectValue);
        // The removal flag wins over an uploaded address.
        request["icon"] = (m_removeAvatar ? QStringLiteral("--") : uploaded).toStdString();
        request["nickName"] = m_nickName.toStdString();
        request["note"] = m_note.toStdString();
        request["address"] = m_address.toStdString();
        request["gender"] = m_gender;
        const QByteArray body = account::encryptJsonBody(request);
        if (body.isEmpty()) {
            emit sigResult(-1, tr("参数错误"));
            return;
        }
        QString message;
        const int code =
            account::postForEnvelope(QStaticManager::instance()->userUpdateUrl(), body, m_token, &message);
        qCDebug(lcAccount, "profile save: code %d", code);
        // The local text fills in only for -101 without a message; other results pass on
        // unchanged.
        emit sigResult(code, code == -101 && message.isEmpty() ? tr("网络错误或服务器错误") : message);
    } catch (...) {
        emit sigResult(-101, tr("数据异常"));
    }
}
