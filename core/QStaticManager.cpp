/*
 * Hands out the program's constants and builds server addresses from hosts that settings.ini can
 * replace. reloadServerSettings reads and checks the values into locals, putting defaults in place
 * of most unusable ones, and then stores them together under the write lock. The getters of these
 * values return copies under the read lock, so another thread cannot meet a half-written string.
 * The address methods go through api() or web(), which ask for the current host on each call, so a
 * reload affects the addresses built after it. The constructor does the first load.
 */
#include "QStaticManager.h"
#include "core/CoreLog.h"

#include "RegionTable.h"
#include "platform/base/userfolders.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace {

const char kVersion[] = "3.07.009";
// Not derived from kVersion: a version change must edit both. This one appears in the product
// title, the full one in the queries.
const char kShortVersion[] = "3.07";
const char kDefaultApiHost[] = "api.norvo.cn";
const char kDefaultWebHost[] = "www.norvo.cn";
const char kDefaultFeedbackMail[] = "feedback@norvo.cn";
// Ends in a slash because a file name is appended directly; a replacement in the settings needs
// its own, as the reload adds none.
const char kDefaultHolidayBaseUrl[] = "https://cdn.jsdelivr.net/gh/NateScarlet/holiday-cn@master/";

// The API server's RSA public key (1024 bits), SubjectPublicKeyInfo. The body
// is one line; there is no line feed after the end line.
const char kDefaultPublicKey[] = "-----BEGIN PUBLIC KEY-----\n"
                                 "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQCxj/PXbsfOVp6u6CjahZF/"
                                 "n+"
                                 "1PUDvT4wh2dlX46CvBB7pHQt7MWgG2d0cComwTCF6v1Mi0kH8HEVJgkl36wROpAwXCKOxzlMuv5OcuP7"
                                 "rtNE0OuAFtZBfD1KhY22IVZ3pmnD/BhhEyiooOUSgcVQom0BW+FxCFpPt+l6wegOXOgwIDAQAB\n"
                                 "-----END PUBLIC KEY-----";

} // namespace

QStaticManager *QStaticManager::instance()
{
    static QStaticManager manager;
    return &manager;
}

QStaticManager::QStaticManager()
{
    reloadServerSettings();
}

