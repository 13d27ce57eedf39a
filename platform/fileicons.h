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
// The name shown for the item ("回收站", "此电脑", the user's name).
QString specialItemDisplayName(SpecialItem item);

} // namespace platform
