#pragma once

// Files on the clipboard as file managers exchange them: the paths as
// local-file URLs (text/uri-list), the GNOME list "x-special/gnome-copied-
// files" ("copy" or "cut" and the URLs) and the drop effect under
// "application/x-qt-windows-mime;value=\"Preferred DropEffect\"" (a 4-byte
// little-endian 2 for a cut, 1 for a copy), so that other programs and our
// own paste read the same. GUI thread only.

#include <QStringList>

class QMimeData;

namespace FileClipboard {

// The clipboard format of the drop effect.
extern const char kPreferredDropEffect[];

// Mime data for `paths`, cut (move) or copied.
QMimeData *mimeDataFor(const QStringList &paths, bool cut);
// Puts `paths` on the clipboard; false without a GUI application.
bool writeFiles(const QStringList &paths, bool cut);

// The existing local files of `data` (native separators); *cut tells
// whether they were cut (a drop effect of 2, or a GNOME "cut" list).
QStringList filesOf(const QMimeData *data, bool *cut = nullptr);
// The files on the clipboard now.
QStringList clipboardFiles(bool *cut = nullptr);

} // namespace FileClipboard
