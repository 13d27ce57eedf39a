#pragma once

// The shell: open a file or folder with its default application, open it
// with a chosen application (a freedesktop .desktop entry), show a file
// selected in the file manager, and the clipboard text.
//
// Nothing here passes outside text through a shell: programs are started with
// their arguments as a list through the process backend (process.h), so tests
// that install a recording backend see every start and nothing runs.

#include "platform/base/desktopentry.h"

#include <QString>
#include <QStringList>

namespace platform {

// Opens a path or URL with its default application: the one the user's
// mimeapps.list (or the system's) names, through GIO, else xdg-open. False
// when nothing could be started or the path does not exist.
bool shellOpen(const QString &pathOrUrl);

// Opens `files` with the application of the desktop entry `desktopEntry`
// (a file id such as "org.gnome.gedit.desktop" or the full path of a
// .desktop file), as launchDesktopEntry does. False when the entry is
// missing or has no usable Exec line or D-Bus activation.
bool shellOpenWith(const QString &desktopEntry, const QStringList &files);

// Shows the folder of `path` in the file manager with the item selected,
// through the file manager's D-Bus interface; without one, opens the folder.
bool openFolderAndSelect(const QString &path);

// Shows the file manager's properties window of `paths` (its D-Bus
// interface, ShowItemProperties). False when no file manager answers.
bool showItemProperties(const QStringList &paths);

// The desktops' settings programs (the control panel's place here) as
// application entries, in the order they are looked for; the full path of
// the first installed one, or empty; and starting it (false when none is
// installed or it could not be started).
QStringList settingsProgramEntryNames();
QString settingsProgramEntry();
bool openSystemSettings();

// Full path of a desktop entry given by id or path; empty when not found.
QString findDesktopEntry(const QString &desktopEntry);

// Clipboard text of the running GUI application (empty without one).
QString clipboardText();
void setClipboardText(const QString &text);

// Whether the login manager (systemd-logind) would let this session power the
// machine off ("yes", or "challenge" with a password prompt). Only asks;
// false when no login manager answers.
bool sessionCanPowerOff();

} // namespace platform
