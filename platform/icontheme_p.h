#pragma once

// The icon theme the running desktop has chosen, for the icon lookup of
// fileicons_theme_linux.cpp and for Qt's own icons.

#include <QString>

namespace platform::iconinternal {

// XSETTINGS Net/IconThemeName (what the desktop's settings daemon tells every
// GTK program), else the setting of the desktop that XDG_CURRENT_DESKTOP
// names: GNOME and its relatives, Cinnamon and MATE through GSettings, Xfce
// through its xsettings channel file. Empty when none of them says.
QString desktopIconThemeName();

// The IconThemeName of an Xfce xsettings channel file; empty when the file
// is missing, malformed or has none.
QString xfconfIconThemeName(const QString &channelFile);

} // namespace platform::iconinternal
