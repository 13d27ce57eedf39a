/*
 * Finds the suite's install folder from the registry value and answers questions that depend on
 * it: full program paths, whether the organiser is on and whether the main program runs. The
 * folder is read and checked anew on each call, so a changed AppPath takes effect without a
 * restart.
 */
#include "InstallFolder.h"

#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/base/userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace shellext {

QString ReadInstallPath()
{
    return platform::Registry::stringValue(platform::RegistryHive::CurrentUser, QStringLiteral("Software\\Norvo"),
                                           QStringLiteral("AppPath"));
}

QString usableInstallFolder(const QString &appPath)
{
    // Installers of the Windows build store "C:\...\" with a separator at
    // the end; either form is taken, and only an absolute one.
    if (appPath.isEmpty() || !QDir::isAbsolutePath(appPath))
        return QString();
    // Makes "/opt/norvo/" into "/opt/norvo", so the program tested next is "/opt/norvo/norvo" with
    // a single separator.
    const QString folder = QDir::cleanPath(appPath);
    const QFileInfo program(folder + QLatin1Char('/') + QLatin1String(kMainProgramFile));
    if (!QFileInfo(folder).isDir() || !program.isFile() || !program.isExecutable())
        return QString();
    return folder;
}

QString installFolder()
{
    return usableInstallFolder(ReadInstallPath());
}

QString programPath(const QString &file)
{
    const QString folder = installFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + file;
}

QString MakeProgramPath()
{
    return programPath(QLatin1String(kMainProgramFile));
}

bool isOrganiserEnabled()
{
    const QString folder = installFolder();
    if (folder.isEmpty())
        return true;
    const QSettings settings(platform::suitePath(platform::SuiteFolder::Config, QStringLiteral("settings.ini")),
                             QSettings::IniFormat);
    // A missing key yields "true", while a stored "TRUE" also counts as on and "1" or an empty
    // text as off.
    const QString value = settings.value(QStringLiteral("Desktop/Enable"), QStringLiteral("true")).toString();
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool isMainProgramRunning()
{
    const QString program = MakeProgramPath();
    // Without an install folder there is no path to compare, so the process search is skipped.
    return !program.isEmpty() && !platform::ownProcessesByExecutable(program).isEmpty();
}

} // namespace shellext
