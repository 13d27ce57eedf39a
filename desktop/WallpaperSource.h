#pragma once

// Where the picture of the desktop comes from when the desktop itself cannot
// be captured, and how the desktop lays it out.
//
// The picture is, in this order: the one the user named in the settings
// (Desktop/WallpaperPath), the desktop environment's (platform/
// wallpapersource.h), the first JPEG or PNG file of the system's wallpaper
// folders; else none. The program's own default picture stands behind it as
// the second candidate (transcodedWallpaperPath), so that a bare X server
// still shows a wallpaper. The style and the colour come from the settings
// (Desktop/WallpaperStyle, Desktop/WallpaperColor) when they name one, else
// from the environment, else fill and black.
//
// Every function here may be called from any thread (the wallpaper monitor
// asks from its own); the user's choice is set on the GUI thread.

#include "desktop/WallpaperImage.h"

#include <QColor>
#include <QString>

// What the settings say about the wallpaper; empty texts leave the choice to
// the desktop environment.
struct WallpaperChoice
{
    QString picture; // a picture file
    QString style;   // "fill", "fit", "stretch", "center", "tile" or "span"
    QString colour;  // a colour name such as "#1d3b6e"
};

// Replaces the user's choice (the desktop host passes the settings' on at
// its construction).
void setWallpaperChoice(const WallpaperChoice &choice);
WallpaperChoice wallpaperChoice();
// Whether the user's choice names a picture that exists.
bool hasChosenWallpaper();

// The wallpaper picture file in use, or "".
QString wallpaperImagePath();
// The program's own default picture (a compiled-in resource path).
QString transcodedWallpaperPath();
// The colour around the picture.
QColor desktopBackgroundColor();
// The layout in use, with desktopBackgroundColor() as its background.
WallpaperStyle currentWallpaperStyle();
