#pragma once

// The uninstaller's readers and writers of the registry values the
// installer and the main program left (InstallRecord.h).

#include <QString>

// The install folder ending with "/": the folder of the UninstallString of
// the per-machine uninstall entry. Empty when that value is not an existing
// absolute folder other than the root. Without any entry (no user has started
// the main program of this install yet, which records it) it is
// `programFolder` when that folder holds the install's delete list
// (InstallRecord::InternalListName), else empty.
QString ReadInstallDir(const QString &programFolder);
// The same for the folder of the running uninstaller.
QString ReadInstallDir();
// The installed version (HKCU Software\Norvo, Version); empty when none.
QString ReadInstalledVersion();
// Deletes AppPath and Version of HKCU Software\Norvo.
void DeleteAppPathValues();
// Deletes the six values of the uninstall entry; the key stays.
void DeleteUninstallEntryValues();
// The machine id (HKLM Software\Norvo, GUID); false and empty when none.
bool ReadMachineGuid(QString *guid);
