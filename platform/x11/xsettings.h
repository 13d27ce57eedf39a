#pragma once

// The XSETTINGS of the running desktop: the settings daemon (gnome-settings-
// daemon, xfsettingsd, mate-settings-daemon, …) owns the selection
// _XSETTINGS_S<screen> and keeps the settings in the _XSETTINGS_SETTINGS
// property of the owner's window, in the binary layout that the XSETTINGS
// protocol defines.

#include <QByteArray>
#include <QString>

namespace platform::x11 {

// The string setting `name` ("Net/IconThemeName") of a property's bytes;
// empty when it is missing, is no string, or the data is malformed
// (truncated, lengths past the end).
QString xsettingsString(const QByteArray &data, const QByteArray &name);

// The property's bytes from the settings manager of screen 0 of $DISPLAY,
// over a connection of its own (any thread); empty without a manager.
QByteArray readXSettings();

} // namespace platform::x11
