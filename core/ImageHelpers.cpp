/*
 * Produces icons, thumbnails and small texts for display. Images for a path come from the platform
 * layer and pass through fitImageToSquare, so callers get either a null image or one of exactly
 * the asked size. Null is the failure signal handed from function to function: fileIconImage
 * answers it by trying a second source, and fileIconPixmap turns it into a null pixmap. The
 * painting, formatting, file name and version helpers stand on their own.
 */
#include "core/ImageHelpers.h"

#include "platform/base/desktopentry.h"
#include "platform/fileentry.h"
#include "platform/fileicons.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

QImage transparentImage(int side)
{
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

platform::StockIcon stockIconFor(int id, bool *known)
{
    *known = true;
    switch (id) {
    case StockIconDocumentNoAssociation: return platform::StockIcon::Document;
    case StockIconDocumentAssociated: return platform::StockIcon::TextDocument;
    case StockIconApplication: return platform::StockIcon::Application;
    case StockIconFolder: return platform::StockIcon::Folder;
    case StockIconFolderOpen: return platform::StockIcon::FolderOpen;
    case StockIconRecycler: return platform::StockIcon::Trash;
    case StockIconRecyclerFull: return platform::StockIcon::TrashFull;
    default: break;
    }
    *known = false;
    return platform::StockIcon::Document;
}

// One dotted field as a number: leading blanks and a sign allowed, digits up
// to the first other character, 0 when there are none; out-of-range values
// are clamped.
qint64 fieldValue(const QByteArray &field)
{
    if (field.isEmpty())
        return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for a new one.
    errno = 0;
    const long long v = std::strtoll(field.constData(), nullptr, 10);
    if (errno == ERANGE)
        return v < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return qBound<qint64>(std::numeric_limits<int>::min(), v, std::numeric_limits<int>::max());
}

} // namespace

int systemIconSize()
{
    return 32;
}

// Scales to fit and centres the result on a transparent square, so the picture is neither cropped
// nor distorted. An image of 100 by 50 with side 32 becomes 32 by 16 and is drawn at y = 8. One
// that already has the size comes back as it is, in its own format.
QImage fitImageToSquare(int side, const QImage &image)
{
    if (image.isNull() || side < 1)
        return QImage();
    if (image.width() == side && image.height() == side)
        return image;
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.width() == side && scaled.height() == side)
        return scaled;
    QImage square = transparentImage(side);
    QPainter p(&square);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    return square;
}

QImage iconToImage(const QIcon &icon, int size)
{
    if (icon.isNull() || size <= 0)
        return QImage();
    QImage img = transparentImage(size);
    QPainter p(&img);
    icon.paint(&p, QRect(0, 0, size, size));
    return img;
}

QImage shellItemThumbnail(const QString &path, int size)
{
    if (path.isEmpty() || size <= 0)
        return QImage();
    return fitImageToSquare(size, platform::fileIcon(path, size));
}

QImage shellFileIcon(const QString &path, int size, unsigned flags)
{
    if (path.isEmpty() || size <= 0)
        return QImage();
    unsigned options = 0;
    if (flags & ShellIconOpen)
        options |= platform::IconOpenFolder;
    if (flags & ShellIconLinkOverlay)
        options |= platform::IconLinkOverlay;
    return fitImageToSquare(size, platform::fileIcon(path, size, options));
}

QImage fileThumbnailImage(const QString &path, int size)
{
    if (path.isEmpty() || size <= 0)
        return QImage();
    return fitImageToSquare(size, platform::fileThumbnail(path, size));
}

QImage fileIconImage(const QString &path, int size)
{
    if (path.isEmpty() || size <= 0)
        return QImage();
    QImage img = shellItemThumbnail(path, size);
    if (img.isNull())
        img = shellFileIcon(path, size);
    return img;
}

