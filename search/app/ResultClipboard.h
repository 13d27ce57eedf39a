#pragma once

// What the quick-search view's own menu puts on the clipboard for result
// files. Copy and cut carry the file URLs, understood by every file manager,
// plus the copied-files list of the GNOME-style file managers; cut also
// carries the "Preferred DropEffect" bytes 2, 0, 0, 0 (move) and the KDE cut
// mark, so that a paste moves the files. Copy path is plain text: the native
// paths, one per line.

#include <QStringList>

class QMimeData;

namespace searchapp {

// The format holding the drop effect of a cut.
extern const char kPreferredDropEffectFormat[];

// New MIME data for the clipboard (the caller hands it over or deletes it).
QMimeData *makeFilesMimeData(const QStringList &paths, bool cut);
QString pathListText(const QStringList &paths);

// Puts the data on the system clipboard.
void copyFilesToClipboard(const QStringList &paths, bool cut);
void copyPathsToClipboard(const QStringList &paths);

} // namespace searchapp
