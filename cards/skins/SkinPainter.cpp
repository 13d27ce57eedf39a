/*
 * Paints a card background as a stack of layers described by a SkinPreset. paintSkinLayers sets
 * the order: base fill, then tile, glows, header and body bands, edge decoration, art and sheen
 * inside a rounded clip, and the border last without that clip. Placement is computed apart from
 * drawing: skinArtLayout and skinEdgeLayout return rectangles and paths, which the draw helpers
 * hand to the SVG functions. SVG renderers are shared through a static table and rendered tiles
 * through QPixmapCache, so repeated paints avoid parsing the same files again. The renderer table
 * has no lock and belongs to the GUI thread.
 */
#include "SkinPainter.h"

#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

// The trailing slash lets skinResourcePath append a file name directly.
const char kSkinResourceDir[] = ":/skins/res/skins/";

namespace {

// Rounded to the nearest integer, halves upward.
int nearest(double v)
{
    // 2.5 gives 3 and -2.5 gives -2; a plain cast would cut towards zero.
    return int(std::floor(v + 0.5));
}

QPainterPath cardShape(const QRectF &r, double radius)
{
    // The half-pixel inset puts a 1 px border stroke on pixel centres. Fill, clip, bands and
    // border use this same shape, so their edges coincide.
    QPainterPath shape;
    shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius, Qt::AbsoluteSize);
    return shape;
}

// Mirrors what the painter draws next about the centre of rect.
void mirrorAbout(QPainter *p, const QRectF &rect, bool mirrorX, bool mirrorY)
{
    // The painter applies the last transform first: a point moves to the origin, is flipped and
    // moves back, so rect maps onto itself. The transform stays on the painter, so callers wrap
    // this in save and restore.
    const QPointF c = rect.center();
    p->translate(c);
    p->scale(mirrorX ? -1 : 1, mirrorY ? -1 : 1);
    p->translate(-c);
}

