#pragma once

// Internals of the file-icon concern shared by its implementation files.

#include <QImage>
#include <QString>
#include <QStringList>

namespace platform {
namespace iconinternal {

// The file of the themed icon `name` best matching `size`, or empty. Looks
// through the theme in use, the themes it inherits, "Adwaita" and "hicolor",
// then the unthemed icon folders. Thread-safe.
QString findIconFile(const QString &name, int size);

// Renders an icon file (PNG, XPM, SVG...) centred into a transparent
// size x size ARGB32 image; null when the file cannot be read.
QImage renderIconFile(const QString &file, int size);

// The theme in use and the icon base folders, in search order.
QString themeName();
QStringList searchPaths();

// Drops the loaded themes (the next lookup reads the folders again).
void resetThemes();

// Chooses the theme in use on the calling thread (the GUI thread) and reads
// the themes on a worker thread; a lookup meanwhile waits for the reading.
void preloadThemes();

} // namespace iconinternal
} // namespace platform
