/*
 * Keeps the user's profile in memory, backs account and token with the user ini file, and runs
 * account requests as one-shot threads. A successful login, registration or refresh goes through
 * updateUserInfo(), which takes over token and account before the result signal is emitted.
 * Password reset, code requests and profile edits only forward their result. An empty cached
 * account or token is read from the file on use, and the token is written there only in protected
 * form. Status changes announce themselves, while profile changes need notifyUserInfoChanged().
 */
#include "QUserManager.h"

#include "core/Account/AccountLogging.h"
#include "core/Account/AccountWire.h"
#include "core/Account/QTaskForgetToReset.h"
#include "core/Account/QTaskGetUserInfo.h"
#include "core/Account/QTaskLogout.h"
#include "core/Account/QTaskModifyUserInfo.h"
#include "core/Account/QTaskPhoneCodeLogin.h"
#include "core/Account/QTaskPhoneLogin.h"
#include "core/Account/QTaskPhoneRegister.h"
#include "core/Account/QTaskRefreshImageCode.h"
#include "core/Account/QTaskRefreshVerifyCode.h"
#include "core/ImageHelpers.h"
#include "core/Manager/UserIniFile.h"
#include "platform/base/userfolders.h"
#include "platform/dataprotection.h"

#include <QDir>
#include <QTimer>

