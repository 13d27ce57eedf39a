#pragma once

// The uninstaller's readers and writers of the registry values the
// installer and the main program left (InstallRecord.h).

#include <QString>

// The install folder ending with "/": the folder of the UninstallString of
// the per-machine uninstall entry (the only place it is read from). Empty
// when there is none, or when it is not an existing absolute folder other
// than the root.
QString ReadInstallDir();
// The installed version (HKCU Software\Norvo, Version); empty when none.
QString ReadInstalledVersion();
// Deletes AppPath and Version of HKCU Software\Norvo.
void DeleteAppPathValues();
// Deletes the six values of the uninstall entry; the key stays.
void DeleteUninstallEntryValues();
// The machine id (HKLM Software\Norvo, GUID); false and empty when none.
bool ReadMachineGuid(QString *guid);
