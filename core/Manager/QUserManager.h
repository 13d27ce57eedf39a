#pragma once

// The program's one holder of the account: who is logged in (the held
// UserProfile), the phone number and login token that survive a restart in
// user.ini (core/Manager/UserIniFile.h), and the login status the rest of
// the program follows. Every account request is started here and its result
// comes back as one of the manager's signals.
//
// Threads: the manager lives on the GUI thread and every operation below is
// called there; the requests run on threads of their own with copies of
// their input and report by queued signal. account() alone may also be
// called from other threads (the usage-event reporter reads it).
//
// Login status (sigUserStatusChanged; userStatus() is the last one sent):
//   0 a password or SMS-code login started (set by the login dialog)
//   1 automatic login with the stored token started
//   2 login failed
//   3 logged in
//   4 logged out, or the server no longer accepts the token
// Sequences: start with a stored token 1 -> 3, 4 or 2; dialog login 0 -> 3
// or 2; registration -> 3 or 2; logout -> 4; a refresh answered -2 -> 4.
//
// The token is kept protected for the current user (platform/dataprotection.h);
// a stored value that does not unprotect is never taken as the token
// itself: the user logs in again. A token with a line break is refused.

#include "core/Manager/UserInfoRefreshData.h"
#include "core/Manager/UserProfile.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QString>

class QTaskGetUserInfo;

class QUserManager : public QObject
{
    Q_OBJECT

public:
    static QUserManager *instance();
    ~QUserManager() override;

    bool isLoggedIn() const;
    // Emits sigUserStatusChanged(status); nothing else.
    void setUserStatus(int status);
    // The last status sent, -1 before the first: what a view built later
    // starts from.
    int userStatus() const { return m_userStatus; }
    void notifyUserInfoChanged();

    // The phone number (read from user.ini while the profile has none);
    // masked, an 11-character number reads "138****5678". Any thread.
    QString account(bool masked) const;
    // Write the key of user.ini, then the profile; false (with a warning in
    // the log) when the file could not be saved or the token was refused.
    bool setAccount(const QString &value);
    QString token();
    bool setToken(const QString &value);
    // Forgets the values read from user.ini, so the next read goes to the file.
    void reloadAccount();

    QString nickName() const;
    int gender() const;
    // The held profile, GUI thread. The profile dialog writes nickName,
    // gender, address and avatar after a save, then notifyUserInfoChanged().
    UserProfile &profile();
    // The nickname, else the masked account.
    QString displayName() const;
    // The nickname's first character, or empty.
    QString nickNameInitial() const;
    // Part `index` of the address split at ","; the whole address for an
    // index out of range.
    QString addressPart(int index) const;
    // Null without an avatar; the avatar itself for a negative size; else a
    // circle width x width.
    QPixmap avatarPixmap(int width, int height) const;

    // Stores a user-info result: non-empty token and phone go to user.ini,
    // the rest to the profile. Emits nothing.
    void updateUserInfo(const UserInfoRefreshData &data);
    // Guest again: profile reset, "Token" emptied ("Account" stays), status 4.
    void clearLoginState();
    // Tells the server (nothing waits for it), then clearLoginState().
    void logout();

    // With a stored token: 100 ms later status 1 and refreshUserInfo(true).
    // False (and nothing happens) without a token.
    bool startAutoLogin();

    // Requests; each answers once through the signal named below.
    void loginByPassword(const QString &tel, const QString &password); // sigUserLoginResult
    void loginBySmsCode(const QString &tel, const QString &msgCode);   // sigUserLoginResult
    void registerAccount(const QString &tel, const QString &password,
                         const QString &msgCode); // sigUserRegisterResult
    void resetPassword(const QString &tel, const QString &password, const QString &msgCode); // sigUserResetResult
    void requestSmsCode(const QString &tel, int source, const QString &imageCode); // sigUserRefreshVerifyResult
    void requestImageCode(const QString &tel, int source, qulonglong requestId);   // sigUserRefreshImageResult
    // Sends every member of the profile: the server replaces them all, so
    // callers pass the held note to keep it; sigUserModifyResult.
    void modifyUserInfo(const QString &nickName, const QString &note, const QString &avatarFile, bool removeAvatar,
                        const QString &address, int gender);
    // sigUserInfoRefreshFinished, after the status when setStatus is on.
    void refreshUserInfo(bool setStatus);

signals:
    void sigUserStatusChanged(int nUserStatus);
    void sigUserInfoChanged();
    void sigUserInfoRefreshFinished(int ret);
    void sigUserLoginResult(int ret, QString sErrorMsg);
    void sigUserRegisterResult(int ret, QString sErrorMsg);
    void sigUserResetResult(int ret, QString sErrorMsg);
    void sigUserModifyResult(int ret, QString sErrorMsg);
    void sigUserRefreshVerifyResult(int ret, int nSource, QString sCode);
    void sigUserRefreshImageResult(int ret, int nSource, QImage image, qulonglong nReqId);

private:
    QUserManager();
    void startLogin(QTaskGetUserInfo *task, void (QUserManager::*resultSignal)(int, QString));
    void onUserInfoRefreshed(bool setStatus, int ret, const QString &message, const UserInfoRefreshData &data);

    // Guards m_profile.account for readers on other threads.
    mutable QMutex m_accountMutex;
    mutable UserProfile m_profile;
    int m_userStatus = -1;
};
