#pragma once

// What the quick-access panel may hold and what its system items open.
//
// A program is an executable file or a .desktop launcher (of type
// Application or Link). The sticky-notes item opens a notes program and the
// control-panel item the desktop's settings program, each found as an
// installed application entry (the XDG data folders' "applications"); the
// computer item opens the file manager at the root of the file systems.

#include <QString>
#include <QStringList>

enum class QuickAccessPathKind { Folder, Program, Other };

// A folder (also a link to one), a program, or anything else (which the
// panel refuses); Other for a path that does not exist.
QuickAccessPathKind quickAccessPathKind(const QString &path);

// The launcher of an installed notes program, or "" when there is none.
QString stickyNotesPath();
// The launcher of the desktop's settings program, or "" when there is none.
QString settingsProgramPath();
// What the computer item opens: the root of the file systems.
QString computerLocation();

// The application entries looked for, in this order.
QStringList stickyNotesEntryNames();
QStringList settingsProgramEntryNames();
