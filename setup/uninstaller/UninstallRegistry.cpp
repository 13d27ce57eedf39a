/*
 * Finds the install folder and reads or removes the registry values of an installation. The order
 * of calls matters: the version has to be read before DeleteAppPathValues removes it, as the
 * worker does for its survey.
 */
#include "UninstallRegistry.h"

#include "core/InstallRecord.h"

#include "platform/base/process.h"
#include "platform/base/registry.h"

#include <QDir>
#include <QFileInfo>

using platform::Registry;
using platform::RegistryHive;

QString ReadInstallDir(const QString &programFolder)
{
    QString text = Registry::stringValue(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey(),
                                         QStringLiteral("UninstallString"));
    // Only a missing or empty value gets here; an unusable one gives an empty result further down
    // and does not fall back on the program folder.
    if (text.isEmpty()) {
        // The install step writes only the delete lists beside the programs.
        const QString folder = QDir::cleanPath(programFolder);
        if (QFileInfo(programFolder).isAbsolute() && folder != QLatin1String("/")
            && QFileInfo(folder + QLatin1Char('/') + InstallRecord::InternalListName()).isFile())
            return folder + QLatin1Char('/');
        return QString();
    }
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // The "/" is kept because callers append names directly. "/Uninstall" leaves just "/", which
    // the next check refuses, since the result is the folder whose contents get deleted.
    text.truncate(slash + 1);
    const QFileInfo folder(text);
    if (!folder.isAbsolute() || !folder.isDir() || QDir::cleanPath(text) == QLatin1String("/"))
        return QString();
    return text;
}

QString ReadInstallDir()
{
    return ReadInstallDir(QFileInfo(platform::currentExecutablePath()).absolutePath());
}

QString ReadInstalledVersion()
{
    return Registry::stringValue(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("Version"))
        .left(260);
}

void DeleteAppPathValues()
{
    Registry::removeValue(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("AppPath"));
    Registry::removeValue(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("Version"));
}

void DeleteUninstallEntryValues()
{
    if (!Registry::keyExists(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey()))
        return;
    for (const QString &name : InstallRecord::UninstallEntryValues())
        Registry::removeValue(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey(), name);
}

bool ReadMachineGuid(QString *guid)
{
    const QString text =
        Registry::stringValue(RegistryHive::LocalMachine, InstallRecord::MachineKey(), QStringLiteral("GUID"))
            .left(260);
    // An empty id is stored too, so the caller's string keeps no older value; PostUninstallSurvey
    // ignores the result and sends the id even when empty.
    if (guid)
        *guid = text;
    return !text.isEmpty();
}
