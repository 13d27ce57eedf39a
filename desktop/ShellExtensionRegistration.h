#pragma once

// The switch of the folder-background menu extension (NorvoMenuShellExtension):
// whether it is registered, and registering or unregistering it.
//
// The library registered is always the newest one in the install folder
// (core/InstallDir: the folder of the running executable), loaded from
// there and asked to register or unregister itself, so the registration
// names that file. Nothing is copied to or loaded from the temporary folder
// or any other folder a user may write to: a library planted there would
// run inside this program and inside every file manager that loads it.
//
// All failures are silent; a caller checks the effect with
// isShellExtensionRegistered. GUI thread or any other, one at a time.

#include "platform/base/comserver.h"

#include <QString>

// The handler key of the classes hive holds the extension's class id as a
// string (compared without regard to case).
bool isShellExtensionRegistered();

// Registers (on) or unregisters (off) through the newest library of the
// install folder; nothing happens without one or when it cannot be loaded.
void setShellExtensionRegistered(bool on);

// The newest extension library of a folder (platform/base/comserver.h).
using platform::FindNewestShellExtensionDll;
