#pragma once

// What an installed suite needs of each user, made by the main program at
// that user's first start (the install step writes only below its prefix):
// - HKCU Software\Norvo AppPath (the install folder) and Version, which the
//   shell extension and the uninstaller read; Version follows an update.
// - Where the user may update the install folder (not a package,
//   platform::programFolderUpdatable): the
//   uninstall entry of InstallRecord.h, so that the uninstaller finds it.
//   A package's files belong to the system's package manager.
// - Once per install folder: the desktop shortcut
//   <desktop folder>/<client name>.desktop, a copy of the installed menu
//   entry <prefix>/share/applications/norvo.desktop (none without it, as
//   when the programs run from the build folder). A shortcut the user
//   deleted is not made again.

#include <QString>

namespace userinstall {

struct Outcome
{
    bool recorded = false; // the registry values were (re)written
    bool uninstallEntry = false;
    bool shortcut = false; // the desktop shortcut was made now
};

// The installed menu entry of the main program for the program folder
// `installFolder` (<prefix>/lib/norvo); empty when there is none.
QString installedMenuEntry(const QString &installFolder);

Outcome recordForUser(const QString &installFolder, const QString &version, const QString &clientName,
                      const QString &websiteUrl);

} // namespace userinstall
