#pragma once

// The layered painter behind QSkinManager::paintCardSkin and the pieces it is
// made of. paintSkinLayers draws, into a rectangle R:
//   rounded base gradient; then, clipped to the rounded shape: tile (or a
//   built-in pattern), glows, header band, body band, edge decoration, art
//   and corner decoration, top sheen; then the 1 px outline.
//
// Drawings are SVG (or image) resources. Tile, sheen and art names are
// joined to the options' resource folder; edge drawings always come from
// ":/skins/res/skins/". A drawing that does not load leaves its layer empty
// (the tiles of ids 7 and 13 fall back to a built-in pattern).
//
// Caches (GUI thread only, no locks): one QSvgRenderer per drawing path for
// the life of the process, and the rendered tiles in QPixmapCache, one per
// path, tile size and device pixel ratio.
//
// The layout functions (skinArtLayout, skinEdgeLayout) compute where a layer
// goes without painting, so that callers and tests can reason about it.

#include "cards/skins/SkinPreset.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;
class QSvgRenderer;

extern const char kSkinResourceDir[]; // ":/skins/res/skins/"

struct SkinPaintOptions
{
    int headerHeight = 36; // the title area's height in pixels
    QString resourceDir;   // where tile, sheen and art names are looked up
    bool drawHeaderBand = true;
    bool drawTopSheen = true;
    bool drawTile = true;
    bool drawGlows = true;
    bool drawArt = true; // art and corner decoration
    bool drawBorder = true;
};

// Paints the layers of `preset` into rect; nothing for a null painter or an
// invalid rectangle (left > right or top > bottom). The painter's state is
// restored afterwards.
void paintSkinLayers(QPainter *painter, const QRect &rect, const SkinPreset &preset,
                     const SkinPaintOptions &options);

// The header band height for a card rect `rectHeight` high and a header
// limit: 36, or the limit when it is above 0, at most max(rectHeight, 1),
// at least 1.
int cardSkinHeaderHeight(int rectHeight, int header);

// Linear gradient of `gradient` over `bounds` with its stops (positions
// clamped to 0..1).
QLinearGradient skinLinearGradient(const SkinGradient &gradient, const QRectF &bounds);
void applyGradientStops(QGradient &gradient, const SkinStop *stops, int count);

// Fills the part of `band` that lies inside the card shape (the rounded
// rectangle of card, inset by half a pixel) with `brush`.
void fillClippedBand(QPainter *painter, const QRectF &card, double radius, const QRectF &band,
                     const QBrush &brush);

// An empty path for a null or empty name; the name alone for an empty
// folder; folder + name when the folder ends with "/" or "\"; else
// folder + "/" + name.
QString skinResourcePath(const char *name, const QString &folder);
// ":/skins/res/skins/" + name (empty for no name).
QString skinArtPath(const char *name);

// The pixmap cache key of a tile: "desktop-skin-tile:<path>:<w>x<h>:<dpr>",
// the ratio in its shortest general form (1, 1.25, 1.5).
QString skinTileCacheKey(const QString &path, int width, int height, qreal dpr);
// The preset's tile at the device pixel ratio: an SVG tile of tileWidth x
// tileHeight (times dpr, rounded, at least 1 pixel) through the pixmap
// cache; an image tile scaled to the tile size; null when there is none or
// it does not load.
QPixmap loadSkinTile(const QString &resourceDir, qreal dpr, const SkinPreset &preset);

// The cached renderer of a drawing; an invalid cached one is asked to load
// the path again.
QSvgRenderer *skinSvgRenderer(const QString &path);
// Renders the SVG into rect, optionally mirrored, clipped to rect. Nothing
// for a null painter, an empty path, a rect narrower or lower than 1 or an
// invalid drawing.
void renderSkinSvg(QPainter *painter, const QString &path, const QRectF &rect, bool mirrorX, bool mirrorY);
// Fills rect from its left with copies tileWidth x tileHeight of the SVG;
// the last copy is cut, not squeezed.
void renderSkinSvgStrip(QPainter *painter, const QString &path, const QRectF &rect, double tileWidth,
                        double tileHeight, bool mirrorY);

// Where the art goes on a card R with the header height.
struct SkinArtLayout
{
    QString path;           // the drawing chosen (compact or full); empty: no art
    bool svg = true;        // else an image file
    QRectF rect;            // where it is drawn
    double repeatWidth = 0; // > 0: a strip of copies this wide
    double repeatHeight = 0;
};
SkinArtLayout skinArtLayout(const QRectF &card, const SkinPreset &preset, int headerHeight,
                            const QString &resourceDir);

// The pieces of the edge decoration on a card R.
struct SkinEdgePiece
{
    QString path;
    QRectF rect;
    bool mirrorX = false;
    bool mirrorY = false;
    double stripWidth = 0; // > 0: a strip of copies this wide and rect-high
};
QVector<SkinEdgePiece> skinEdgeLayout(const QRectF &card, const SkinPreset &preset);

// A rounded panel: the brush fills, a 1 px border of `border` strokes when
// its alpha is above 0. The painter's pen and brush stay changed.
void drawRoundedPanel(QPainter *painter, const QRectF &rect, double radius, const QBrush &fill,
                      const QColor &border);
