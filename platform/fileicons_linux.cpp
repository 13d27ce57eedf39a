/*
 * Finds or draws the picture for a file, folder, special item or stock icon. A request is turned
 * into a list of icon names, from the most to the least specific; the first one that the theme has
 * is rendered through the process-wide IconCache, and a painted picture stands in when none is
 * found. Thumbnails take another path: the freedesktop thumbnail folders first, then the image
 * file itself. Theme lookup and rendering are left to iconinternal, whose themes and the cache
 * here are reset together. The cache's maps share one lock, which is not held while an icon is
 * rendered.
 */
#include "fileicons.h"

#include "fileentry.h"
#include "fileicons_p.h"
#include "imagereading.h"
#include "platform/base/desktopentry.h"
#include "platform/base/userfolders.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace platform {

namespace {

struct SpecialRow
{
    SpecialItem item;
    const char *parsingName;
};

// One table serves both directions, from parsing name to item and back, so the two cannot
// disagree. None has no row.
const SpecialRow kSpecialItems[] = {
    {SpecialItem::Trash, "::{645FF040-5081-101B-9F08-00AA002F954E}"},
    {SpecialItem::Computer, "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"},
    {SpecialItem::Home, "::{59031A47-3F72-44A7-89C5-5595FE6B30EE}"},
};

// ---- drawn icons, used when no icon theme is installed --------------------

QImage blankImage(int size)
{
    // New image memory is uninitialised, so it must be filled before painting. The premultiplied
    // format is the one QPainter blends into fastest; the drawing functions convert the result to
    // plain ARGB32.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage drawnFolder(int size, bool open)
{
    QImage img = blankImage(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates are fractions of the size, so one drawing serves every size; only radii and line
    // widths have a lower limit.
    const qreal s = size;
    // The corner radius grows with the picture but stays at least one pixel: 1 at size 16, 4 at
    // size 64.
    const qreal r = qMax<qreal>(1.0, s / 16);
    const QColor back(0xE0, 0xA8, 0x2E);
    const QColor front(0xF7, 0xC8, 0x4A);
    // The back with its tab, then the front panel.
    QPainterPath tab;
    tab.addRoundedRect(QRectF(s * 0.06, s * 0.16, s * 0.40, s * 0.20), r, r);
    tab.addRoundedRect(QRectF(s * 0.06, s * 0.24, s * 0.88, s * 0.62), r, r);
    p.fillPath(tab.simplified(), back);
    QPainterPath panel;
    if (open) {
        // The open form tilts the front panel to the right: its top edge runs from 0.16 to 0.98
        // and its bottom edge from 0.04 to 0.86. It also starts lower than the closed panel, at
        // 0.40 instead of 0.34, so more of the back shows.
        QPolygonF poly;
        poly << QPointF(s * 0.16, s * 0.40) << QPointF(s * 0.98, s * 0.40) << QPointF(s * 0.86, s * 0.86)
             << QPointF(s * 0.04, s * 0.86);
        panel.addPolygon(poly);
        panel.closeSubpath();
    } else {
        panel.addRoundedRect(QRectF(s * 0.06, s * 0.34, s * 0.88, s * 0.52), r, r);
    }
    p.fillPath(panel, front);
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A page with its top-right corner folded over. A valid `accent` adds a coloured bar across the
// middle, which tells a document of a known type from a plain one; the default colour is invalid
// and adds none.
QImage drawnDocument(int size, const QColor &accent = QColor())
{
    QImage img = blankImage(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal fold = s * 0.22;
    // At size 100 the page spans 18 to 82 across and 6 to 94 down. With a fold of 22, the outline
    // cuts the corner from (60, 6) to (82, 28).
    const QRectF page(s * 0.18, s * 0.06, s * 0.64, s * 0.88);
    QPainterPath path;
    path.moveTo(page.left(), page.top());
    path.lineTo(page.right() - fold, page.top());
    path.lineTo(page.right(), page.top() + fold);
    path.lineTo(page.right(), page.bottom());
    path.lineTo(page.left(), page.bottom());
    path.closeSubpath();
    p.setPen(QPen(QColor(0x9A, 0xA0, 0xA6), qMax<qreal>(1.0, s / 48)));
    p.setBrush(Qt::white);
    p.drawPath(path);
    // The path is left open: filling closes it to a triangle, while the pen draws just the two
    // inner edges. The slanted edge is already part of the page's outline.
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    p.setBrush(QColor(0xDA, 0xDC, 0xE0));
    p.drawPath(corner);
    if (accent.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(page.left() + s * 0.1, page.center().y(), page.width() - s * 0.2, s * 0.18),
                          s / 24, s / 24);
    }
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The bin is a lid, a handle and a body that narrows downwards. `full` adds a mostly opaque white
// square, as a sheet of paper inside.
QImage drawnTrash(int size, bool full)
{
    QImage img = blankImage(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8A, 0x93, 0x9E));
    p.drawRoundedRect(QRectF(s * 0.14, s * 0.16, s * 0.72, s * 0.10), s / 32, s / 32);
    p.drawRoundedRect(QRectF(s * 0.40, s * 0.08, s * 0.20, s * 0.10), s / 32, s / 32);
    QPainterPath bin;
    bin.moveTo(s * 0.20, s * 0.30);
    bin.lineTo(s * 0.80, s * 0.30);
    bin.lineTo(s * 0.74, s * 0.92);
    bin.lineTo(s * 0.26, s * 0.92);
    bin.closeSubpath();
    p.setBrush(QColor(0xB4, 0xBC, 0xC6));
    p.drawPath(bin);
    if (full) {
        p.setBrush(QColor(0xFF, 0xFF, 0xFF, 0xC0));
        p.drawRect(QRectF(s * 0.32, s * 0.40, s * 0.36, s * 0.36));
    }
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A screen on a stand. It stands in for the computer item and, in stockIcon, for an application
// without a themed icon.
QImage drawnComputer(int size)
{
    QImage img = blankImage(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0x44, 0x50));
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.14, s * 0.88, s * 0.58), s / 24, s / 24);
    p.setBrush(QColor(0x28, 0x79, 0xFF));
    p.drawRect(QRectF(s * 0.12, s * 0.20, s * 0.76, s * 0.46));
    p.setBrush(QColor(0x8A, 0x93, 0x9E));
    p.drawRect(QRectF(s * 0.42, s * 0.72, s * 0.16, s * 0.12));
    p.drawRoundedRect(QRectF(s * 0.26, s * 0.84, s * 0.48, s * 0.06), s / 48, s / 48);
    return img.convertToFormat(QImage::Format_ARGB32);
}

// The shortcut arrow: a white square with a curved arrow at the bottom-left.
void drawLinkOverlay(QImage &img)
{
    if (img.isNull())
        return;
    // The image is changed in place: converted for painting here and back to plain ARGB32 at the
    // end.
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int size = qMin(img.width(), img.height());
    // The box takes a third of the shorter side, within 6 to 64 pixels: 16 for a 48-pixel icon, 6
    // for a 16-pixel one (a third would be 5.3) and 64 for a 256-pixel one.
    const qreal a = qBound<qreal>(6, size / 3.0, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, img.height() - a, a, a);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), qMax<qreal>(1.0, a / 16)));
    p.setBrush(Qt::white);
    // The pen is centred on the rectangle's edge, so the half-pixel inset keeps a one-pixel border
    // inside the image.
    p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    QPainterPath arrow;
    arrow.moveTo(box.left() + a * 0.25, box.bottom() - a * 0.2);
    // The control point lies straight above the start and level with the end, so the shaft rises
    // first and then bends to the right into the arrow head.
    arrow.quadTo(box.left() + a * 0.25, box.top() + a * 0.35, box.left() + a * 0.7, box.top() + a * 0.35);
    p.setPen(QPen(QColor(0x28, 0x79, 0xFF), qMax<qreal>(1.0, a / 8), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    QPainterPath head;
    head.moveTo(box.left() + a * 0.55, box.top() + a * 0.18);
    head.lineTo(box.left() + a * 0.82, box.top() + a * 0.35);
    head.lineTo(box.left() + a * 0.55, box.top() + a * 0.52);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x28, 0x79, 0xFF));
    p.drawPath(head);
    // The painter must let go of the image before the next line replaces it.
    p.end();
    img = img.convertToFormat(QImage::Format_ARGB32);
}

