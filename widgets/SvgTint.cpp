/*
 * Turns an icon's text or path into tinted text, a pixmap or a sheet of stacked copies.
 * loadSvgSource() supplies the raw text and tintSvg() recolours it. From there tintedSvgPixmap()
 * rasterises one copy, while buildSvgStateSheet() wraps several in scaled groups and joins them
 * into one document. Each of these steps looks in its own cache first and stores only what it
 * could produce, so a miss at one level can still be served from the level below. The caches are
 * function-local statics shared by the whole program.
 */
#include "SvgTint.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSheetCellSize = 16;

const QRegularExpression &currentColorPattern()
{
    static const QRegularExpression re(QStringLiteral("currentColor"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The cache owns the heap copy and may delete it on any later insert, so callers return a hit by
// value and do not keep the pointer.
template<typename T>
void insertWithCost(QCache<QString, T> &cache, const QString &key, const T &value, qint64 bytes)
{
    // QCache drops an object costlier than its capacity itself; the caller
    // keeps its own copy either way.
    cache.insert(key, new T(value), svgCacheCost(key.size(), bytes));
}

// The alpha byte comes first, so opaque white is ffffffff and white at alpha 51 is 33ffffff; tints
// that differ just in alpha get separate entries.
QString hexRgba(const QColor &color)
{
    return QString::number(color.rgba(), 16);
}

} // namespace

// Rounds up to whole kilobytes, counting two bytes per key character: a 40-character key with 2048
// bytes gives (2048 + 80 + 1023) / 1024 = 3. The minimum of 1 keeps small entries from being free,
// which would let them pile up without limit.
int svgCacheCost(int keyLength, qint64 valueBytes)
{
    const qint64 cost = (valueBytes + 2 * qint64(keyLength) + 1023) / 1024;
    return int(std::max<qint64>(1, cost));
}

// Each row is padded to whole 32-bit words: 16 x 16 at depth 32 is 16 words or 64 bytes a row,
// 1024 bytes in all. The 64-bit arithmetic keeps large pixmaps from overflowing.
qint64 pixmapByteCost(const QPixmap &pixmap)
{
    return qint64(pixmap.height()) * ((qint64(pixmap.width()) * pixmap.depth() + 31) / 32) * 4;
}

QCache<QString, QString> &svgSourceCache()
{
    static QCache<QString, QString> cache(1024);
    return cache;
}

QCache<QString, QString> &tintedSvgCache()
{
    static QCache<QString, QString> cache(2048);
    return cache;
}

QCache<QString, QPixmap> &svgPixmapCache()
{
    static QCache<QString, QPixmap> cache(8192);
    return cache;
}

QCache<QString, SvgStateSheet> &svgStateSheetCache()
{
    static QCache<QString, SvgStateSheet> cache(2048);
    return cache;
}

// All four go together, since tinted texts, pixmaps and sheets are derived from the sources;
// clearing the sources alone would still serve pictures of a replaced icon.
void clearSvgCaches()
{
    svgSourceCache().clear();
    tintedSvgCache().clear();
    svgPixmapCache().clear();
    svgStateSheetCache().clear();
}

QString svgColorKey(const QString &textOrPath, const QColor &color)
{
    return textOrPath + QLatin1Char('\n') + hexRgba(color);
}

QString svgPixmapKey(const QString &textOrPath, const QColor &color, const QSize &size, double ratio)
{
    return svgColorKey(textOrPath, color) + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x')
           + QString::number(size.height()) + QLatin1Char('@') + QString::number(ratio, 'g', 4);
}

// Keeps the order of the colours, because it decides which row gets which colour; the same colours
// in another order are a different sheet.
QString joinColorKeys(const QList<QColor> &colors)
{
    QStringList parts;
    parts.reserve(colors.size());
    for (const QColor &c : colors)
        parts << hexRgba(c);
    return parts.join(QLatin1Char(','));
}

QString svgStateSheetKey(const QString &textOrPath, const QList<QColor> &colors, int cellSize)
{
    return textOrPath + QLatin1Char('|') + joinColorKeys(colors) + QLatin1Char('|') + QString::number(cellSize)
           + QStringLiteral("|flat-v3");
}

// Inline text is cached under itself, a file under its path. A file that changes on disk is
// therefore not read again until its entry is evicted or clearSvgCaches() runs.
QString loadSvgSource(const QString &textOrPath)
{
    if (textOrPath.isEmpty())
        return QString();
    if (const QString *hit = svgSourceCache().object(textOrPath))
        return *hit;

    QString text;
    if (textOrPath.trimmed().startsWith(QLatin1Char('<'))) {
        text = textOrPath;
    } else {
        QFile file(textOrPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return QString();
        text = QString::fromUtf8(file.readAll());
    }
    insertWithCost(svgSourceCache(), textOrPath, text, 2 * qint64(text.size()));
    return text;
}

QString svgColorName(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("currentColor");
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

QString tintSvg(const QString &textOrPath, const QColor &color)
{
    // An invalid colour means no tint: the source comes back with its currentColor paint in place.
    if (textOrPath.isEmpty() || !color.isValid())
        return loadSvgSource(textOrPath);

    const QString key = svgColorKey(textOrPath, color);
    if (const QString *hit = tintedSvgCache().object(key))
        return *hit;

    // This is a separate QString value, so the replacement below leaves the cached source
    // untouched for other colours. An empty source is returned without being stored, and the next
    // call tries again.
    QString tinted = loadSvgSource(textOrPath);
    if (tinted.isEmpty())
        return tinted;
    tinted.replace(currentColorPattern(), svgColorName(color));
    insertWithCost(tintedSvgCache(), key, tinted, 2 * qint64(tinted.size()));
    return tinted;
}

// Prefers the viewBox, whose third and fourth numbers are the size: "0 0 24 20" gives 24 x 20.
// Failing that, both width and height must be present; units after the number are ignored, so
// "24px" gives 24. Sides are rounded and at least 1, which keeps later divisions valid.
QSize parseSvgSize(const QString &source)
{
    static const QRegularExpression viewBox(
        QStringLiteral("viewBox\\s*=\\s*[\"']\\s*[-\\d.]+\\s+[-\\d.]+\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression widthAttr(QStringLiteral("<svg[^>]*\\swidth\\s*=\\s*[\"']([\\d.]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression heightAttr(QStringLiteral("<svg[^>]*\\sheight\\s*=\\s*[\"']([\\d.]+)"),
                                               QRegularExpression::CaseInsensitiveOption);

    auto side = [](const QString &number) { return std::max(1, int(std::lround(number.toDouble()))); };

    const QRegularExpressionMatch box = viewBox.match(source);
    if (box.hasMatch())
        return QSize(side(box.captured(1)), side(box.captured(2)));

    const QRegularExpressionMatch w = widthAttr.match(source);
    const QRegularExpressionMatch h = heightAttr.match(source);
    if (w.hasMatch() && h.hasMatch())
        return QSize(side(w.captured(1)), side(h.captured(1)));
    return QSize(24, 24);
}

// Gives svgStateRow() the attributes to repeat on a group, since dropping the root element would
// lose paint that its children inherit. A root with width="24" and fill="none" yields just
// fill="none".
QString svgRootAttributes(const QString &source)
{
    static const QRegularExpression root(QStringLiteral("<svg\\b([^>]*)>"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Attributes that describe the document rather than its paint; a row of
    // a sheet keeps only the paint (fill, stroke and the like).
    static const QRegularExpression documentAttrs(
        QStringLiteral(
            "\\s(?:xmlns(?::\\w+)?|viewBox|width|height|version|id|xml:space)\\s*=\\s*[\"'][^\"']*[\"']"),
        QRegularExpression::CaseInsensitiveOption);

    const QRegularExpressionMatch m = root.match(source);
    if (!m.hasMatch())
        return QString();
    QString attrs = m.captured(1);
    attrs.remove(documentAttrs);
    return attrs.trimmed();
}

// Takes the text between the first opening tag and the last closing one, so nested svg elements
// stay whole and an XML prolog is dropped. Text without such a pair is returned trimmed but
// otherwise unchanged.
QString svgInnerContent(const QString &source)
{
    static const QRegularExpression open(QStringLiteral("<svg\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = open.match(source);
    const int close = source.lastIndexOf(QLatin1String("</svg>"), -1, Qt::CaseInsensitive);
    if (m.hasMatch() && close >= 0 && m.capturedEnd() <= close)
        return source.mid(m.capturedEnd(), close - m.capturedEnd()).trimmed();
    return source.trimmed();
}

// Places one copy in its row. The scale acts on the icon before the move, so the offset is in
// sheet units: row 2 with cell 16 and a nominal width of 24 gives translate(0,32) scale(0.666667).
// Width alone sets the scale, which keeps the proportions.
QString svgStateRow(int row, int cellSize, const QSize &nominal, const QString &tinted)
{
    const QString inner = svgInnerContent(tinted);
    if (inner.isEmpty())
        return QString();
    const QString attrs = svgRootAttributes(tinted);
    const double scale = double(cellSize) / std::max(1, nominal.width());
    QString out = QStringLiteral("<g transform=\"translate(0,%1) scale(%2)\">")
                      .arg(double(row) * cellSize, 0, 'f', 6)
                      .arg(scale, 0, 'f', 6);
    // The icon's text is appended rather than passed through arg(), which would take a percent
    // sign followed by a digit in it for a placeholder.
    if (!attrs.isEmpty())
        out += QStringLiteral("<g ") + attrs + QLatin1Char('>') + inner + QStringLiteral("</g>");
    else
        out += inner;
    out += QStringLiteral("</g>");
    return out;
}

QString composeSvgStateSheet(const QStringList &tinted, int cellSize, const QSize &nominal)
{
    if (tinted.isEmpty() || cellSize < 1)
        return QString();
    QString sheet;
    sheet.reserve(768 * tinted.size());
    const QString w = QString::number(cellSize);
    // Five colours with a cell of 16 make a document 16 wide and 80 high.
    const QString h = QString::number(cellSize * tinted.size());
    sheet += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
             + QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ") + w + QLatin1Char(' ')
             + h + QStringLiteral("\" width=\"") + w + QStringLiteral("\" height=\"") + h + QStringLiteral("\">");
    for (int i = 0; i < tinted.size(); ++i) {
        const QString row = svgStateRow(i, cellSize, nominal, tinted.at(i));
        // One row without content voids the whole sheet, rather than leaving a button state
        // without its icon.
        if (row.isEmpty())
            return QString();
        sheet += row;
    }
    sheet += QStringLiteral("</svg>");
    return sheet;
}

SvgStateSheet buildSvgStateSheet(const QString &textOrPath, const QList<QColor> &colors)
{
    if (textOrPath.isEmpty() || colors.isEmpty())
        return {};

    const QString key = svgStateSheetKey(textOrPath, colors, kSheetCellSize);
    if (const SvgStateSheet *hit = svgStateSheetCache().object(key))
        return *hit;

    const QString source = loadSvgSource(textOrPath);
    if (source.isEmpty())
        return {};
    // Measured once on the untinted source, as a tint changes colours and not the size; all rows
    // then share one scale.
    const QSize nominal = parseSvgSize(source);

    QStringList tinted;
    tinted.reserve(colors.size());
    for (const QColor &c : colors)
        tinted << tintSvg(textOrPath, c);

    SvgStateSheet sheet;
    sheet.svg = composeSvgStateSheet(tinted, kSheetCellSize, nominal);
    sheet.cellSize = kSheetCellSize;
    sheet.rows = colors.size();
    if (sheet.svg.isEmpty())
        return sheet;

    // A trial parse, so that a sheet Qt cannot read is neither cached nor handed to a button.
    QSvgRenderer renderer(sheet.svg.toUtf8());
    if (!renderer.isValid())
        return {};
    insertWithCost(svgStateSheetCache(), key, sheet, 2 * qint64(sheet.svg.size()));
    return sheet;
}

QPixmap renderSvgPixmap(const QByteArray &data, double ratio, const QSize &size)
{
    if (data.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return QPixmap();
    QSvgRenderer renderer(data);
    if (!renderer.isValid())
        return QPixmap();

    // Ratios below 1 count as 1, so the pixmap has at least one device pixel per logical one. A 16
    // x 16 icon at 1.5 gets 24 x 24 pixels.
    const double r = ratio > 1 ? ratio : 1.0;
    const QSize device(std::max(1, int(std::lround(size.width() * r))),
                       std::max(1, int(std::lround(size.height() * r))));
    QPixmap pixmap(device);
    // A new pixmap's contents are undefined, so it is cleared first. The ratio has to be set
    // before the painter opens; the painter then works in logical units and the render rectangle
    // is the unscaled size.
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(r);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    return pixmap;
}

QPixmap tintedSvgPixmap(const QString &textOrPath, const QColor &color, const QSize &size, double ratio)
{
    if (textOrPath.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return QPixmap();
    // Resolved before the key is built, so the key holds the real ratio and a pixmap made for
    // another screen scale is not reused. The negated test also catches NaN.
    if (!(ratio > 0)) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        ratio = screen ? screen->devicePixelRatio() : 1.0;
    }

    const QString key = svgPixmapKey(textOrPath, color, size, ratio);
    if (const QPixmap *hit = svgPixmapCache().object(key))
        return *hit;

    const QPixmap pixmap = renderSvgPixmap(tintSvg(textOrPath, color).toUtf8(), ratio, size);
    // A null pixmap is not stored, so an icon that failed to load is tried again at the next
    // request.
    if (!pixmap.isNull())
        insertWithCost(svgPixmapCache(), key, pixmap, pixmapByteCost(pixmap));
    return pixmap;
}

QPixmap tintedSvgPixmapSquare(const QString &textOrPath, const QColor &color, int side, double ratio)
{
    return tintedSvgPixmap(textOrPath, color, QSize(side, side), ratio);
}