QPixmap fileIconPixmap(const QString &path, int size, double ratio)
{
    // A negated comparison, so that NaN, for which ratio > 0 is false, also falls back to 1.
    if (!(ratio > 0))
        ratio = 1.0;
    if (size < 1)
        size = 48;
    // The icon is fetched in device pixels: size 48 at ratio 1.5 gives 72. Setting the ratio on
    // the pixmap below makes it take up 48 logical units again.
    const int pixels = qMax(1, qRound(size * ratio));
    const QImage img = fileIconImage(path, pixels);
    if (img.isNull())
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(img);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QImage stockIconImage(int stockIconId)
{
    bool known = false;
    const platform::StockIcon icon = stockIconFor(stockIconId, &known);
    if (!known)
        return QImage();
    return platform::stockIcon(icon, systemIconSize()).convertToFormat(QImage::Format_ARGB32);
}

QImage stockFolderOrDocumentIcon(bool folder)
{
    // The first call loads both images, whichever is asked for, and they are kept for the process;
    // later calls return shared copies.
    static const QImage folderIcon = stockIconImage(StockIconFolder);
    static const QImage documentIcon = stockIconImage(StockIconDocumentNoAssociation);
    return folder ? folderIcon : documentIcon;
}

QImage circularImage(const QImage &image, int side)
{
    if (side < 1)
        return QImage();
    QImage out = transparentImage(side);
    if (image.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::transparent);
    p.setBrush(QBrush(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    p.drawEllipse(0, 0, side, side);
    return out;
}

void fillFrameRect(QPainter *painter, const QRect &rect, const QColor &color)
{
    if (!painter || !rect.isValid())
        return;
    QPainterPath path;
    // The inner rectangle lies inside the outer one, so odd-even filling counts that area twice
    // and leaves it empty. What remains is a frame one pixel wide, painted in a single pass, so a
    // translucent colour does not build up at the corners.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(rect);
    path.addRect(rect.adjusted(1, 1, -1, -1));
    painter->fillPath(path, QBrush(color));
}

// Corners keep their size, edges stretch along one axis and the centre along both. The margins are
// four border widths, not an area. QRect derives right() from left and width, so build them from
// two points, QRect(QPoint(l, t), QPoint(r, b)), for the values to come back unchanged.
void paintNinePatchPixmap(QPainter *painter, const QRect &target, const QPixmap &pixmap, const QRect &margins,
                          const QRect &source)
{
    if (!painter || pixmap.isNull())
        return;
    const int ml = margins.left();
    const int mt = margins.top();
    const int mr = margins.right();
    const int mb = margins.bottom();
    if (ml == 0 && mt == 0 && mr == 0 && mb == 0) {
        painter->drawPixmap(target, pixmap);
        return;
    }
    const QPixmap work = source.isNull() ? pixmap : pixmap.copy(source);
    if (work.isNull() || work.width() <= 0 || work.height() <= 0)
        return;
    const int W = work.width();
    const int H = work.height();
    const int L = target.left();
    const int T = target.top();
    const int R = target.right();
    const int B = target.bottom();
    auto part = [&](int tx1, int ty1, int tx2, int ty2, int sx1, int sy1, int sx2, int sy2) {
        const QRect t(QPoint(tx1, ty1), QPoint(tx2, ty2));
        const QRect s(QPoint(sx1, sy1), QPoint(sx2, sy2));
        // Both corner points are inclusive, so a zero margin puts the second one before the first;
        // the rectangle is then invalid and its part is skipped.
        if (t.isValid() && s.isValid())
            painter->drawPixmap(t, work, s);
    };
    part(L, T, L + ml - 1, T + mt - 1, 0, 0, ml - 1, mt - 1);               // top-left
    part(R - mr, T, R - 1, T + mt - 1, W - mr, 0, W - 1, mt - 1);           // top-right
    part(L, B - mb, L + ml - 1, B - 1, 0, H - mb, ml - 1, H - 1);           // bottom-left
    part(R - mr, B - mb, R - 1, B - 1, W - mr, H - mb, W - 1, H - 1);       // bottom-right
    part(L, T + mt, L + ml - 1, B - mb - 1, 0, mt, ml - 1, H - mb - 1);     // left
    part(L + ml, T, R - mr - 1, T + mt - 1, ml, 0, W - mr - 1, mt - 1);     // top
    part(R - mr, T + mt, R - 1, B - mb - 1, W - mr, mt, W - 1, H - mb - 1); // right
    part(L + ml, B - mb, R - mr - 1, B - 1, ml, H - mb, W - mr - 1, H - 1); // bottom
    part(L + ml, T + mt, R - mr, B - mb, ml, mt, W - mr - 1, H - mb - 1);   // centre
}

QString elidedText(const QString &text, const QFont &font, bool middle, int width)
{
    return QFontMetrics(font).elidedText(text, middle ? Qt::ElideMiddle : Qt::ElideRight, width);
}

QString formatByteSize(quint64 bytes)
{
    const double c = double(bytes);
    const double k = 1024.0;
    // A value exactly on a limit belongs to the larger unit: 1024 gives "1.00 Kb", while
    // formatSpeed leaves it in the smaller one, "1024.00 B/s".
    if (c < k)
        return QString::asprintf("%.2f B", c);
    if (c < k * k)
        return QString::asprintf("%.2f Kb", c / k);
    if (c < k * k * k)
        return QString::asprintf("%.2f Mb", c / (k * k));
    if (c < k * k * k * k)
        return QString::asprintf("%.2f Gb", c / (k * k * k));
    return QString::asprintf("%.2f Tb", c / (k * k * k * k));
}

QString formatSpeed(double bytesPerSecond)
{
    if (bytesPerSecond > 1048576.0)
        return QStringLiteral("%1 Mb/s").arg(bytesPerSecond / 1048576.0, 0, 'f', 2);
    if (bytesPerSecond > 1024.0)
        return QStringLiteral("%1 Kb/s").arg(bytesPerSecond / 1024.0, 0, 'f', 2);
    return QStringLiteral("%1 B/s").arg(bytesPerSecond, 0, 'f', 2);
}

QColor colorWithOpacity(const QString &name, int percent)
{
    QColor color(name);
    // An unknown colour name returns the invalid colour untouched, so callers can still test for
    // it. The cast cuts off the fraction: 50 percent gives alpha 127.
    if (color.isValid())
        color.setAlpha(int(qBound(0, percent, 100) / 100.0 * 255));
    return color;
}

QString fileSuffix(const QString &text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot);
}

QString displayFileName(const QString &path)
{
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    if (fi.isDir())
        return name;
    if (fi.isAbsolute() && platform::isLauncherName(name) && fi.isFile()) {
        const QString launcherName = platform::DesktopEntry::fromFile(fi.absoluteFilePath()).name();
        if (!launcherName.isEmpty())
            return launcherName;
    }
    const int keep = name.size() - fileSuffix(path).size();
    // fileSuffix searched the whole path, so for /a.b/notes it returned ".b/notes", 8 characters
    // against 5 in the name. A negative count thus means that the dot belongs to a folder, and the
    // name is kept whole.
    return keep < 0 ? name : name.left(keep);
}

// Compares up to four dotted fields as numbers, so 1.10 is greater than 1.9. The sign of the
// result gives the order; its size is the difference of the first unequal fields, here 1. A
// missing field counts as 0, so 6.1 equals 6.1.0, and a fifth field is not looked at.
int compareVersion(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    int i = 0;
    int j = 0;
    for (int round = 0; round < 4; ++round) {
        int ei = x.indexOf('.', i);
        if (ei < 0)
            ei = x.size();
        int ej = y.indexOf('.', j);
        if (ej < 0)
            ej = y.size();
        const QByteArray pa = x.mid(i, ei - i);
        const QByteArray pb = y.mid(j, ej - j);
        const qint64 na = fieldValue(pa);
        const qint64 nb = fieldValue(pb);
        if (na != nb) {
            const qint64 d = na - nb;
            // The difference of two int-range fields may not fit an int: 2147483647 against -1
            // gives 2147483648, which is clamped to 2147483647.
            return int(qBound<qint64>(std::numeric_limits<int>::min(), d, std::numeric_limits<int>::max()));
        }
        if (pa.isEmpty() && pb.isEmpty())
            return 0;
        // Steps past the dot but not past the end, where mid then yields the empty field that
        // counts as 0.
        i = qMin(ei + 1, x.size());
        j = qMin(ej + 1, y.size());
    }
    return 0;
}