// ---- the cache of rendered theme icons --------------------------------------

class IconCache
{
public:
    // The rendered icon `name` at `size`, null when no theme has it.
    QImage themed(const QString &name, int size)
    {
        // Name and size together make the key, such as "folder\n48". The line break also keeps
        // these keys apart from the "mime:" keys that mimeIcon stores in the same map.
        const QString key = name + QLatin1Char('\n') + QString::number(size);
        QImage img;
        if (lookup(key, &img))
            return img;
        // Rendering happens outside the lock; two threads may render the
        // same icon once each, which is harmless.
        img = name.startsWith(QLatin1Char('/'))
                  ? iconinternal::renderIconFile(name, size)
                  : iconinternal::renderIconFile(iconinternal::findIconFile(name, size), size);
        // A null image is stored as well, so a name that no theme has is searched for once and not
        // at every paint. It stays unknown until clear().
        store(key, img);
        return img;
    }

    // The result says whether the key is known, not whether there is a picture: a known key may
    // hold a null image. `*img` is left alone when the key is unknown.
    bool lookup(const QString &key, QImage *img)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_images.constFind(key);
        if (it == m_images.constEnd())
            return false;
        *img = it.value();
        return true;
    }

    void store(const QString &key, const QImage &img)
    {
        QMutexLocker lock(&m_mutex);
        // There is no order of use to pick old entries by, so the whole map is dropped once it
        // holds 2049 images, and it fills again on demand.
        if (m_images.size() > 2048)
            m_images.clear();
        m_images.insert(key, img);
    }

    // The place icon of a standard user folder ("folder-documents"), empty
    // for any other folder. The table is made once per cache generation.
    QString placeIcon(const QString &cleanPath)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_placesLoaded) {
            // The flag is set under the same lock that covers the filling, so other threads wait
            // and then find the table complete.
            m_placesLoaded = true;
            static const struct
            {
                UserFolder location;
                const char *icon;
            } places[] = {
                {UserFolder::Desktop, "user-desktop"},     {UserFolder::Documents, "folder-documents"},
                {UserFolder::Download, "folder-download"}, {UserFolder::Music, "folder-music"},
                {UserFolder::Pictures, "folder-pictures"}, {UserFolder::Videos, "folder-videos"},
            };
            const QString home = homeFolder();
            // When two user folders are set to the same path, the earlier row keeps it.
            for (const auto &place : places) {
                const QString where = userFolder(place.location);
                // An unset user folder falls back to the home folder itself.
                if (!where.isEmpty() && where != home && !m_places.contains(where))
                    m_places.insert(where, QString::fromLatin1(place.icon));
            }
            m_places.insert(home, QStringLiteral("user-home"));
        }
        // The match is on the exact text, so the caller passes a path without a trailing slash or
        // ".." parts.
        return m_places.value(cleanPath);
    }

    // An empty result means that the suffix has not been remembered yet.
    QString mimeForSuffix(const QString &suffix)
    {
        QMutexLocker lock(&m_mutex);
        return m_suffixMime.value(suffix);
    }

    void rememberMimeForSuffix(const QString &suffix, const QString &mime)
    {
        QMutexLocker lock(&m_mutex);
        // A full memory takes no new suffixes but keeps the ones it has; the rest go through the
        // slower lookup each time. The limit bounds the memory when files carry endless made-up
        // suffixes.
        if (m_suffixMime.size() < 4096)
            m_suffixMime.insert(suffix, mime);
    }

    // Everything goes in one step under the lock, and resetting the flag makes the next
    // placeIcon() read the user folders again.
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_images.clear();
        m_suffixMime.clear();
        m_places.clear();
        m_placesLoaded = false;
    }

