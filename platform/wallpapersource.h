#pragma once

// The wallpaper of the running desktop environment: the picture file it
// shows, how it lays the picture out on the screen and the colour around it.
//
// The Linux backend reads the settings of the environment that
// $XDG_CURRENT_DESKTOP names, else of the first one found:
// - GNOME and its relatives (GSettings org.gnome.desktop.background:
//   picture-uri, or picture-uri-dark under a dark colour scheme,
//   picture-options, primary-color), Cinnamon
//   (org.cinnamon.desktop.background), MATE (org.mate.background,
//   picture-filename);
// - Xfce (the xfce4-desktop channel of xfconf, over D-Bus);
// - LXDE's pcmanfm (desktop-items-0.conf of its profile) and LXQt's
//   pcmanfm-qt (settings.conf).
// Without a hint the pcmanfm files, xfconf (when its service runs) and
// GSettings (when the user's dconf database exists) are tried in that order.
//
// Thread-safe: the wallpaper monitor asks from its own thread.

#include <QColor>
#include <QString>

namespace platform {

enum class WallpaperLayout {
    Fill,       // scaled to cover the screen, the overflow cut off evenly
    Fit,        // scaled to fit inside the screen, bars of the colour beside it
    Stretch,    // scaled to the screen's size, aspect ratio ignored
    Centre,     // at its own size in the middle of the screen
    Tile,       // at its own size, repeated from the top-left corner
    Span,       // one picture over all screens together
    ColourOnly, // no picture: the colour alone
};

struct DesktopWallpaper
{
    // Whose settings these are ("gnome", "cinnamon", "mate", "xfce",
    // "pcmanfm", "pcmanfm-qt"); empty when no environment's were found.
    QString source;
    // The picture as a local file path; empty when the settings name none
    // or name one that is not a local file.
    QString imagePath;
    WallpaperLayout layout = WallpaperLayout::Fill;
    // The background colour; invalid when the settings give none.
    QColor colour;

    bool operator==(const DesktopWallpaper &o) const
    {
        return source == o.source && imagePath == o.imagePath && layout == o.layout && colour == o.colour;
    }
};

class WallpaperSourceBackend
{
public:
    virtual ~WallpaperSourceBackend();
    virtual DesktopWallpaper desktopWallpaper() = 0;
};

// The backend in use (the desktop environment's settings unless a test
// installed another through wallpapersource_p.h).
WallpaperSourceBackend &wallpaperSource();

// The layout that a settings word names in the vocabulary of GSettings
// ("zoom", "scaled", "stretched", "centered", "wallpaper", "spanned",
// "none"), of pcmanfm and pcmanfm-qt ("crop", "fit", "stretch", "center",
// "tile", "screen", "color", "zoom", "none") and the English words "fill",
// "centre", "span"; *ok false (and Fill) for any other word.
WallpaperLayout wallpaperLayoutFromName(const QString &name, bool *ok = nullptr);

} // namespace platform
