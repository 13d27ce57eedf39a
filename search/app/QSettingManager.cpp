#include "QSettingManager.h"

#include "CommandLine.h"
#include "SearchAppLog.h"

#include "core/InstallDir.h"
#include "core/SettingsValues.h"
#include "core/SystemUtils.h"

#include <memory>

namespace searchapp {

namespace {

// The keys this program reads; the last three are the only ones it writes.
const QString kEnableHighDpi = QStringLiteral("Generals/EnableHighDpi");
const QString kTestBuild = QStringLiteral("Generals/TestBuild");
const QString kSearchPos = QStringLiteral("Generals/SearchPos");
const QString kSearchSize = QStringLiteral("Generals/SearchSize");
const QString kSearchShowMode = QStringLiteral("Generals/SearchShowMode");

// Larger than any screen; a saved size beyond it was not written by us.
constexpr int kLargestSide = 32767;

std::unique_ptr<QSettingManager> &singleton()
{
    static std::unique_ptr<QSettingManager> instance;
    return instance;
}

QPoint readPoint(const QSettings &s, const QString &key, const QPoint &fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    if (v.userType() == QMetaType::QPoint)
        return v.toPoint();
    qCWarning(lcSearchApp) << key << "holds no point; using" << fallback;
    return fallback;
}

QSize readSize(const QSettings &s, const QString &key, const QSize &fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    const QSize size = v.toSize();
    if (v.userType() == QMetaType::QSize && size.width() >= 0 && size.height() >= 0
        && size.width() <= kLargestSide && size.height() <= kLargestSide)
        return size;
    qCWarning(lcSearchApp) << key << "holds no usable size; using" << fallback;
    return fallback;
}

QString configFolder()
{
    return norvo::installPath(QStringLiteral("config"));
}

} // namespace

QString QSettingManager::settingsFilePath()
{
    return configFolder() + QStringLiteral("/settings.ini");
}

QSettingManager *QSettingManager::instance()
{
    if (makeDirectoryTree(configFolder()) < 0)
        qCWarning(lcSearchApp) << "cannot create the settings folder" << configFolder();
    std::unique_ptr<QSettingManager> &s = singleton();
    if (!s)
        s.reset(new QSettingManager(settingsFilePath()));
    return s.get();
}

void QSettingManager::resetInstanceForTests()
{
    singleton().reset();
}

QSettingManager::QSettingManager(const QString &path)
    : QSettings(path, QSettings::IniFormat)
{
    m_enableHighDpi = norvo::readBoolSetting(*this, kEnableHighDpi, true);
    m_searchPos = readPoint(*this, kSearchPos, QPoint(0, 0));
    m_searchSize = readSize(*this, kSearchSize, QSize(kDefaultWidth, kDefaultHeight));
    m_searchShowMode = norvo::readIntSetting(*this, kSearchShowMode, 0);
}

bool QSettingManager::parseCommandLine(const QStringList &arguments)
{
    const SearchCommandLine commandLine = parseSearchCommandLine(arguments);
    m_silentInit = commandLine.silentInit;
    m_keyword = commandLine.keyword;
    return true;
}

void QSettingManager::setSearchPos(const QPoint &pos)
{
    if (pos == m_searchPos)
        return;
    setValue(kSearchPos, pos);
    sync();
    m_searchPos = pos;
}

void QSettingManager::setSearchSize(const QSize &size)
{
    if (size == m_searchSize)
        return;
    setValue(kSearchSize, size);
    sync();
    m_searchSize = size;
}

void QSettingManager::setSearchShowMode(int mode)
{
    if (mode == m_searchShowMode)
        return;
    setValue(kSearchShowMode, mode);
    sync();
    m_searchShowMode = mode;
}

bool QSettingManager::testBuild()
{
    if (m_testBuild < 0)
        m_testBuild = norvo::readBoolSetting(*this, kTestBuild, false) ? 1 : 0;
    return m_testBuild == 1;
}

} // namespace searchapp