private:
    // Guards all the members below. It is not recursive, so a method that holds it must not call
    // another one that locks; themed() calls lookup() and store() without holding it.
    QMutex m_mutex;
    QHash<QString, QImage> m_images;
    QHash<QString, QString> m_suffixMime;
    QHash<QString, QString> m_places;
    bool m_placesLoaded = false;
};

// The cache is made at the first call, and the language guarantees that threads arriving together
// still get a single one.
IconCache &iconCache()
{
    static IconCache cache;
    return cache;
}

// The order of `names` is the order of preference. Names that fail are cached as null, so walking
// the list again costs only map lookups.
QImage firstThemed(const QStringList &names, int size)
{
    for (const QString &name : names) {
        const QImage img = iconCache().themed(name, size);
        if (!img.isNull())
            return img;
    }
    return QImage();
}

bool trashHasItems()
{
    // Hidden entries count, as a deleted ".profile" also fills the trash, and System adds dangling
    // links and special files. A missing trash folder lists nothing and so counts as empty.
    return !QDir(baseFolder(BaseFolder::DataHome) + QStringLiteral("/Trash/files"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .isEmpty();
}

// The icon names of a folder: the place icons of the home folder and the
// standard user folders first.
QStringList folderIconNames(const QString &absolutePath, bool open)
{
    // The open documents folder gives "folder-documents", "folder-open", "folder": the place icon
    // wins over the open form, and "folder" is the last resort.
    QStringList names;
    const QString place = iconCache().placeIcon(QDir::cleanPath(absolutePath));
    if (!place.isEmpty())
        names << place;
    if (open)
        names << QStringLiteral("folder-open");
    names << QStringLiteral("folder");
    return names;
}

// The MIME type of a file by its name, as file managers show icons; only a
// name without a suffix (a script, a program) has its first bytes read. A
// suffix the database does not know gives the generic type.
//
// Matching a name against the database's patterns is slow and serialised
// inside Qt, so the type of a suffix (found through the plain pattern
// "*.<suffix>", or none) is remembered.
QMimeType mimeTypeOf(const QFileInfo &fi, const QMimeDatabase &db)
{
    // Lower case lets "A.PNG" and "b.png" share one remembered type.
    const QString suffix = fi.suffix().toLower();
    // "x.tar.gz" is no ".gz" file: only names with one dot use the memory.
    const bool singleSuffix = !suffix.isEmpty() && fi.completeSuffix().size() == suffix.size();
    // Only the type's name is remembered; looking it up by name avoids the pattern matching.
    if (singleSuffix) {
        const QString known = iconCache().mimeForSuffix(suffix);
        if (!known.isEmpty())
            return db.mimeTypeForName(known);
    }
    // MatchExtension goes by the name alone, so the file is not opened.
    const QMimeType byName = db.mimeTypeForFile(fi, QMimeDatabase::MatchExtension);
    if (byName.isValid() && !byName.isDefault()) {
        // A type found through a whole-name pattern must not be remembered for the suffix:
        // "CMakeLists.txt" is a CMake file, but its type has no "*.txt" pattern, so other ".txt"
        // files are not affected.
        if (singleSuffix && byName.globPatterns().contains(QStringLiteral("*.") + suffix))
            iconCache().rememberMimeForSuffix(suffix, byName.name());
        return byName;
    }
    if (!suffix.isEmpty()) {
        // The generic type is remembered too, so an unknown suffix is matched against the patterns
        // only once.
        if (singleSuffix)
            iconCache().rememberMimeForSuffix(suffix, byName.name());
        return byName;
    }
    return db.mimeTypeForFile(fi, QMimeDatabase::MatchContent);
}

QStringList mimeIconNames(const QMimeType &mime, bool executable, const QMimeDatabase &db)
{
    QStringList names;
    // The execute bit alone is not enough: files on some mounted drives all carry it, and a
    // picture there should keep its picture icon. Only programs, libraries and shell scripts get
    // the program icon first.
    if (executable
        && (mime.inherits(QStringLiteral("application/x-executable"))
            || mime.inherits(QStringLiteral("application/x-sharedlib"))
            || mime.inherits(QStringLiteral("application/x-shellscript"))))
        names << QStringLiteral("application-x-executable");
    if (mime.isValid()) {
        // The exact icon comes first, then the one for the broad family, then the same pair for
        // each parent type. A theme without an icon for a script type can thus still offer the one
        // for plain text.
        names << mime.iconName() << mime.genericIconName();
        for (const QString &parent : mime.allAncestors()) {
            const QMimeType p = db.mimeTypeForName(parent);
            // The generic binary type is skipped as a parent, since the fixed names below already
            // serve as the last resort.
            if (p.isValid() && parent != QLatin1String("application/octet-stream"))
                names << p.iconName() << p.genericIconName();
        }
    }
    names << QStringLiteral("application-x-generic") << QStringLiteral("text-x-generic")
          << QStringLiteral("unknown");
    // Related types often share a generic icon. The first occurrence stays, so the order of
    // preference is unchanged.
    names.removeDuplicates();
    return names;
}

// The icon of a file by its MIME type, or null when no theme has one.
QImage mimeIcon(const QFileInfo &fi, int size)
{
    static const QMimeDatabase db; // the database is safe to share between threads
    const QMimeType mime = mimeTypeOf(fi, db);
    const bool executable = fi.isExecutable();
    // The key holds all that the picture depends on, as in "mime:text/plain:0:48", so files of one
    // type share an entry whatever their names.
    const QString key = QStringLiteral("mime:%1:%2:%3").arg(mime.name()).arg(executable).arg(size);
    QImage img;
    if (iconCache().lookup(key, &img))
        return img;
    img = firstThemed(mimeIconNames(mime, executable, db), size);
    // A null result is kept as well; fileIcon then draws its document picture without going
    // through the names again.
    iconCache().store(key, img);
    return img;
}

// `img` is a copy that detaches when painted on, so the arrow does not get into the cached
// picture.
QImage withOptions(QImage img, unsigned options)
{
    if (options & IconLinkOverlay)
        drawLinkOverlay(img);
    return img;
}

// ---- the thumbnail cache ------------------------------------------------------

QString thumbnailCacheDir()
{
    return baseFolder(BaseFolder::CacheHome) + QStringLiteral("/thumbnails");
}

// The text of a PNG "tEXt" chunk (freedesktop thumbnails keep "Thumb::MTime"
// there); read from the chunks themselves because Qt's text keys stop at the
// first colon. Empty when the chunk is missing or the file is no PNG.
QString pngTextChunk(const QString &file, const QByteArray &keyword)
{
    QFile f(file);
    // The eight signature bytes are checked first. The length is given explicitly, and a short
    // read compares unequal.
    if (!f.open(QIODevice::ReadOnly) || f.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return QString();
    // The count bounds the work on a file made of endless tiny chunks.
    for (int chunks = 0; chunks < 64; ++chunks) {
        const QByteArray head = f.read(8);
        if (head.size() != 8)
            break;
        // The length is stored with its highest byte first: 00 00 01 02 gives 258. The uchar casts
        // stop bytes above 0x7F from being sign-extended into the higher bits.
        const quint32 length = (quint32(uchar(head[0])) << 24) | (quint32(uchar(head[1])) << 16)
                               | (quint32(uchar(head[2])) << 8) | quint32(uchar(head[3]));
        const QByteArray type = head.mid(4, 4);
        // The length comes from the file, so a chunk above 1 MiB ends the search before anything
        // of that size is read into memory.
        if (type == "IDAT" || type == "IEND" || length > (1u << 20))
            break; // the text chunks of thumbnails come before the pixels
        // Both branches must leave the file at the next chunk's head: this one reads the data and
        // the four checksum bytes, the other seeks past both.
        if (type == "tEXt") {
            const QByteArray data = f.read(length);
            // The data is the keyword, a zero byte and then the text in Latin-1. A chunk without
            // the zero byte, or with an empty keyword, is passed over.
            const int nul = data.indexOf('\0');
            if (nul > 0 && data.left(nul) == keyword)
                return QString::fromLatin1(data.mid(nul + 1));
            f.read(4); // CRC
        } else if (!f.seek(f.pos() + length + 4)) {
            break;
        }
    }
    return QString();
}

// The cached thumbnail of `fi` when one is current (its Thumb::MTime is the
// file's modification time); folders from small to large, starting at the
// first one big enough.
QImage cachedThumbnail(const QFileInfo &fi, int size)
{
    // The thumbnail's file name is the MD5 of the file's encoded URL, a rule shared with other
    // programs. The path must therefore be absolute, and a different spelling of the same URL
    // would miss the entry.
    const QByteArray uri = QUrl::fromLocalFile(fi.absoluteFilePath()).toEncoded();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
                         + QStringLiteral(".png");
    static const struct
    {
        const char *folder;
        int edge;
    } sizes[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
    const QString base = thumbnailCacheDir();
    // Whole seconds, because that is the unit of Thumb::MTime.
    const qint64 mtime = fi.lastModified().toSecsSinceEpoch();
    int first = 0;
    // Size 128 starts at "normal" and 200 at "large". The limit of 3 keeps the index in the table,
    // so a size above 1024 still tries "xx-large".
    while (first < 3 && sizes[first].edge < size)
        ++first;
    for (int i = first; i < 4; ++i) {
        const QString file = base + QLatin1Char('/') + QLatin1String(sizes[i].folder) + QLatin1Char('/') + name;
        if (!QFileInfo(file).isFile())
            continue;
        bool ok = false;
        // The conversion on the left sets `ok` before the right side tests it. A missing or
        // garbled text converts to 0, and without that test it would match a file dated exactly at
        // the epoch.
        if (pngTextChunk(file, "Thumb::MTime").trimmed().toLongLong(&ok) != mtime || !ok)
            continue; // out of date: the file changed after the thumbnail was made
        // Any program of the user may write the cache: its header is not trusted.
        QImageReader reader(file, "png");
        const QImage img = readBoundedImage(reader);
        // A thumbnail that cannot be decoded is no failure: the next larger folder is tried.
        if (!img.isNull())
            return img;
    }
    return QImage();
}

} // namespace

SpecialItem specialItemOf(const QString &parsingName)
{
    // Ordinary paths leave here at once; fileIcon asks this question for each path it gets.
    if (!parsingName.startsWith(QLatin1String("::")))
        return SpecialItem::None;
    for (const SpecialRow &row : kSpecialItems) {
        if (parsingName.compare(QLatin1String(row.parsingName), Qt::CaseInsensitive) == 0)
            return row.item;
    }
    return SpecialItem::None;
}

QString specialItemParsingName(SpecialItem item)
{
    for (const SpecialRow &row : kSpecialItems) {
        if (row.item == item)
            return QString::fromLatin1(row.parsingName);
    }
    return QString();
}

// The trash is given as a URL, the other two as plain paths, so a caller has to handle both forms.
// None gives an empty string.
QString specialItemLocation(SpecialItem item)
{
    switch (item) {
    case SpecialItem::Trash: return QStringLiteral("trash:///");
    case SpecialItem::Computer: return QStringLiteral("/");
    case SpecialItem::Home: return homeFolder();
    case SpecialItem::None: break;
    }
    return QString();
}

QString specialItemDisplayName(SpecialItem item)
{
    switch (item) {
    case SpecialItem::Trash: return QStringLiteral("回收站");
    case SpecialItem::Computer: return QStringLiteral("此电脑");
    // What the freedesktop desktops (pcmanfm, Nautilus, xfdesktop, Plasma)
    // call the home folder in Chinese; its folder name is the login name, or
    // "home" where HOME is a folder of that name.
    case SpecialItem::Home: return QStringLiteral("主文件夹");
    case SpecialItem::None: break;
    }
    return QString();
}

QImage themedIcon(const QString &iconName, int size)
{
    // Refused before the cache, so that empty names and impossible sizes take up no entries there.
    if (iconName.isEmpty() || size <= 0)
        return QImage();
    return iconCache().themed(iconName, size);
}

QImage stockIcon(StockIcon icon, int size)
{
    if (size <= 0)
        return QImage();
    // Each case asks the theme first and draws only when none of the names is found, which is how
    // a positive size always yields a picture.
    QImage img;
    switch (icon) {
    case StockIcon::Document:
        img = firstThemed({QStringLiteral("application-x-generic"), QStringLiteral("text-x-generic")}, size);
        return img.isNull() ? drawnDocument(size) : img;
    case StockIcon::TextDocument:
        img = firstThemed({QStringLiteral("text-x-generic"), QStringLiteral("x-office-document")}, size);
        return img.isNull() ? drawnDocument(size, QColor(0x28, 0x79, 0xFF)) : img;
    case StockIcon::Application:
        img = firstThemed({QStringLiteral("application-x-executable")}, size);
        return img.isNull() ? drawnComputer(size) : img;
    case StockIcon::Folder:
        img = firstThemed({QStringLiteral("folder")}, size);
        return img.isNull() ? drawnFolder(size, false) : img;
    case StockIcon::FolderOpen:
        img = firstThemed({QStringLiteral("folder-open"), QStringLiteral("folder")}, size);
        return img.isNull() ? drawnFolder(size, true) : img;
    case StockIcon::Trash:
        img = firstThemed({QStringLiteral("user-trash")}, size);
        return img.isNull() ? drawnTrash(size, false) : img;
    case StockIcon::TrashFull:
        // A theme without a full trash shows its plain one, which fits the other icons better than
        // the drawn picture.
        img = firstThemed({QStringLiteral("user-trash-full"), QStringLiteral("user-trash")}, size);
        return img.isNull() ? drawnTrash(size, true) : img;
    }
    // Reached only by a value that is none of the enumerators.
    return drawnDocument(size);
}

QImage fileIcon(const QString &path, int size, unsigned options)
{
    if (size <= 0 || path.isEmpty())
        return QImage();
    // Parsing names are sorted out before the disk is touched, because they are no paths and would
    // fail the exists() test below.
    switch (specialItemOf(path)) {
    case SpecialItem::Trash:
        // The trash folder is listed at each call, so the icon follows its state; only the
        // rendered pictures are cached.
        return withOptions(stockIcon(trashHasItems() ? StockIcon::TrashFull : StockIcon::Trash, size), options);
    case SpecialItem::Computer: {
        const QImage img = firstThemed({QStringLiteral("computer"), QStringLiteral("user-desktop")}, size);
        return withOptions(img.isNull() ? drawnComputer(size) : img, options);
    }
    case SpecialItem::Home: {
        const QImage img = firstThemed({QStringLiteral("user-home"), QStringLiteral("folder")}, size);
        return withOptions(img.isNull() ? drawnFolder(size, false) : img, options);
    }
    case SpecialItem::None: break;
    }

    const QFileInfo fi(path);
    // exists() follows links, so a link whose target is gone gives a null image.
    if (!fi.exists())
        return QImage();
    if (fi.isDir()) {
        const QImage img = firstThemed(folderIconNames(fi.absoluteFilePath(), options & IconOpenFolder), size);
        return withOptions(img.isNull() ? drawnFolder(size, options & IconOpenFolder) : img, options);
    }
    // Launchers come before the MIME lookup, which would give them all the same icon. The entry
    // file is read at each call, so a changed Icon line shows at once.
    if (fi.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
        const QString icon = DesktopEntry::fromFile(fi.absoluteFilePath()).icon();
        QImage img;
        // An absolute icon path is checked before the cache is asked. A missing file thus leaves
        // no null entry behind, and its icon appears as soon as the file does.
        if (QDir::isAbsolutePath(icon))
            img = QFileInfo(icon).isFile() ? iconCache().themed(icon, size) : QImage();
        else if (!icon.isEmpty())
            img = iconCache().themed(icon, size);
        // Covers a launcher without an Icon line, a name that no theme has and an icon file that
        // cannot be read.
        if (img.isNull())
            img = stockIcon(StockIcon::Application, size);
        return withOptions(img, options);
    }
    const QImage img = mimeIcon(fi, size);
    return withOptions(img.isNull() ? drawnDocument(size) : img, options);
}

QImage fileThumbnail(const QString &path, int size)
{
    if (size <= 0 || path.isEmpty())
        return QImage();
    const QFileInfo fi(path);
    // Folders and special items end here; they have icons but no thumbnail.
    if (!fi.isFile())
        return QImage();
    QImage img = cachedThumbnail(fi, size);
    if (img.isNull()) {
        QImageReader reader(fi.absoluteFilePath());
        // A file whose type or header no image plugin accepts is turned away before any decoding.
        if (!reader.canRead())
            return QImage();
        img = readBoundedImage(reader, QSize(size, size));
        if (img.isNull())
            return QImage();
    }
    // Pictures are only ever made smaller. At size 256, a 1000 x 500 picture becomes 256 x 128,
    // while a 40 x 30 one stays as it is. Cached thumbnails need this too, since they may come
    // from a larger folder.
    if (img.width() > size || img.height() > size)
        img = img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img.convertToFormat(QImage::Format_ARGB32);
}

QString iconThemeName()
{
    return iconinternal::themeName();
}

QStringList iconThemeSearchPaths()
{
    return iconinternal::searchPaths();
}

void preloadIconTheme()
{
    iconinternal::preloadThemes();
}

void clearIconCache()
{
    // The themes are reset first. The other way round, a lookup on another thread between the two
    // calls could fill the emptied cache with pictures of the old theme.
    iconinternal::resetThemes();
    iconCache().clear();
}

} // namespace platform
