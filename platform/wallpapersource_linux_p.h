#pragma once

// Internals of the wallpaper source shared by its implementation files.

#include "platform/wallpapersource.h"

namespace platform::wallpaperinternal {

// GSettings desktops.
enum class GSettingsDesktop { Gnome, Cinnamon, Mate };

// The wallpaper from the GSettings schema of that desktop; false when the
// schema is not installed.
bool readGSettingsWallpaper(GSettingsDesktop desktop, DesktopWallpaper *wallpaper);

// A local path for a "file://" URI or a plain absolute path; empty for
// anything else.
QString localPathFromUri(const QString &uri);

} // namespace platform::wallpaperinternal