bool isSvgPath(const QString &path)
{
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

// The patterns that stand in for a tile that does not load.
void drawFallbackPattern(QPainter *p, const QRectF &r, const SkinPreset &preset)
{
    // A step of zero would keep the loops below from advancing, so a missing tile size is
    // replaced.
    const int step = preset.tileWidth > 0 ? preset.tileWidth : 20;
    const int rowStep = preset.tileHeight > 0 ? preset.tileHeight : 24;
    if (preset.id == 13) {
        const QColor rain(205, 228, 255, 31);
        for (int x = int(r.x()); x < int(r.x() + r.width()); x += step)
            p->fillRect(QRect(x, int(r.y()), 1, int(r.height())), rain);
    } else if (preset.id == 7) {
        const QColor moss(160, 200, 140, 70);
        for (int y = int(r.y()); y < int(r.y() + r.height()); y += rowStep) {
            for (int x = int(r.x()); x < int(r.x() + r.width()); x += step) {
                // Each cell holds a 2 px and a 1 px dot. Dots of the last cells can pass the right
                // or bottom edge of r; the card clip set by paintSkinLayers cuts them.
                p->fillRect(QRect(x + 5, y + 9, 2, 2), moss);
                p->fillRect(QRect(x + 15, y + 14, 1, 1), moss);
            }
        }
    }
}

void drawTile(QPainter *p, const QRectF &r, const SkinPreset &preset, const QString &resourceDir)
{
    if (!preset.tileSvg)
        return;
    // The tile is rendered for the pixel density of the device being painted, so it stays sharp on
    // scaled screens.
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    const QPixmap tile = loadSkinTile(resourceDir, dpr, preset);
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Multiplied into the current opacity, so a fade set by the caller still applies.
    p->setOpacity(p->opacity() * preset.tileOpacity);
    if (!tile.isNull())
        p->fillRect(r, QBrush(tile));
    else
        drawFallbackPattern(p, r, preset);
    p->restore();
}

void drawSkinGlows(QPainter *p, const QRectF &r, const SkinPreset &preset)
{
    for (int i = 0; i < preset.glowCount; ++i) {
        const SkinGlow &glow = preset.glows[i];
        // A gradient without stops would be filled with Qt's default black to white, so such glows
        // are skipped.
        if (glow.kind == GlowOff || !glow.stops || glow.stopCount <= 0)
            continue;
        if (glow.kind == GlowVertical) {
            QLinearGradient g(r.topLeft(), QPointF(r.x(), r.y() + r.height()));
            applyGradientStops(g, glow.stops, glow.stopCount);
            p->fillRect(r, g);
        } else {
            // Centre and radius are fractions: on a 300 x 200 card at the origin, centerX 0.5 and
            // radius 0.6 give x = 150 and a radius of 180, taken from the longer side. Past the
            // radius the last stop's colour continues.
            const QPointF centre(r.x() + glow.centerX * r.width(), r.y() + glow.centerY * r.height());
            QRadialGradient g(centre, glow.radius * std::max(r.width(), r.height()), centre);
            applyGradientStops(g, glow.stops, glow.stopCount);
            p->fillRect(r, g);
        }
    }
}

// Gold-filled cracks across two corners of the card.
void drawKintsugiCracks(QPainter *p, const QRectF &r)
{
    // The cracks grow with the card up to a limit: 300 x 200 gives 108 and 114, and the caps take
    // over from a width of about 394 and a height of about 295. P measures from the top left
    // corner, Q inwards from the bottom right.
    const double sx = std::min(0.36 * r.width(), 142.0);
    const double sy = std::min(0.57 * r.height(), 168.0);
    auto P = [&](double a, double b) { return QPointF(r.x() + a * sx, r.y() + b * sy); };
    auto Q = [&](double a, double b) { return QPointF(r.x() + r.width() - a * sx, r.y() + r.height() - b * sy); };

    QPainterPath crack;
    crack.moveTo(P(0, 0.27));
    for (const QPointF &pt : {P(0.2, 0.34), P(0.37, 0.31), P(0.52, 0.47), P(0.73, 0.52), P(0.89, 0.8)})
        crack.lineTo(pt);
    crack.moveTo(Q(0, 0.72));
    for (const QPointF &pt : {Q(0.19, 0.66), Q(0.32, 0.43), Q(0.49, 0.44), Q(0.69, 0.17), Q(0.74, 0)})
        crack.lineTo(pt);

    QPainterPath branch;
    // Each branch starts on a vertex of the main crack, P(0.52, 0.47) here and Q(0.32, 0.43)
    // below. Moving such a vertex means moving the branch start too.
    branch.moveTo(P(0.52, 0.47));
    for (const QPointF &pt : {P(0.42, 0.63), P(0.24, 0.69), P(0.12, 0.92)})
        branch.lineTo(pt);
    branch.moveTo(Q(0.32, 0.43));
    for (const QPointF &pt : {Q(0.25, 0.28), Q(0.1, 0.12)})
        branch.lineTo(pt);

    QLinearGradient gold(r.topLeft(), QPointF(r.x() + r.width(), r.y() + r.height()));
    gold.setColorAt(0, QColor(217, 154, 70, 180));
    gold.setColorAt(0.27, QColor(255, 218, 144, 154));
    gold.setColorAt(0.73, QColor(184, 115, 47, 118));
    gold.setColorAt(1, QColor(251, 208, 126, 185));

    p->save();
    p->setBrush(Qt::NoBrush);
    // The dark stroke goes first and is wider, leaving a rim of about 0.5 px on both sides of the
    // 1.15 px gold line. The thinner branches get no rim.
    p->setPen(QPen(QColor(68, 38, 18, 115), 2.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawPath(crack);
    p->setPen(QPen(QBrush(gold), 1.15, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawPath(crack);
    p->setPen(QPen(QBrush(gold), 0.65, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawPath(branch);
    p->restore();
}

void drawArt(QPainter *p, const QRectF &r, const SkinPreset &preset, int headerHeight, const QString &resourceDir)
{
    const SkinArtLayout art = skinArtLayout(r, preset, headerHeight, resourceDir);
    if (art.path.isEmpty())
        return;
    // Repetition is tested before the file type, and the strip goes through the SVG renderer, so
    // repeated art has to be an SVG.
    if (art.repeatWidth > 0) {
        renderSkinSvgStrip(p, art.path, art.rect, art.repeatWidth, art.repeatHeight, false);
    } else if (art.svg) {
        renderSkinSvg(p, art.path, art.rect, false, false);
    } else {
        const QImage image(art.path);
        if (!image.isNull() && art.rect.width() > 0 && art.rect.height() > 0) {
            p->save();
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawImage(art.rect, image);
            p->restore();
        }
    }
}

void drawCornerBrackets(QPainter *p, const QRectF &r, const SkinPreset &preset)
{
    p->save();
    // Square caps reach half a pen width past the shared corner point, so the two strokes of a
    // bracket meet without a notch.
    p->setPen(QPen(preset.bracketColor.toColor(), preset.bracketWidth, Qt::SolidLine, Qt::SquareCap));
    const double left = r.x() + 0.5;
    const double top = r.y() + 0.5;
    const double right = r.x() + r.width() - 0.5;
    const double bottom = r.y() + r.height() - 0.5;
    const double l = preset.bracketLength;
    p->drawLine(QPointF(left, top), QPointF(left + l, top));
    p->drawLine(QPointF(left, top), QPointF(left, top + l));
    p->drawLine(QPointF(right, top), QPointF(right - l, top));
    p->drawLine(QPointF(right, top), QPointF(right, top + l));
    p->drawLine(QPointF(left, bottom), QPointF(left + l, bottom));
    p->drawLine(QPointF(left, bottom), QPointF(left, bottom - l));
    p->drawLine(QPointF(right, bottom), QPointF(right - l, bottom));
    p->drawLine(QPointF(right, bottom), QPointF(right, bottom - l));
    p->restore();
}

void drawCornerGlows(QPainter *p, const QRectF &r, const SkinPreset &preset)
{
    // Top left, top right, bottom left, bottom right: the radii and colours of the preset are read
    // by the same index.
    const QPointF corners[4] = {r.topLeft(), QPointF(r.x() + r.width(), r.y()), QPointF(r.x(), r.y() + r.height()),
                                QPointF(r.x() + r.width(), r.y() + r.height())};
    for (int i = 0; i < 4; ++i) {
        QRadialGradient g(corners[i], preset.cornerGlowRadii[size_t(i)], corners[i]);
        QColor c = preset.cornerGlowColors[size_t(i)].toColor();
        g.setColorAt(0, c);
        // The glow fades to its own colour at alpha 0. Beyond the radius it stays transparent, so
        // filling the whole card tints only the area around the corner.
        c.setAlpha(0);
        g.setColorAt(1, c);
        p->fillRect(r, g);
    }
}

void drawTopSheen(QPainter *p, const QRectF &r, const SkinPreset &preset, const QString &resourceDir)
{
    const QRectF s(r.x() + 1, r.y() + 1, r.width() - 2, preset.sheenHeight);
    // The picture has priority; if it does not load, control falls through to the gradient below.
    if (preset.sheenPixmap) {
        QImage image(skinResourcePath(preset.sheenPixmap, resourceDir));
        if (!image.isNull()) {
            if (!preset.sheenTiled || image.width() == 0) {
                p->drawImage(s.toRect(), image);
                return;
            }
            const int tw = image.width();
            const int th = std::max(1, nearest(preset.sheenHeight));
            // Only the height is fitted to the sheen; the width stays, so the pattern repeats at
            // its own pitch.
            if (image.height() != th)
                image = image.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            const int end = int(s.x() + s.width());
            for (int x = int(s.x()); x < end; x += tw) {
                // The last copy is cropped in source and target alike, not squeezed: a 250 px
                // strip with a 100 px image gets 100, 100 and 50.
                const int v = std::min(tw, end - x);
                p->drawImage(QRect(x, int(s.y()), v, th), image, QRect(0, 0, v, th));
            }
            return;
        }
    }
    if (preset.sheenStops && preset.sheenStopCount > 0) {
        QLinearGradient g(s.topLeft(), QPointF(s.x() + s.width(), s.y()));
        applyGradientStops(g, preset.sheenStops, preset.sheenStopCount);
        p->fillRect(s, g);
    }
}

void drawEdgeDecoration(QPainter *p, const QRectF &r, const SkinPreset &preset)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    for (const SkinEdgePiece &piece : skinEdgeLayout(r, preset)) {
        // A positive stripWidth marks a piece to be repeated along its rect. Strips can only be
        // flipped vertically; mirrorX counts for single pieces.
        if (piece.stripWidth > 0)
            renderSkinSvgStrip(p, piece.path, piece.rect, piece.stripWidth, piece.rect.height(), piece.mirrorY);
        else
            renderSkinSvg(p, piece.path, piece.rect, piece.mirrorX, piece.mirrorY);
    }
    p->restore();
}

} // namespace

int cardSkinHeaderHeight(int rectHeight, int header)
{
    const int wanted = header > 0 ? header : 36;
    // With header 0, a height of 200 gives 36, a height of 20 gives 20 and a height of 0 gives 1.
    return std::max(1, std::min(wanted, std::max(rectHeight, 1)));
}

void applyGradientStops(QGradient &gradient, const SkinStop *stops, int count)
{
    // Leaves the gradient with the stops it had. On a new one these are Qt's default black to
    // white, so callers test for stops first.
    if (!stops || count <= 0)
        return;
    QGradientStops out;
    out.reserve(count);
    // Qt rejects stop positions outside 0 to 1; clamping keeps such a stop at the nearest end.
    for (int i = 0; i < count; ++i)
        out << QGradientStop(std::clamp(double(stops[i].position), 0.0, 1.0), stops[i].color.toColor());
    gradient.setStops(out);
}

QLinearGradient skinLinearGradient(const SkinGradient &gradient, const QRectF &b)
{
    QLinearGradient g;
    if (gradient.kind == GradientVertical) {
        g = QLinearGradient(b.topLeft(), QPointF(b.x(), b.y() + b.height()));
    } else if (gradient.kind == GradientHorizontal) {
        g = QLinearGradient(b.topLeft(), QPointF(b.x() + b.width(), b.y()));
    } else {
        // The angle runs clockwise in degrees from straight up: 0 gives the direction (0, -1) and
        // 90 gives (1, 0).
        const double t = double(gradient.angle) * 0.017453292519943295;
        const QPointF d(std::sin(t), -std::cos(t));
        const QPointF c(b.x() + b.width() / 2, b.y() + b.height() / 2);
        // Half the box's extent along that direction, so the end colours fall on the outermost
        // corners. A 300 x 200 box gives 150 at 90 degrees and about 177 at 45.
        const double half = (std::abs(b.width() * std::sin(t)) + std::abs(b.height() * std::cos(t))) / 2;
        g = QLinearGradient(c - d * half, c + d * half);
    }
    applyGradientStops(g, gradient.stops, gradient.stopCount);
    return g;
}

void fillClippedBand(QPainter *painter, const QRectF &card, double radius, const QRectF &band, const QBrush &brush)
{
    QPainterPath bandPath;
    bandPath.addRect(band);
    // Intersecting the paths gives the band the card's rounded corners by itself, whatever clip
    // the painter has.
    painter->fillPath(bandPath.intersected(cardShape(card, radius)), brush);
}

QString skinResourcePath(const char *name, const QString &folder)
{
    // An empty result means nothing to load; the SVG functions return early on it.
    if (!name || !*name)
        return QString();
    const QString file = QString::fromUtf8(name);
    if (folder.isEmpty())
        return file;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + file;
    return folder + QLatin1Char('/') + file;
}

QString skinArtPath(const char *name)
{
    // Uses the fixed resource folder. Edge decorations get their paths here, so
    // SkinPaintOptions::resourceDir does not affect them, unlike tile, art and sheen.
    return skinResourcePath(name, QString::fromLatin1(kSkinResourceDir));
}

QString skinTileCacheKey(const QString &path, int width, int height, qreal dpr)
{
    // Size and pixel ratio are part of the key, so a window on a screen with another scale does
    // not get a tile of the wrong resolution. The ratio keeps six significant digits.
    return QStringLiteral("desktop-skin-tile:%1:%2x%3:%4")
        .arg(path)
        .arg(width)
        .arg(height)
        .arg(QString::number(dpr, 'g', 6));
}

QPixmap loadSkinTile(const QString &resourceDir, qreal dpr, const SkinPreset &preset)
{
    if (!preset.tileSvg)
        return QPixmap();
    const QString path = skinResourcePath(preset.tileSvg, resourceDir);
    if (isSvgPath(path) && preset.tileWidth > 0 && preset.tileHeight > 0) {
        const QString key = skinTileCacheKey(path, preset.tileWidth, preset.tileHeight, dpr);
        QPixmap cached;
        // The cache may drop entries at any time; a miss just renders the tile again.
        if (QPixmapCache::find(key, &cached))
            return cached;
        QSvgRenderer renderer(path);
        // A failed load is not cached. The null pixmap makes drawTile use its fallback pattern.
        if (!renderer.isValid())
            return QPixmap();
        // A width of 20 at ratio 1.5 gives 30 device pixels.
        QPixmap tile(std::max(1, nearest(preset.tileWidth * dpr)), std::max(1, nearest(preset.tileHeight * dpr)));
        tile.setDevicePixelRatio(dpr);
        // A new pixmap has undefined content, so it must be cleared before the SVG is drawn over
        // it.
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        // Uses the rounded size divided back, not the preset's size, so the drawing fills the
        // pixmap exactly. Width 21 at ratio 1.25 is rounded to 26 pixels, which is 20.8 units
        // here.
        renderer.render(&painter, QRectF(0, 0, tile.width() / dpr, tile.height() / dpr));
        // The painter has to release the pixmap before it is shared with the cache.
        painter.end();
        QPixmapCache::insert(key, tile);
        return tile;
    }
    // Raster tiles come here, and so does an SVG without a tile size. This path ignores dpr and
    // scales to the preset's size only when one is given.
    QPixmap image(path);
    if (image.isNull() || preset.tileWidth < 1 || preset.tileHeight < 1
        || image.size() == QSize(preset.tileWidth, preset.tileHeight))
        return image;
    return image.scaled(preset.tileWidth, preset.tileHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QSvgRenderer *skinSvgRenderer(const QString &path)
{
    // Kept while the application lives, and freed with it.
    static QHash<QString, QPointer<QSvgRenderer>> renderers;
    // The QPointer becomes null when the application object deletes its children, so a stale
    // renderer is never returned. The application owns the result; callers must not delete it.
    QPointer<QSvgRenderer> &renderer = renderers[path];
    if (!renderer)
        renderer = new QSvgRenderer(path, QCoreApplication::instance());
    else if (!renderer->isValid())
        renderer->load(path);
    return renderer.data();
}

void renderSkinSvg(QPainter *painter, const QString &path, const QRectF &rect, bool mirrorX, bool mirrorY)
{
    if (!painter || path.isEmpty() || rect.width() < 1 || rect.height() < 1)
        return;
    QSvgRenderer *renderer = skinSvgRenderer(path);
    if (!renderer->isValid())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The mirror below turns about the centre of this same rect, so the flipped drawing still lies
    // inside the clip.
    painter->setClipRect(rect, Qt::IntersectClip);
    if (mirrorX || mirrorY)
        mirrorAbout(painter, rect, mirrorX, mirrorY);
    renderer->render(painter, rect);
    painter->restore();
}

void renderSkinSvgStrip(QPainter *painter, const QString &path, const QRectF &rect, double tileWidth,
                        double tileHeight, bool mirrorY)
{
    // A tile width of zero or less would keep the loop below from ending. The strip's height comes
    // from tileHeight, not from rect.
    if (!painter || path.isEmpty() || tileWidth <= 0 || tileHeight <= 0 || rect.width() < 1)
        return;
    QSvgRenderer *renderer = skinSvgRenderer(path);
    if (!renderer->isValid())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const double end = rect.x() + rect.width();
    for (double x = rect.x(); x < end; x += tileWidth) {
        // Each tile is rendered at full size and clipped to what is left: 400 px with 160 px tiles
        // shows 160, 160 and 80. A remainder of half a pixel or less is dropped.
        const double visible = std::min(tileWidth, end - x);
        if (visible <= 0.5)
            break;
        painter->save();
        painter->setClipRect(QRectF(x, rect.y(), visible, tileHeight), Qt::IntersectClip);
        const QRectF tile(x, rect.y(), tileWidth, tileHeight);
        if (mirrorY)
            mirrorAbout(painter, tile, false, true);
        renderer->render(painter, tile);
        painter->restore();
    }
    painter->restore();
}

SkinArtLayout skinArtLayout(const QRectF &r, const SkinPreset &preset, int headerHeight,
                            const QString &resourceDir)
{
    SkinArtLayout out;
    if (!preset.artSvg)
        return out;
    QRectF area = r;
    if (preset.artInBody) {
        // Body art keeps clear of the header height at both top and bottom: 200 px with a 36 px
        // header leaves 128 px from y = 36. The limit of half the height keeps the area from
        // turning negative on small cards.
        const double off = std::min(r.height() * 0.5, double(headerHeight));
        area = QRectF(r.x(), r.y() + off, r.width(), r.height() - 2 * off);
    }
    const double h = std::min(area.height() * preset.artHeightRatio, preset.artMaxHeight);
    // Small areas switch to the simpler drawing, if the preset has one. The choice comes before
    // the size lookup, because the two files may differ in proportions.
    const bool compact = preset.compactArtSvg && (h < 44 || area.width() < 118);
    out.path = skinResourcePath(compact ? preset.compactArtSvg : preset.artSvg, resourceDir);
    out.svg = isSvgPath(out.path);

    QSizeF size(area.width(), h);
    // Body art and right-aligned art keep their proportions: a 200 x 100 drawing in 300 x 64
    // becomes 128 x 64. Other art spans the full width. If the natural size is unknown, the full
    // area stays in use.
    if (preset.artInBody || preset.artAlignRight) {
        const QSizeF natural =
            out.svg ? skinSvgRenderer(out.path)->viewBoxF().size() : QSizeF(QImageReader(out.path).size());
        if (natural.width() > 0 && natural.height() > 0)
            size = natural.scaled(QSizeF(area.width(), h), Qt::KeepAspectRatio);
    }
    const double x = preset.artAlignRight ? area.x() + area.width() - size.width() : area.x();
    // Body art stands on the bottom of its area, other art hangs from the top.
    const double y = preset.artInBody ? area.y() + area.height() - size.height() : area.y();
    out.rect = QRectF(x, y, size.width(), size.height());
    if (preset.artRepeat > 0 && preset.artMaxHeight > 0) {
        // The repeat width shrinks with the height: 160 at a maximum of 40 becomes 80 at a height
        // of 20. It stays at least 1 because drawArt takes 0 as not repeated.
        out.repeatWidth = std::max(1, nearest(preset.artRepeat * h / preset.artMaxHeight));
        out.repeatHeight = nearest(h);
    }
    return out;
}

QVector<SkinEdgePiece> skinEdgeLayout(const QRectF &r, const SkinPreset &p)
{
    QVector<SkinEdgePiece> pieces;
    switch (p.edgeDecoration) {
    case EdgeCornerArt: {
        if (!p.edgeArtSvg)
            break;
        // Fits the art into 40% of the width and 44% of the height, then caps it at its nominal
        // size: 200 x 100 becomes 120 x 60 on a 300 x 200 card and is not enlarged on a bigger
        // one. It sits at the bottom left.
        const QSizeF fit = QSizeF(p.edgeDecoWidth, p.edgeDecoHeight)
                               .scaled(QSizeF(0.4 * r.width(), 0.44 * r.height()), Qt::KeepAspectRatio);
        const double w = std::min(fit.width(), double(p.edgeDecoWidth));
        const double h = std::min(fit.height(), double(p.edgeDecoHeight));
        pieces << SkinEdgePiece{skinArtPath(p.edgeArtSvg), QRectF(r.x(), r.y() + r.height() - h, w, h)};
        break;
    }
    case EdgeFrame: {
        // Corners take at most 18% of the shorter side, 36 px on a 300 x 200 card. Inset and
        // corner height are limited by the resulting width, so all parts shrink together.
        const int c = nearest(0.18 * std::min(r.width(), r.height()));
        const int cw = std::min(p.edgeDecoWidth, c);
        const int inset = std::min(p.edgeStripInset, cw);
        const int ch = std::min(p.edgeDecoHeight, cw);
        const int sh = std::min(p.edgeStripHeight, std::max(nearest(0.09 * r.height()), 1));
        if (p.edgeCornerSvg) {
            const QString corner = skinArtPath(p.edgeCornerSvg);
            const double right = r.x() + r.width() - cw;
            const double bottom = r.y() + r.height() - ch;
            // One drawing, oriented for the top left, serves all four corners by mirroring.
            pieces << SkinEdgePiece{corner, QRectF(r.x(), r.y(), cw, ch), false, false}
                   << SkinEdgePiece{corner, QRectF(right, r.y(), cw, ch), true, false}
                   << SkinEdgePiece{corner, QRectF(r.x(), bottom, cw, ch), false, true}
                   << SkinEdgePiece{corner, QRectF(right, bottom, cw, ch), true, true};
        }
        const double length = r.width() - 2 * inset;
        if (p.edgeStripSvg && length > 1.0) {
            const QString strip = skinArtPath(p.edgeStripSvg);
            // The strips run between the insets, 2 px from the top and bottom edges, in tiles 160
            // wide; the lower one is flipped to face the upper.
            pieces << SkinEdgePiece{strip, QRectF(r.x() + inset, r.y() + 2, length, sh), false, false, 160}
                   << SkinEdgePiece{strip, QRectF(r.x() + inset, r.y() + r.height() - sh - 2, length, sh), false,
                                    true, 160};
        }
        break;
    }
    case EdgeBottomBand: {
        const int bh = std::min(p.edgeBandHeight, std::max(nearest(0.24 * r.height()), 1));
        // The corner width follows the band height: a nominal 60 at a band of 33 gives 45. It is
        // capped at 24% of the card width, so the two corners cannot meet.
        const int cw = std::min(nearest(p.edgeDecoWidth * bh / 44.0), nearest(0.24 * r.width()));
        const int ch = std::min(p.edgeDecoHeight, bh);
        // The band's lower edge; strip and corners are both measured upwards from it.
        const double base = r.y() + r.height() - p.edgeBandOffset;
        if (p.edgeStripSvg)
            pieces << SkinEdgePiece{skinArtPath(p.edgeStripSvg), QRectF(r.x(), base - bh, r.width(), bh), false,
                                    false, double(std::max(1, 4 * bh))};
        if (p.edgeBandCornerSvg) {
            const QString corner = skinArtPath(p.edgeBandCornerSvg);
            pieces << SkinEdgePiece{corner, QRectF(r.x(), base - ch, cw, ch), false, false}
                   << SkinEdgePiece{corner, QRectF(r.x() + r.width() - cw, base - ch, cw, ch), true, false};
        }
        break;
    }
    default: break;
    }
    return pieces;
}

void paintSkinLayers(QPainter *painter, const QRect &rect, const SkinPreset &preset, const SkinPaintOptions &o)
{
    if (!painter || !rect.isValid())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect);
    const double radius = preset.radius;
    const QPainterPath shape = cardShape(r, radius);

    if (preset.baseGradient.isPresent())
        painter->fillPath(shape, skinLinearGradient(preset.baseGradient, r));

    // This inner save confines the clip to the layers. The border is drawn after its restore,
    // since the clip would cut off the outer half of the stroke.
    painter->save();
    painter->setClipPath(shape, Qt::IntersectClip);
    if (o.drawTile) {
        // Preset 22 gets its cracks first, so its tile lies over them.
        if (preset.id == 22)
            drawKintsugiCracks(painter, r);
        drawTile(painter, r, preset, o.resourceDir);
    }
    if (o.drawGlows && preset.glows && preset.glowCount > 0)
        drawSkinGlows(painter, r, preset);
    if (o.drawHeaderBand && preset.headerGradient.isPresent()) {
        const QRectF band(r.x(), r.y(), r.width(), std::max(o.headerHeight, 1));
        // The gradient spans the band, not the card, so its last colour is reached at the band's
        // lower edge.
        fillClippedBand(painter, r, radius, band, skinLinearGradient(preset.headerGradient, band));
    }
    // The body starts where the header ends: 200 px with a 36 px header leaves 164. A header as
    // high as the card leaves no body to fill.
    if (preset.bodyGradient.isPresent() && r.height() > o.headerHeight) {
        const int k = std::max(o.headerHeight, 1);
        const QRectF band(r.x(), r.y() + k, r.width(), r.height() - k);
        fillClippedBand(painter, r, radius, band, skinLinearGradient(preset.bodyGradient, band));
    }
    if (preset.edgeDecoration != EdgeNone)
        drawEdgeDecoration(painter, r, preset);
    if (o.drawArt) {
        if (preset.artSvg)
            drawArt(painter, r, preset, o.headerHeight, o.resourceDir);
        // Corner brackets and glows follow the drawArt option; the edge decoration above has no
        // option of its own.
        if (preset.cornerDecoration == CornerBrackets)
            drawCornerBrackets(painter, r, preset);
        else if (preset.cornerDecoration == CornerGlows)
            drawCornerGlows(painter, r, preset);
    }
    if (o.drawTopSheen && preset.sheenEnabled)
        drawTopSheen(painter, r, preset, o.resourceDir);
    painter->restore();

    if (o.drawBorder) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(preset.borderColor.toColor(), 1.0));
        painter->drawPath(shape);
    }
    painter->restore();
}

void drawRoundedPanel(QPainter *painter, const QRectF &rect, double radius, const QBrush &fill,
                      const QColor &border)
{
    if (!painter)
        return;
    // The path is not inset as cardShape is, so the border is centred on the rect's edge. The
    // painter keeps the new pen and brush afterwards; a caller that needs the old ones must save
    // them.
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
    if (border.alpha() > 0)
        painter->setPen(QPen(border, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    else
        painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawPath(path);
}
