#pragma once

// Test seam of desktop/WallpaperSource.h.

#include <QString>
#include <QStringList>

// Replaces the system's wallpaper folders and the program's default picture
// (an empty picture: none).
void setWallpaperFallbacksForTests(const QStringList &folders, const QString &defaultPicture);
// Restores both.
void restoreWallpaperFallbacksForTests();
