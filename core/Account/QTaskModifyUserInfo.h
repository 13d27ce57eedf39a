#pragma once

// Saves the profile: uploads the new avatar first when a file is given, then
// POST /user/update with the token headers and the encrypted {"icon",
// "nickName", "note", "address", "gender" (integer)}; the server replaces
// every member, so the note is the user's current one; "icon"
// is "--" when the avatar is removed, else the uploaded address, else empty
// (unchanged). One sigResult: the server's code and message, -102
// "用户头像上传失败" when the upload failed, -1 "参数错误", -2 for a token that
// cannot be sent, -101 as the other requests. A one-shot thread.

#include "core/Account/QTaskUploadImage.h"

class QTaskModifyUserInfo : public QTaskUploadImage
{
    Q_OBJECT

public:
    QTaskModifyUserInfo(const QString &token, const QString &nickName, const QString &note,
                        const QString &avatarFile, bool removeAvatar, const QString &address, int gender);

signals:
    void sigResult(int ret, QString sErrorMsg);

protected:
    void run() override;

private:
    QString m_token;
    QString m_nickName;
    QString m_note;
    QString m_address;
    int m_gender;
    bool m_removeAvatar;
};
