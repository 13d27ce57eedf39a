#pragma once

// Files on the clipboard, in the formats that file managers read and write:
// a list of file URLs (text/uri-list), GNOME's "x-special/gnome-copied-files"
// ("copy" or "cut", then one URL per line), KDE's
// "application/x-kde-cutselection" ("1" for cut) and the drop-effect format
// "application/x-qt-windows-mime;value=\"Preferred DropEffect\"" (a 32-bit
// little-endian value: 1 copy, 2 move) that programs written for the other
// platform exchange.
//
// Reading takes the mode from the drop effect when there is one (move bit
// before copy bit), else from the GNOME line, else from the KDE mark, and
// copies when none says otherwise. Paths are the local-file URLs, as native
// absolute paths, each once, kept only while they exist.
//
// The clipboard calls need a running GUI application and the GUI thread;
// the mime-data helpers work anywhere.

#include <QStringList>

class QMimeData;

namespace platform {

enum class FileTransferMode { Copy, Move };

struct ClipboardFiles
{
    QStringList paths;
    FileTransferMode mode = FileTransferMode::Copy;
};

// The names of the formats, for tests and drags.
QString gnomeCopiedFilesFormat();
QString kdeCutSelectionFormat();
QString preferredDropEffectFormat();

// New mime data holding `paths` as file URLs (QUrl::fromLocalFile, so names
// with "#", "%" or "?" stay file names) in every format above. The drop
// effect is written only when `withDropEffect` is set; a plain copy of a card
// leaves it out, and readers then copy.
QMimeData *createFileMimeData(const QStringList &paths, FileTransferMode mode, bool withDropEffect = true);

// The files of `data` and the mode to paste them with; empty paths when the
// data holds no existing local file.
ClipboardFiles readFileMimeData(const QMimeData *data);

// Replaces the clipboard's content with `paths` (createFileMimeData). False
// without a GUI application or off its thread.
bool setClipboardFiles(const QStringList &paths, FileTransferMode mode, bool withDropEffect = true);

// The files on the clipboard now.
ClipboardFiles clipboardFiles();

} // namespace platform
