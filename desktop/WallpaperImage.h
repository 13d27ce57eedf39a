#pragma once

// Composing a wallpaper picture for a desktop of a given size the way the
// desktop shows it, by its wallpaper style, and the two pixmap helpers that
// the composition and the desktop capture share. GUI thread (QPixmap).

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QVector>

// The wallpaper style in the numbers the desktop settings have always used.
struct WallpaperStyle
{
    // 0 centre (with tile 1: tile), 2 stretch, 6 fit, 10 fill, 22 span over
    // all screens; any other value, and 0 with a tile value other than 0
    // and 1, fills.
    int style = 10;
    int tile = 0;
    // Fills what the picture leaves uncovered.
    QColor background = Qt::black;
};

// The screens a picture is composed for, in logical coordinates.
struct WallpaperScreens
{
    QRect primary;
    QVector<QRect> all;

    // The primary screen (else the first) and every screen of the application.
    static WallpaperScreens current();
};

// `pixmap` itself when it has `size`; otherwise the `size` rectangle from
// its centre (offsets (pixmap - size) / 2, never negative).
QPixmap centerCropPixmap(const QPixmap &pixmap, const QSize &size);

// A new `size` pixmap filled with `fill`, with `pixmap` drawn smoothly
// centred on it at offsets (size - pixmap) / 2 (negative for a larger
// pixmap, whose middle then shows).
QPixmap centerOnCanvas(const QSize &size, const QColor &fill, const QPixmap &pixmap);

// `source` composed for a desktop of `target` pixels. The span style takes
// the screens' layout scaled by target width / primary screen width. Null
// for a null source or a target that is not a positive size.
QPixmap renderWallpaper(const QPixmap &source, const QSize &target, const WallpaperStyle &style,
                        const WallpaperScreens &screens);

// The same with the desktop's current style (currentWallpaperStyle()) and
// the application's screens.
QPixmap renderWallpaper(const QPixmap &source, const QSize &target);
