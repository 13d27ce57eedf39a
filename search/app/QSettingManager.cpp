/*
 * Builds the one settings object on demand and puts changed window values on disk. instance()
 * makes the folder, then constructs the object over settingsFilePath(), and the constructor reads
 * the values through m_table. Each setter of a stored value calls sync() only when set() returns
 * true.
 */
#include "QSettingManager.h"

#include "CommandLine.h"
#include "SearchAppLog.h"

#include "core/SystemUtils.h"
#include "platform/base/userfolders.h"

#include <memory>

namespace searchapp {

namespace {

// Larger than any screen.
constexpr int kLargestSide = 32767;

std::unique_ptr<QSettingManager> &singleton()
{
    static std::unique_ptr<QSettingManager> instance;
    return instance;
}

QString configFolder()
{
    return platform::suiteFolder(platform::SuiteFolder::Config);
}

} // namespace

QString QSettingManager::settingsFilePath()
{
    return configFolder() + QStringLiteral("/settings.ini");
}

QSettingManager *QSettingManager::instance()
{
    // The folder comes first, so that a later save has somewhere to write. A failure is only
    // logged; the object is still built.
    if (makeDirectoryTree(configFolder()) < 0)
        qCWarning(lcSearchApp) << "cannot create the settings folder" << configFolder();
    std::unique_ptr<QSettingManager> &s = singleton();
    if (!s)
        s.reset(new QSettingManager(settingsFilePath()));
    return s.get();
}

void QSettingManager::resetInstanceForTests()
{
    // Pointers that instance() returned earlier dangle after this.
    singleton().reset();
}

QSettingManager::QSettingManager(const QString &path)
    : IniSettings(path)
{
    // Only read: the search program adds no defaults to the shared file.
    m_table.readAll();
}

bool QSettingManager::isUsableSize(const QSize &size)
{
    // 0x0 passes, while a default QSize (-1x-1) or a width of 32768 does not.
    return size.width() >= 0 && size.height() >= 0 && size.width() <= kLargestSide
           && size.height() <= kLargestSide;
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
    if (m_searchPos.set(pos))
        sync();
}

void QSettingManager::setSearchSize(const QSize &size)
{
    if (m_searchSize.set(size))
        sync();
}

void QSettingManager::setSearchShowMode(int mode)
{
    if (m_searchShowMode.set(mode))
        sync();
}

bool QSettingManager::testBuild()
{
    // The flag makes later calls return the first answer, even if the file changes meanwhile.
    if (!m_testBuildRead) {
        m_testBuildRead = true;
        m_testBuild.reread();
    }
    return m_testBuild;
}

} // namespace searchapp
