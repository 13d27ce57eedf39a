#pragma once

// Helpers that the windows use to show files and numbers: file and folder
// icons as images or pixmaps, the stock folder and document icons, images
// fitted into a square or cut into a circle, a nine-patch and a frame
// painter, and the texts for byte counts, speeds, elided names, suffixes,
// display names, colours with opacity and dotted version numbers.
//
// The image functions (QImage results) may run on any thread: icons come
// from platform/fileicons.h, which never touches QPixmap or QIcon. The
// functions that take or return a QPixmap or QIcon, and the painters, belong
// to the GUI thread. Images made here are QImage::Format_ARGB32 and start
// transparent.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

class QFont;
class QIcon;
class QPainter;

// ---- icons and images -------------------------------------------------------

// Flags for shellFileIcon.
enum ShellIconFlag : unsigned {
    ShellIconOpen = 0x0002,        // the open form of a folder icon
    ShellIconLinkOverlay = 0x8000, // the shortcut arrow drawn over the icon
};

// Stock icons for stockIconImage (the numbers the shell has always used).
enum StockIconId : int {
    StockIconDocumentNoAssociation = 0,
    StockIconDocumentAssociated = 1,
    StockIconApplication = 2,
    StockIconFolder = 3,
    StockIconFolderOpen = 4,
    StockIconRecycler = 31,
    StockIconRecyclerFull = 32,
};

// The edge of the system's standard icon (the size of the stock images).
int systemIconSize();

// The image scaled smoothly to fit side x side keeping its aspect ratio and,
// when not square then, centred on a transparent square; returned as it is
// when it already is side x side. Null for a null image or side < 1.
QImage fitImageToSquare(int side, const QImage &image);

// The icon drawn at size x size into a transparent ARGB32 image; null for a
// null icon or size <= 0. GUI thread only (a QIcon renders through pixmaps).
QImage iconToImage(const QIcon &icon, int size);

// The item's own icon (never a picture made from its content) fitted into
// size x size; for the special items ("::{...}") their icons. Null for a
// missing path or size <= 0.
QImage shellItemThumbnail(const QString &path, int size);

// The icon of the file or folder at size x size (flags: ShellIconFlag). Null
// when there is no icon (a missing path, size <= 0).
QImage shellFileIcon(const QString &path, int size, unsigned flags = 0);

// A picture of the file's content (the thumbnail cache, else the image file
// itself read at a reduced size) fitted into size x size; null for files that
// are no pictures.
QImage fileThumbnailImage(const QString &path, int size);

// shellItemThumbnail, else shellFileIcon; null for an empty path, size <= 0
// or when neither gives an image.
QImage fileIconImage(const QString &path, int size);

// fileIconImage as a pixmap of size x ratio pixels (rounded, at least 1)
// whose device pixel ratio is `ratio`; a size below 1 counts as 48 and a
// ratio of 0 or less as 1. A null pixmap when there is no image. GUI thread
// (worker threads use fileIconImage).
QPixmap fileIconPixmap(const QString &path, int size, double ratio);

// A copy of the cached stock folder image (flag set) or document image, at
// systemIconSize(); never null.
QImage stockFolderOrDocumentIcon(bool folder);

// A stock icon at systemIconSize(); null for an unknown id.
QImage stockIconImage(int stockIconId);

// The image scaled to side x side (keeping its aspect ratio) painted into a
// circle filling a transparent side x side square. Null for side < 1.
QImage circularImage(const QImage &image, int side);

// ---- painting ---------------------------------------------------------------

// Fills the one-pixel frame just inside `rect` with `color`.
void fillFrameRect(QPainter *painter, const QRect &rect, const QColor &color);

// Paints `pixmap` (or its `source` part, the whole pixmap for a null rect)
// into `target` as a nine-patch: the corners keep their size, the edges
// stretch along one direction and the centre in both. `margins` holds the
// left, top, right and bottom margin widths in its left, top, right and
// bottom fields; all four 0 stretch the whole pixmap, ignoring `source`.
void paintNinePatchPixmap(QPainter *painter, const QRect &target, const QPixmap &pixmap, const QRect &margins,
                          const QRect &source = QRect());

// ---- texts and values -------------------------------------------------------

// The text elided to `width` pixels in `font`, in the middle or at the right.
QString elidedText(const QString &text, const QFont &font, bool middle, int width);

// "1023.00 B", "1.50 Kb", "3.20 Mb", "1.00 Gb", "2.00 Tb".
QString formatByteSize(quint64 bytes);

// "512.00 B/s", "1.00 Kb/s", "2.50 Mb/s"; the thresholds are strict (exactly
// 1024 is still "1024.00 B/s").
QString formatSpeed(double bytesPerSecond);

// The named colour with its alpha at `percent` % of 255 (truncated, 50 gives
// 127, clamped to 0..100 %); an invalid colour as it is.
QColor colorWithOpacity(const QString &name, int percent);

// The text from the last "." of the whole text to its end, dot included; the
// empty text when there is no dot.
QString fileSuffix(const QString &text);

// The name an item is shown by: the file name of `path`; for anything that
// is not a folder the suffix is cut off ("App.lnk" -> "App", ".gitignore" ->
// ""). A folder keeps its whole name. A launcher at an absolute path that
// names itself ("Name[zh_CN]=百度" in baidu.desktop) is shown by that name in
// the user's language, as the desktop shows it; a bare file name is only
// cut.
QString displayFileName(const QString &path);

// Compares two dotted version texts numerically, at most four parts ("07"
// equals "7", a missing part counts as 0): negative when a is older, positive
// when newer, 0 when equal.
int compareVersion(const QString &a, const QString &b);