void QStaticManager::reloadServerSettings()
{
    QSettings s(platform::suitePath(platform::SuiteFolder::Config, QStringLiteral("settings.ini")),
                QSettings::IniFormat);
    // A missing key or file gives empty strings here, which the checks below turn into the
    // defaults; only CaBundle may stay empty.
    s.beginGroup(QStringLiteral("Server"));
    QString api = s.value(QStringLiteral("ApiHost")).toString().trimmed();
    QString web = s.value(QStringLiteral("WebHost")).toString().trimmed();
    const QString keyFile = s.value(QStringLiteral("PublicKeyFile")).toString().trimmed();
    const QString ca = s.value(QStringLiteral("CaBundle")).toString().trimmed();
    QString holidays = s.value(QStringLiteral("HolidayBaseUrl")).toString().trimmed();
    if (!holidays.startsWith(QLatin1String("https://")))
        holidays = QString::fromLatin1(kDefaultHolidayBaseUrl);
    // One plain address: it goes into a mailto link.
    QString mail = s.value(QStringLiteral("FeedbackMail")).toString().trimmed();
    static const QRegularExpression plainMail(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$"));
    if (!plainMail.match(mail).hasMatch())
        mail = QString::fromLatin1(kDefaultFeedbackMail);

    QByteArray key;
    if (!keyFile.isEmpty()) {
        QFile f(keyFile);
        if (f.open(QIODevice::ReadOnly))
            key = f.readAll().trimmed();
        // One test covers a file that could not be opened, where key is still empty, and one that
        // does not begin as a PEM public key.
        if (!key.startsWith("-----BEGIN PUBLIC KEY-----")) {
            qCWarning(lcCore, "server key file %s is unreadable; using the built-in key", qPrintable(keyFile));
            key.clear();
        }
    }
    // A host is a name with an optional port, never a path or another scheme.
    auto validHost = [](const QString &h) {
        return !h.isEmpty() && !h.contains(QLatin1Char('/')) && !h.contains(QLatin1Char('@'))
               && !h.contains(QLatin1Char(' '));
    };
    if (!validHost(api))
        api = QString::fromLatin1(kDefaultApiHost);
    if (!validHost(web))
        web = QString::fromLatin1(kDefaultWebHost);

    // Taken only after the file reads and checks, so readers wait just for the assignments.
    QWriteLocker locker(&m_lock);
    m_apiHost = api;
    m_webHost = web;
    m_caBundle = ca;
    m_holidayBaseUrl = holidays;
    m_feedbackMail = mail;
    // An empty key stands for "not set or rejected", so m_publicKey is never empty after a load.
    m_publicKey = key.isEmpty() ? QByteArray(kDefaultPublicKey) : key;
}

QString QStaticManager::version() const
{
    return QString::fromLatin1(kVersion);
}

QString QStaticManager::shortVersion() const
{
    return QString::fromLatin1(kShortVersion);
}

QString QStaticManager::productTitle(bool withVersion) const
{
    return withVersion ? tr("诺沃宝盒%1").arg(shortVersion()) : tr("诺沃宝盒");
}

QFont QStaticManager::appFont(int pixelSize) const
{
    QFont font = QGuiApplication::font();
    // Qt ignores a pixel size of zero or less, so such a request gets 13. Family and other traits
    // come from the application font.
    font.setPixelSize(pixelSize > 0 ? pixelSize : 13);
    font.setWeight(QFont::Normal);
    return font;
}

QByteArray QStaticManager::serverPublicKey() const
{
    // The locker lives until the return value has been copied, so a reload cannot change the
    // member midway.
    QReadLocker locker(&m_lock);
    return m_publicKey;
}

QMap<QString, QStringList> QStaticManager::regionMap() const
{
    return RegionTable();
}

QString QStaticManager::productWord() const
{
    return QStringLiteral("Norvo");
}

QString QStaticManager::dataFolderName() const
{
    return QStringLiteral("NorvoData");
}

QString QStaticManager::apiHost() const
{
    QReadLocker locker(&m_lock);
    return m_apiHost;
}

QString QStaticManager::feedbackMail() const
{
    QReadLocker locker(&m_lock);
    return m_feedbackMail;
}

QString QStaticManager::webHost() const
{
    QReadLocker locker(&m_lock);
    return m_webHost;
}

QString QStaticManager::caBundle() const
{
    QReadLocker locker(&m_lock);
    return m_caBundle;
}

QString QStaticManager::holidayBaseUrl() const
{
    QReadLocker locker(&m_lock);
    return m_holidayBaseUrl;
}

// Must not hold m_lock itself: apiHost() takes it, and the lock is not recursive, so a second read
// lock could deadlock with a waiting reload.
QString QStaticManager::api(const QString &pathAndQuery) const
{
    return QStringLiteral("https://") + apiHost() + pathAndQuery;
}

// Adds no slash between host and path, so a non-empty path has to bring its own.
QString QStaticManager::web(const QString &path) const
{
    return QStringLiteral("https://") + webHost() + path;
}

// The version is appended to the query, so the path placeholders stay for the caller.
QString QStaticManager::updateUrl() const
{
    return api(QStringLiteral("/client/update?pc_vs=") + version());
}
QString QStaticManager::postLogUrl() const
{
    return api(QStringLiteral("/client/postLog?pc_vs=") + version());
}
QString QStaticManager::userInfoUrl() const
{
    return api(QStringLiteral("/user/info?pc_vs=") + version());
}

// An empty image code is sent as "0" because an empty segment would leave "//" in the path. Code
// type 1 without an image code for phone 555 gives "/api/common/msgCode/1/0/555?pc_vs=3.07.009".
QString QStaticManager::smsCodeUrl(int codeType, const QString &imageCode, const QString &phone) const
{
    // The values are typed by the user: percent-encoded, a "/" or "?" in
    // them stays inside its path segment.
    const QString code =
        imageCode.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(QUrl::toPercentEncoding(imageCode));
    // All four values go into one arg() call, which replaces them in a single pass. Chained calls
    // would rescan inserted text, and an encoded slash, "%2F", would be taken for placeholder %2.
    return api(
        QStringLiteral("/api/common/msgCode/%1/%2/%3?pc_vs=%4")
            .arg(QString::number(codeType), code, QString::fromLatin1(QUrl::toPercentEncoding(phone)), version()));
}

QString QStaticManager::imageCodeUrl() const
{
    // The version is joined with + because arg() would put it into %1, which belongs to the
    // caller.
    return api(QStringLiteral("/api/common/verifyCode/%1/%2?pc_vs=") + version());
}
QString QStaticManager::loginUrl() const
{
    return api(QStringLiteral("/user/login?pc_vs=") + version());
}
QString QStaticManager::smsLoginUrl() const
{
    return api(QStringLiteral("/user/loginByMsg?pc_vs=") + version());
}
QString QStaticManager::registerUrl() const
{
    return api(QStringLiteral("/user/regist?pc_vs=") + version());
}
QString QStaticManager::resetPasswordUrl() const
{
    return api(QStringLiteral("/user/forget/pwd?tpc_vs=") + version());
}
QString QStaticManager::logoutUrl() const
{
    return api(QStringLiteral("/user/logout?pc_vs=") + version());
}
QString QStaticManager::imageUploadUrl() const
{
    return api(QStringLiteral("/api/common/img/upload?pc_vs=") + version());
}
QString QStaticManager::userUpdateUrl() const
{
    return api(QStringLiteral("/user/update?pc_vs=") + version());
}
QString QStaticManager::feedbackUrl() const
{
    return api(QStringLiteral("/user/putUserOpinion?pc_vs=") + version());
}
QString QStaticManager::noticeListUrl() const
{
    return api(QStringLiteral("/notice/list?pc_vs=") + version());
}
QString QStaticManager::logUploadUrl() const
{
    return api(QStringLiteral("/api/common/uploadLogFile"));
}
QString QStaticManager::getTodoUrl() const
{
    // The address ends in the version's value, so a caller that adds a query field has to start it
    // with "&".
    return api(QStringLiteral("/user/getTodo?pc_vs=") + version());
}
QString QStaticManager::putTodoUrl() const
{
    return api(QStringLiteral("/user/putTodo?pc_vs=") + version());
}
QString QStaticManager::dotNetInfoUrl() const
{
    return api(QStringLiteral("/api/common/installDotNet?pc_vs=") + version());
}

QString QStaticManager::websiteUrl() const
{
    return web(QString());
}
QString QStaticManager::userAgreementUrl() const
{
    return web(QStringLiteral("/userAgreement.html"));
}
QString QStaticManager::privacyUrl() const
{
    return web(QStringLiteral("/private.html"));
}
QString QStaticManager::helpUrl() const
{
    return web(QStringLiteral("/help.html"));
}
