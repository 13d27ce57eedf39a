#pragma once

// Starting a program when the user logs on.
//
// A logon task is known by its name and starts one executable with the
// argument "auto". On Linux it is an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<name in lower case>.desktop ($HOME/.config when
// XDG_CONFIG_HOME is unset or relative); it belongs to the user alone, so no
// step ever needs elevated rights. The entry is written atomically.

#include "desktopentry.h"

#include <QString>
#include <QStringList>

namespace platform {

// The file that holds the task; empty for a name that cannot be a file name.
QString logonTaskPath(const QString &taskName);

// True when the task exists, is enabled and its command runs executablePath
// (the same path without regard to case, or the same file).
bool taskPointsToExecutable(const QString &taskName, const QString &executablePath);

// Creates the task or replaces an existing one of that name: at logon (after a
// short delay) run executablePath with the single argument "auto", unless
// that program is gone (TryExec). `icon`: a theme icon name or an absolute
// path, none when empty. True when the entry was written.
bool createLogonTask(const QString &taskName, const QString &executablePath, const QString &icon = QString());

// Removes the task; true when it is gone afterwards (also when it never existed).
bool deleteLogonTask(const QString &taskName);

} // namespace platform
