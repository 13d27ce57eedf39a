#pragma once

// File icons, thumbnails and the special desktop items.
//
// Icons and thumbnails come back as QImage (never QPixmap or QIcon), so every
// function here may be called from any thread: the item views load icons on
// worker threads. Lookups are cached per process under a lock.
//
// Icons come from the freedesktop icon theme: the MIME type's icon (and its
// generic icon) is looked up in the user's theme, then in "hicolor" and
// "Adwaita", below the icon folders of the XDG data folders; PNG, XPM and SVG
// files are read, SVG rendered at the size asked for. When no theme has an
// icon, a plain folder or document picture is drawn, so an icon request for
// an existing file never yields a null image.
//
// Special items stand for the shell-namespace items of the desktop whose
// "path" is a parsing name such as "::{645FF040-5081-101B-9F08-00AA002F954E}"
// (the recycle bin): here the trash, the computer and the home folder.

#include <QImage>
#include <QString>
#include <QStringList>

namespace platform {

enum class SpecialItem {
    None,
    Trash,    // "::{645FF040-5081-101B-9F08-00AA002F954E}"
    Computer, // "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"
    Home,     // "::{59031A47-3F72-44A7-89C5-5595FE6B30EE}"
};

// The special item a parsing name stands for (compared without regard to
// case); None for every other text.
SpecialItem specialItemOf(const QString &parsingName);
// The parsing name of a special item ("::{...}"); empty for None.
QString specialItemParsingName(SpecialItem item);
// What opening the item opens: "trash:///", the root folder, the home folder.
QString specialItemLocation(SpecialItem item);
// The name shown for the item, as the desktop names it ("回收站", "此电脑",
// "主文件夹").
QString specialItemDisplayName(SpecialItem item);

// ---- icons -------------------------------------------------------------------

enum IconOption : unsigned {
    IconOpenFolder = 0x1,  // a folder in its open form
    IconLinkOverlay = 0x2, // the shortcut arrow at the bottom-left corner
};

enum class StockIcon {
    Document,     // a document without a known type
    TextDocument, // a document of a known type
    Application,
    Folder,
    FolderOpen,
    Trash,
    TrashFull,
};

// The icon of a file, folder or special item at size x size pixels: the
// themed icon of its MIME type (the entry's own icon for an application
// entry, the place icon for the home folder and the standard user folders),
// else a drawn folder or document picture. Null for size <= 0 or a path that
// does not exist (special items always exist).
QImage fileIcon(const QString &path, int size, unsigned options = 0);

// A stock icon at size x size pixels; never null for size > 0.
QImage stockIcon(StockIcon icon, int size);

// The icon named `iconName` in the icon theme (or an absolute icon file) at
// size x size pixels; null when no theme has it.
QImage themedIcon(const QString &iconName, int size);

// A picture of a file's content at most size x size pixels, keeping its
// aspect ratio: the freedesktop thumbnail cache's entry when it is current,
// else the image file itself read at a reduced size. Null for files that are
// no readable pictures (and for images too large to decode safely).
QImage fileThumbnail(const QString &path, int size);

// The icon theme in use and the folders searched for themes, in order (for
// diagnostics and tests).
QString iconThemeName();
QStringList iconThemeSearchPaths();

// Gives Qt's own icons (QIcon::fromTheme) the desktop's icon theme where
// Qt's platform theme names none (no name, or only the "hicolor" fallback).
// GUI thread, once the application exists; does nothing elsewhere.
void applyDesktopIconTheme();

// Reads the icon theme's folder listings on a worker thread, so that the
// first icon lookup (the first paint of a list of files) finds them read;
// a lookup that comes first waits for the reading. GUI thread, once the
// application exists and its icon theme is set.
void preloadIconTheme();

// Forgets cached icons and the theme found, so that the next lookup reads
// the theme folders again (after a theme change; tests).
void clearIconCache();

} // namespace platform