namespace {

// The stored form of a token: the protected blob as Base64; empty stays empty.
bool protectToken(const QString &token, QString *stored)
{
    if (token.isEmpty()) {
        stored->clear();
        return true;
    }
    QByteArray blob;
    QString error;
    // On failure the output string is left as the caller passed it; setToken() passes an empty
    // one, so the file then gets an empty value.
    if (!platform::protectForCurrentUser(token.toUtf8(), &blob, &error)) {
        qCWarning(lcAccount, "the token cannot be protected: %s", qUtf8Printable(error));
        return false;
    }
    *stored = QString::fromLatin1(blob.toBase64());
    return true;
}

// The token of a stored value. A value that does not unprotect is not a
// token of this user: it is dropped, never taken as clear text.
QString unprotectToken(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    // AbortOnBase64DecodingErrors turns damaged text into an empty array instead of skipping the
    // bad characters, so it is rejected below.
    const QByteArray blob = QByteArray::fromBase64(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QByteArray plain;
    QString error;
    if (blob.isEmpty() || !platform::unprotectForCurrentUser(blob, &plain, &error)) {
        qCWarning(lcAccount, "the stored token cannot be unprotected (%s); log in again",
                  qUtf8Printable(error.isEmpty() ? QStringLiteral("not Base64") : error));
        return QString();
    }
    const QString token = QString::fromUtf8(plain);
    if (!account::isHeaderSafe(token)) {
        qCWarning(lcAccount, "the stored token holds a line break; dropped");
        return QString();
    }
    return token;
}

// Starts a one-shot request: it deletes itself once its thread has ended.
void startTask(QThread *task)
{
    // The task must be created with new and connected before this call, since its result may
    // arrive as soon as it runs. deleteLater() frees it through the event loop of the thread the
    // task object lives in.
    QObject::connect(task, &QThread::finished, task, &QObject::deleteLater);
    task->start(QThread::InheritPriority);
}

} // namespace

QUserManager *QUserManager::instance()
{
    static QUserManager manager;
    return &manager;
}

QUserManager::QUserManager()
{
    qRegisterMetaType<UserInfoRefreshData>("UserInfoRefreshData");
    m_profile.reset();
    QDir().mkpath(platform::suiteFolder(platform::SuiteFolder::Config));
}

QUserManager::~QUserManager() = default;

bool QUserManager::isLoggedIn() const
{
    return m_profile.loggedIn;
}

void QUserManager::setUserStatus(int status)
{
    m_userStatus = status;
    emit sigUserStatusChanged(status);
}

void QUserManager::notifyUserInfoChanged()
{
    emit sigUserInfoChanged();
}

QString QUserManager::account(bool masked) const
{
    QString value;
    {
        QMutexLocker locker(&m_accountMutex);
        if (m_profile.account.isEmpty())
            m_profile.account = norvo::readUserIniValue(norvo::UserIniKey::Account);
        value = m_profile.account;
    }
    // Only an 11-character value is masked, by replacing four characters from position 3:
    // 12345678901 becomes 123****8901. Other lengths are returned in full.
    if (masked && value.size() == 11)
        value.replace(3, 4, QStringLiteral("****"));
    return value;
}

bool QUserManager::setAccount(const QString &value)
{
    QString error;
    const bool saved = norvo::writeUserIniValue(norvo::UserIniKey::Account, value, &error);
    if (!saved)
        qCWarning(lcAccount, "the account cannot be saved: %s", qUtf8Printable(error));
    // The cache takes the value even when the file could not be written; the result tells the
    // caller that saving failed.
    QMutexLocker locker(&m_accountMutex);
    m_profile.account = value;
    return saved;
}

QString QUserManager::token()
{
    // A stored token that cannot be unprotected leaves the cache empty, which startAutoLogin()
    // treats as no saved login.
    if (m_profile.token.isEmpty())
        m_profile.token = unprotectToken(norvo::readUserIniValue(norvo::UserIniKey::Token));
    return m_profile.token;
}

bool QUserManager::setToken(const QString &value)
{
    if (!account::isHeaderSafe(value)) {
        qCWarning(lcAccount, "a token with a line break was refused");
        return false;
    }
    QString stored;
    // A token that cannot be protected is kept for this run only: the file
    // never holds it in clear, nor an older account's token.
    const bool protectedOk = protectToken(value, &stored);
    QString error;
    const bool saved = norvo::writeUserIniValue(norvo::UserIniKey::Token, stored, &error);
    if (!saved)
        qCWarning(lcAccount, "the token cannot be saved: %s", qUtf8Printable(error));
    m_profile.token = value;
    return protectedOk && saved;
}

void QUserManager::reloadAccount()
{
    // Both are dropped together, so the next account() and token() calls read the file afresh. The
    // rest of the profile stays.
    QMutexLocker locker(&m_accountMutex);
    m_profile.account.clear();
    m_profile.token.clear();
}

QString QUserManager::nickName() const
{
    return m_profile.nickName;
}

int QUserManager::gender() const
{
    return m_profile.gender;
}

UserProfile &QUserManager::profile()
{
    // The reference leads to the shared profile itself: changes through it apply at once and emit
    // nothing.
    return m_profile;
}

QString QUserManager::displayName() const
{
    return m_profile.nickName.isEmpty() ? account(true) : m_profile.nickName;
}

QString QUserManager::nickNameInitial() const
{
    return m_profile.nickName.left(1);
}

QString QUserManager::addressPart(int index) const
{
    // "A,B,C" gives "B" for index 1; for index 3 or -1 the whole address comes back instead of an
    // empty string.
    const QStringList parts = m_profile.address.split(QLatin1Char(','));
    if (index < 0 || index >= parts.size())
        return m_profile.address;
    return parts.at(index);
}

QPixmap QUserManager::avatarPixmap(int width, int height) const
{
    if (m_profile.avatar.isNull())
        return QPixmap();
    // A negative size asks for the picture as it is. Otherwise only width is passed on; height is
    // merely checked for its sign.
    if (width < 0 || height < 0)
        return QPixmap::fromImage(m_profile.avatar);
    return QPixmap::fromImage(circularImage(m_profile.avatar, width));
}

void QUserManager::updateUserInfo(const UserInfoRefreshData &data)
{
    // An empty token or tel keeps the saved one. The other fields are overwritten even when empty,
    // except the avatar, which stays unless a new image came.
    if (!data.token.isEmpty())
        setToken(data.token);
    if (!data.tel.isEmpty())
        setAccount(data.tel);
    m_profile.nickName = data.nickName;
    m_profile.note = data.note;
    m_profile.address = data.address;
    m_profile.gender = data.gender;
    m_profile.loggedIn = data.valid;
    if (data.hasImage && !data.image.isNull())
        m_profile.avatar = data.image;
}

void QUserManager::clearLoginState()
{
    {
        QMutexLocker locker(&m_accountMutex);
        m_profile.reset();
    }
    // Removes the token from the file too. The account there is left alone, so account() reads it
    // again after the reset.
    setToken(QString());
    m_userStatus = 4;
    emit sigUserStatusChanged(4);
}

void QUserManager::logout()
{
    // The token is read before clearLoginState() wipes it. The local logout does not wait for the
    // server's answer.
    startTask(new QTaskLogout(token()));
    clearLoginState();
}

bool QUserManager::startAutoLogin()
{
    // True means only that an attempt was scheduled. Its outcome comes later through
    // sigUserStatusChanged and sigUserInfoRefreshFinished.
    if (token().isEmpty())
        return false;
    QTimer::singleShot(100, this, [this] {
        setUserStatus(1);
        refreshUserInfo(true);
    });
    return true;
}

// Shared by the two logins and the registration, which differ in the task and in the signal that
// resultSignal names. The lambda runs in the manager's thread, and a failed result leaves the
// profile untouched.
void QUserManager::startLogin(QTaskGetUserInfo *task, void (QUserManager::*resultSignal)(int, QString))
{
    connect(task, &QTaskGetUserInfo::sigResult, this,
            [this, resultSignal](int ret, const QString &message, const UserInfoRefreshData &data) {
                // The account is stored before anybody hears of the success.
                if (ret == 0)
                    updateUserInfo(data);
                emit(this->*resultSignal)(ret, message);
            });
    startTask(task);
}

void QUserManager::loginByPassword(const QString &tel, const QString &password)
{
    startLogin(new QTaskPhoneLogin(tel, password), &QUserManager::sigUserLoginResult);
}

void QUserManager::loginBySmsCode(const QString &tel, const QString &msgCode)
{
    startLogin(new QTaskPhoneCodeLogin(tel, msgCode), &QUserManager::sigUserLoginResult);
}

void QUserManager::registerAccount(const QString &tel, const QString &password, const QString &msgCode)
{
    startLogin(new QTaskPhoneRegister(tel, password, msgCode), &QUserManager::sigUserRegisterResult);
}

void QUserManager::resetPassword(const QString &tel, const QString &password, const QString &msgCode)
{
    // A reset does not log in: the result is forwarded, and profile, token and status stay as they
    // are.
    auto *task = new QTaskForgetToReset(tel, password, msgCode);
    connect(task, &QTaskForgetToReset::sigResult, this, &QUserManager::sigUserResetResult);
    startTask(task);
}

void QUserManager::requestSmsCode(const QString &tel, int source, const QString &imageCode)
{
    auto *task = new QTaskRefreshVerifyCode(tel, source, imageCode);
    connect(task, &QTaskRefreshVerifyCode::sigResult, this, &QUserManager::sigUserRefreshVerifyResult);
    startTask(task);
}

void QUserManager::requestImageCode(const QString &tel, int source, qulonglong requestId)
{
    auto *task = new QTaskRefreshImageCode(tel, source, requestId);
    connect(task, &QTaskRefreshImageCode::sigResult, this, &QUserManager::sigUserRefreshImageResult);
    startTask(task);
}

void QUserManager::modifyUserInfo(const QString &nickName, const QString &note, const QString &avatarFile,
                                  bool removeAvatar, const QString &address, int gender)
{
    // The task gets the new values while the local profile keeps the old ones; refreshUserInfo()
    // can fetch the data afterwards.
    auto *task = new QTaskModifyUserInfo(token(), nickName, note, avatarFile, removeAvatar, address, gender);
    connect(task, &QTaskModifyUserInfo::sigResult, this, &QUserManager::sigUserModifyResult);
    startTask(task);
}

void QUserManager::refreshUserInfo(bool setStatus)
{
    auto *task = new QTaskGetUserInfo(token());
    connect(task, &QTaskGetUserInfo::sigResult, this,
            [this, setStatus](int ret, const QString &message, const UserInfoRefreshData &data) {
                onUserInfoRefreshed(setStatus, ret, message, data);
            });
    startTask(task);
}

// With setStatus, 0 ends in status 3 and a failure such as -1 in status 2, which keeps profile and
// token for another try. -2 leads to status 4 with or without setStatus. The finished signal comes
// last, when profile and status are settled.
void QUserManager::onUserInfoRefreshed(bool setStatus, int ret, const QString &message,
                                       const UserInfoRefreshData &data)
{
    Q_UNUSED(message)
    if (ret == 0) {
        updateUserInfo(data);
        notifyUserInfoChanged();
        if (setStatus)
            setUserStatus(3);
    } else if (ret == -2) {
        // Only a rejected token clears the saved values. After any other -2 the stored token
        // stays, and token() reads it again after the reset below. setAccount() takes the account
        // mutex itself, so these calls stay outside the lock.
        if (data.tokenRejected) {
            setAccount(QString());
            setToken(QString());
        }
        // Without an accepted token nobody is logged in any more, whatever
        // the profile still showed.
        {
            QMutexLocker locker(&m_accountMutex);
            m_profile.reset();
        }
        setUserStatus(4);
    } else if (setStatus) {
        setUserStatus(2);
    }
    emit sigUserInfoRefreshFinished(ret);
}
