/*
 * Supplies the version, the title and the upload address from constants and settings.
 * logUploadUrl() picks the test or the release host by testBuild(), and testApiHost() falls back
 * to the built-in host when the stored one is empty or malformed, so the test address is built
 * from a checked host name.
 */
#include "QStaticManager.h"

#include "QSettingManager.h"
#include "SearchAppLog.h"

#include "core/QStaticManager.h"
#include "core/SettingsValues.h"
#include "platform/base/userfolders.h"

#include <QCoreApplication>
#include <QSettings>
#include <QUrl>

namespace searchapp {

namespace {

const char kVersion[] = "2.01.001";
const char kShortVersion[] = "2.01";
const char kLogUploadPath[] = "/api/common/uploadLogFile";
const QString kTestApiHost = QStringLiteral("Server/TestApiHost");
const char kDefaultTestApiHost[] = "test-api.norvo.cn";

// The translation context of the title is the class's own name.
QString translate(const char *text)
{
    return QCoreApplication::translate("QStaticManager", text);
}

// "host" or "host:port" and nothing else: no scheme, user, path or query.
bool isHostName(const QString &host)
{
    // The text is set into a full address and parsed, and the parts must come out as they went in.
    // "a.b:8080" passes; "a.b/x" fails because the path becomes "/x/api/common/uploadLogFile".
    const QUrl url(QStringLiteral("https://") + host + QLatin1String(kLogUploadPath), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty()
           && url.path() == QLatin1String(kLogUploadPath) && !url.hasQuery() && !url.hasFragment();
}

} // namespace

QStaticManager *QStaticManager::instance()
{
    static QStaticManager manager;
    return &manager;
}

QStaticManager::QStaticManager() = default;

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
    // With the version, %1 becomes "2.01", giving "诺沃搜索2.01" when no translation is loaded.
    return withVersion ? translate("诺沃搜索%1").arg(shortVersion()) : translate("诺沃搜索");
}

QString QStaticManager::testApiHost() const
{
    const QSettings s(platform::suitePath(platform::SuiteFolder::Config, QStringLiteral("settings.ini")),
                      QSettings::IniFormat);
    const QString host = norvo::readStringSetting(s, kTestApiHost).trimmed();
    if (host.isEmpty())
        return QString::fromLatin1(kDefaultTestApiHost);
    // A bad entry costs only a warning; the upload address stays usable.
    if (!isHostName(host)) {
        qCWarning(lcSearchApp) << kTestApiHost << "is not a host name; using" << kDefaultTestApiHost;
        return QString::fromLatin1(kDefaultTestApiHost);
    }
    return host;
}

QString QStaticManager::logUploadUrl()
{
    // Crash logs carry the user's paths: they never travel in the clear, on
    // the test host neither.
    const QString host =
        QSettingManager::instance()->testBuild() ? testApiHost() : ::QStaticManager::instance()->apiHost();
    return QStringLiteral("https://") + host + QLatin1String(kLogUploadPath);
}

} // namespace searchapp
