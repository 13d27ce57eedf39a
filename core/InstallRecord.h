#pragma once

// What an installation of the suite leaves behind for the uninstaller, and
// where: the registry values, the two delete lists in the install folder,
// the menu and desktop entries and the autostart entry. The install step
// ("cmake --install", norvo_install_entries) writes the delete lists only;
// the main program's first start writes the registry values and the
// desktop shortcut for its user (core/UserInstallRecord.h); the menu
// entries below <applications> are those of older installs. The uninstaller
// reads and removes them.
//
// Registry (platform/base/registry.h):
//   HKLM SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Norvo
//        DisplayIcon, DisplayName, DisplayVersion, Publisher, URLInfoAbout,
//        UninstallString = <install folder>/Uninstall (a plain path)
//   HKCU Software\Norvo   AppPath = <install folder>, Version
//   HKLM Software\Norvo   GUID (the machine id, written by the main program)
//
// Entries (freedesktop desktop entries), named after the client name
// (ClientName of the uninstaller's string bundle, "诺沃宝盒"):
//   <desktop folder>/<client name>.desktop
//   <applications>/<client name>/<client name>.desktop
//   <applications>/<client name>/<"卸载"><client name>.desktop
// where the desktop folder is the user's XDG desktop folder and
// <applications> is $XDG_DATA_HOME/applications. The autostart entry is
// the logon task "Norvo" (platform/base/autostart.h).

#include <QString>
#include <QStringList>

class InstallRecord
{
public:
    static QString UninstallEntryKey();
    static QString UserKey();
    static QString MachineKey();
    static QStringList UninstallEntryValues();
    static QString AutostartTaskName();
    static QString UninstallerName(); // "Uninstall"
    static QString MainProgramName(); // "norvo"

    static QString DesktopFolder();
    static QString ApplicationsFolder();
    static QString DesktopShortcut(const QString &clientName);
    static QString MenuFolder(const QString &clientName);
    static QString MenuShortcut(const QString &clientName);
    static QString MenuUninstallShortcut(const QString &clientName, const QString &uninstallWord);

    // The install prefix of the program folder `programFolder`
    // (<prefix>/lib/norvo as "cmake --install" lays it out), without a
    // trailing "/"; empty when the folder does not lie there.
    static QString PrefixOf(const QString &programFolder);

    // The delete lists in the install folder.
    static QString InternalListName(); // "Uninstall.xml"
    static QString ExternalListName(); // "Uninstall-Default.xml"
    // The section of the internal list that names the files below the
    // install prefix beside the program folder.
    static const char *PrefixSectionName(); // "Prefix"

    // Adds `names` (relative to the install folder) as Internal/File entries
    // to the delete list `listFile`, once each, so that the uninstaller also
    // removes what an update brought. False (and *error) when the list
    // cannot be read as one or not be written; it is then unchanged.
    static bool AppendInstalledFiles(const QString &listFile, const QStringList &names, QString *error = nullptr);
};
