#pragma once

// The icon cache of the quick-access items, <install>/cache/QuickIcon/, and
// the names the items take from their files.
//
// - folder.png: the one icon every folder item shares (also shortcuts to
//   folders); never deleted.
// - <key>.png for each file item, where the key is the MD5 of the file's
//   content (32 lower-case hex digits) or, for a file that cannot be read,
//   a random 32-character code. Identical files share one PNG. A PNG is
//   written once, when an item has none, and then only read: it is the icon
//   of an item whose file cannot be reached.
//
// GUI thread (pixmaps).

#include <QPixmap>
#include <QString>

class QFileInfo;

// The name an item takes from its file ("oriname"): for a launcher
// (*.desktop) its Name (the Chinese one when it has one), else all but its
// last suffix; for a folder its file name; for any other file the name up to
// the first dot ("report.final.docx" gives "report").
QString frequentDisplayName(const QFileInfo &file);

// <install>/cache/QuickIcon/ with a trailing separator, created.
QString iconCacheDir();
// <install>/cache/QuickIcon/folder.png; the folder is created.
QString folderIconCachePath();
// The shared folder icon: folder.png when it loads, else the icon theme's
// folder icon at 48 px times the ratio of the screen under the cursor
// (written to folder.png for the next time).
QPixmap folderIconPixmap();
// The PNG name a file item's icon is cached under: <cache>/<key>.png.
QString cachedIconPathFor(const QString &itemPath);
// Deletes the cached PNG at `path`, unless the path is empty, names
// folder.png (any case) or lies outside the cache folder. True when a file
// was deleted.
bool removeCachedIcon(const QString &path);
// Writes `icon` as a PNG to `path` (through the atomic writer; the folders
// are created). False for a null icon or a failed write.
bool saveIconPng(const QPixmap &icon, const QString &path);

// The device pixel ratio icons are made for: that of the screen under the
// mouse cursor, else of the primary screen; at least 1.
double cursorScreenRatio();
