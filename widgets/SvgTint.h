#pragma once

// Run-time recolouring of single-colour SVG icons and the caches behind it.
//
// Icons are drawn with the paint "currentColor"; tintSvg() replaces it by a
// colour, tintedSvgPixmap() renders the result crisply for a device-pixel
// ratio, and buildSvgStateSheet() stacks several tinted copies into one SVG
// with a 16 px row per button state (row k = colour k), which the image
// buttons load as an n-row image.
//
// Every function takes "text or path": inline SVG text (anything whose
// trimmed form starts with "<") or a file / resource path. Failures (a file
// that does not open, SVG that does not parse) give an empty text, an empty
// sheet or a null pixmap and are never cached. GUI thread only: the caches
// have no lock.
//
// The four caches are LRU caches keyed by text with costs in kilobytes:
// max(1, (bytes + 2 * key length + 1023) / 1024). An entry costlier than its
// cache's capacity is returned but not stored.

#include <QCache>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

struct SvgStateSheet
{
    QString svg;      // a complete SVG document, or empty
    int cellSize = 0; // 16, or 0 when the request failed
    int rows = 0;     // number of colours, or 0 when the request failed
};

QString loadSvgSource(const QString &textOrPath);
// #RRGGBB for opaque colours, #AARRGGBB otherwise, "currentColor" when invalid.
QString svgColorName(const QColor &color);
QString tintSvg(const QString &textOrPath, const QColor &color);
SvgStateSheet buildSvgStateSheet(const QString &textOrPath, const QList<QColor> &colors);
// A pixmap of size * ratio device pixels whose own ratio is set, so that it
// paints at the logical size; ratio <= 0 means the primary screen's.
QPixmap tintedSvgPixmap(const QString &textOrPath, const QColor &color, const QSize &size, double ratio = 0);
QPixmap tintedSvgPixmapSquare(const QString &textOrPath, const QColor &color, int side, double ratio = 0);

// Building blocks, public for the callers that compose their own sheets.
QPixmap renderSvgPixmap(const QByteArray &data, double ratio, const QSize &size);
QSize parseSvgSize(const QString &source); // the nominal size; 24 x 24 when unknown
QString svgRootAttributes(const QString &source);
QString svgInnerContent(const QString &source);
QString svgStateRow(int row, int cellSize, const QSize &nominal, const QString &tinted);
QString composeSvgStateSheet(const QStringList &tinted, int cellSize, const QSize &nominal);

// Cache keys and costs.
QString svgColorKey(const QString &textOrPath, const QColor &color);
QString svgPixmapKey(const QString &textOrPath, const QColor &color, const QSize &size, double ratio);
QString joinColorKeys(const QList<QColor> &colors);
QString svgStateSheetKey(const QString &textOrPath, const QList<QColor> &colors, int cellSize);
qint64 pixmapByteCost(const QPixmap &pixmap);
int svgCacheCost(int keyLength, qint64 valueBytes);

// The caches themselves (created on first use, capacities 1024, 2048, 8192
// and 2048 KB).
QCache<QString, QString> &svgSourceCache();
QCache<QString, QString> &tintedSvgCache();
QCache<QString, QPixmap> &svgPixmapCache();
QCache<QString, SvgStateSheet> &svgStateSheetCache();
void clearSvgCaches();
