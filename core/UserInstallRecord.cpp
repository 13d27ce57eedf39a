/*
 * Compares the folder and version stored under HKCU with the running ones and, when either
 * differs, renews the user's records. recordForUser() drives this: it rewrites both values, then
 * the uninstall entry where the folder can be updated, and tries the desktop shortcut only when
 * the folder changed. No step depends on the success of an earlier one: a failure leaves its
 * Outcome flag false and the next step still runs.
 */
#include "UserInstallRecord.h"

#include "core/AtomicFile.h"
#include "core/CoreLog.h"
#include "core/InstallRecord.h"

#include "platform/base/registry.h"
#include "platform/base/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::Registry;
using platform::RegistryHive;

namespace userinstall {

namespace {

// The && chain stops at the first value that cannot be set; those already written stay, and the
// result is false.
bool writeUninstallEntry(const QString &folder, const QString &version, const QString &clientName,
                         const QString &websiteUrl)
{
    const QString key = InstallRecord::UninstallEntryKey();
    return Registry::setValue(RegistryHive::LocalMachine, key, QStringLiteral("DisplayIcon"),
                              QString(folder + QStringLiteral("/norvo.svg")))
           && Registry::setValue(RegistryHive::LocalMachine, key, QStringLiteral("DisplayName"), clientName)
           && Registry::setValue(RegistryHive::LocalMachine, key, QStringLiteral("DisplayVersion"), version)
           && Registry::setValue(RegistryHive::LocalMachine, key, QStringLiteral("Publisher"),
                                 QStringLiteral("Norvo"))
           && Registry::setValue(RegistryHive::LocalMachine, key, QStringLiteral("UninstallString"),
                                 QString(folder + QLatin1Char('/') + InstallRecord::UninstallerName()))
           && Registry::setValue(RegistryHive::LocalMachine, key, QStringLiteral("URLInfoAbout"), websiteUrl);
}

// False covers both a skipped and a failed shortcut; a file already standing under that name is
// left untouched.
bool makeShortcut(const QString &menuEntry, const QString &clientName)
{
    const QString desktop = InstallRecord::DesktopFolder();
    const QString shortcut = InstallRecord::DesktopShortcut(clientName);
    // A desktop folder that does not exist is the user's choice.
    if (menuEntry.isEmpty() || shortcut.isEmpty() || !QFileInfo(desktop).isDir() || QFileInfo::exists(shortcut))
        return false;
    QFile entry(menuEntry);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    QString error;
    if (!writeFileAtomically(shortcut, entry.readAll(), &error)) {
        qCWarning(lcCore, "cannot make the desktop shortcut: %s", qUtf8Printable(error));
        return false;
    }
    // File managers start a desktop entry on the desktop only when it may be executed.
    QFile::setPermissions(shortcut, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return true;
}

} // namespace

QString installedMenuEntry(const QString &installFolder)
{
    const QString prefix = InstallRecord::PrefixOf(installFolder);
    if (prefix.isEmpty())
        return QString();
    // A prefix of /usr gives /usr/share/applications/norvo.desktop; a directory of that name does
    // not count.
    const QString entry = prefix + QStringLiteral("/share/applications/norvo.desktop");
    return QFileInfo(entry).isFile() ? entry : QString();
}

Outcome recordForUser(const QString &installFolder, const QString &version, const QString &clientName,
                      const QString &websiteUrl)
{
    Outcome outcome;
    // Absolute and cleaned, so that /opt/x/ and /opt/x compare equal; symbolic links are not
    // resolved.
    const QString folder = QDir::cleanPath(QFileInfo(installFolder).absoluteFilePath());
    const QString user = InstallRecord::UserKey();
    const QString stored =
        Registry::stringValue(RegistryHive::CurrentUser, user, QStringLiteral("AppPath")).trimmed();
    const bool sameFolder = !stored.isEmpty() && QDir::cleanPath(stored) == folder;
    const bool sameVersion =
        Registry::stringValue(RegistryHive::CurrentUser, user, QStringLiteral("Version")) == version;
    // All flags stay false here. An update from 1.0 to 1.1 in the same folder goes on, but with
    // sameFolder true it makes no shortcut.
    if (sameFolder && sameVersion)
        return outcome;

    outcome.recorded = Registry::setValue(RegistryHive::CurrentUser, user, QStringLiteral("AppPath"), folder)
                       && Registry::setValue(RegistryHive::CurrentUser, user, QStringLiteral("Version"), version);
    if (!outcome.recorded)
        qCWarning(lcCore, "cannot record the installation under %s", qUtf8Printable(Registry::rootPath()));
    if (platform::programFolderUpdatable(folder))
        outcome.uninstallEntry = writeUninstallEntry(folder, version, clientName, websiteUrl);
    // sameFolder was taken before AppPath was rewritten, so a first start, with nothing stored,
    // counts as a new folder.
    if (!sameFolder)
        outcome.shortcut = makeShortcut(installedMenuEntry(folder), clientName);
    return outcome;
}

} // namespace userinstall
