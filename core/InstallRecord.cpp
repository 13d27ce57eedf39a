#include "InstallRecord.h"

#include "platform/userfolders.h"

QString InstallRecord::UninstallEntryKey()
{
    return QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvo");
}

QString InstallRecord::UserKey()
{
    return QStringLiteral("Software\\Norvo");
}

QString InstallRecord::MachineKey()
{
    return QStringLiteral("Software\\Norvo");
}

QStringList InstallRecord::UninstallEntryValues()
{
    return {QStringLiteral("DisplayIcon"), QStringLiteral("DisplayName"),     QStringLiteral("DisplayVersion"),
            QStringLiteral("Publisher"),   QStringLiteral("UninstallString"), QStringLiteral("URLInfoAbout")};
}

QString InstallRecord::AutostartTaskName()
{
    return QStringLiteral("Norvo");
}

QString InstallRecord::UninstallerName()
{
    return QStringLiteral("Uninstall");
}

QString InstallRecord::MainProgramName()
{
    return QStringLiteral("norvo");
}

QString InstallRecord::DesktopFolder()
{
    return platform::userFolder(platform::UserFolder::Desktop);
}

QString InstallRecord::ApplicationsFolder()
{
    return platform::baseFolder(platform::BaseFolder::DataHome) + QStringLiteral("/applications");
}

QString InstallRecord::DesktopShortcut(const QString &clientName)
{
    const QString desktop = DesktopFolder();
    return desktop.isEmpty() || clientName.isEmpty() ? QString() : desktop + QLatin1Char('/') + clientName + QStringLiteral(".desktop");
}

QString InstallRecord::MenuFolder(const QString &clientName)
{
    const QString apps = ApplicationsFolder();
    return apps.isEmpty() || clientName.isEmpty() ? QString() : apps + QLatin1Char('/') + clientName;
}

QString InstallRecord::MenuShortcut(const QString &clientName)
{
    const QString folder = MenuFolder(clientName);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + clientName + QStringLiteral(".desktop");
}

QString InstallRecord::MenuUninstallShortcut(const QString &clientName, const QString &uninstallWord)
{
    const QString folder = MenuFolder(clientName);
    return folder.isEmpty() ? QString()
                            : folder + QLatin1Char('/') + uninstallWord + clientName + QStringLiteral(".desktop");
}

QString InstallRecord::InternalListName()
{
    return QStringLiteral("Uninstall.xml");
}

QString InstallRecord::ExternalListName()
{
    return QStringLiteral("Uninstall-Default.xml");
}
