/*
 * Turns a source picture into a desktop-sized pixmap. renderWallpaper picks a composition by style
 * number; fitting and centring go through centerOnCanvas, filling through scaling and
 * centerCropPixmap. The span style fills the union of all screens, then cuts out the primary
 * screen's part. Whatever finds no branch of its own, or fails to span, ends in the plain fill.
 */
#include "desktop/WallpaperImage.h"

#include "desktop/WallpaperSource.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

QPixmap filledCanvas(const QSize &size, const QColor &fill)
{
    QPixmap canvas(size);
    canvas.fill(fill);
    return canvas;
}

// Scales until both directions are covered, then trims the surplus evenly: 1600 x 1200 for a
// target of 1920 x 1080 becomes 1920 x 1440 and loses 180 rows at the top and at the bottom.
QPixmap fill(const QPixmap &source, const QSize &target)
{
    return centerCropPixmap(source.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation),
                            target);
}

// Halves away from zero.
int roundAway(double v)
{
    return int(std::lround(v));
}

// Each number is rounded on its own; x = -1281 at s = 1.5 gives -1921.5 and so -1922.
QRect scaledRect(const QRect &r, double s)
{
    return QRect(roundAway(r.x() * s), roundAway(r.y() * s), roundAway(r.width() * s), roundAway(r.height() * s));
}

// The primary screen's part of one picture spread over every screen; null
// when the screens give no usable layout.
QPixmap span(const QPixmap &source, const QSize &target, const WallpaperScreens &screens, double s)
{
    const QRect primary = scaledRect(screens.primary, s);
    QRect virtualDesktop;
    for (const QRect &screen : screens.all)
        virtualDesktop |= scaledRect(screen, s);
    // With no screens listed the primary one counts as the whole desktop.
    if (virtualDesktop.isEmpty())
        virtualDesktop = primary;
    if (primary.isEmpty())
        return QPixmap();
    const QPixmap whole = fill(source, virtualDesktop.size());
    // Moves the primary screen into the picture's coordinates, which start at 0,0. With a 1920
    // wide screen to its left, the union starts at x = -1920 and the primary part at x = 1920.
    const QRect part = primary.translated(-virtualDesktop.topLeft()).intersected(whole.rect());
    if (part.isEmpty())
        return QPixmap();
    const QPixmap piece = whole.copy(part);
    // The scale comes from the widths alone and the edges are rounded, so the piece can differ
    // from the target and is then stretched to it.
    return piece.size() == target ? piece : piece.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

WallpaperScreens WallpaperScreens::current()
{
    WallpaperScreens screens;
    QScreen *primary = QGuiApplication::primaryScreen();
    const QList<QScreen *> all = QGuiApplication::screens();
    if (!primary && !all.isEmpty())
        primary = all.first();
    // Without any screen the rectangle stays null; renderWallpaper then uses the scale 1.0 and its
    // span style falls back to filling.
    if (primary)
        screens.primary = primary->geometry();
    for (QScreen *screen : all)
        screens.all.append(screen->geometry());
    return screens;
}

QPixmap centerCropPixmap(const QPixmap &pixmap, const QSize &size)
{
    if (pixmap.size() == size)
        return pixmap;
    const int x = qMax(0, (pixmap.width() - size.width()) / 2);
    const int y = qMax(0, (pixmap.height() - size.height()) / 2);
    return pixmap.copy(QRect(QPoint(x, y), size));
}

QPixmap centerOnCanvas(const QSize &size, const QColor &fillColour, const QPixmap &pixmap)
{
    QPixmap canvas = filledCanvas(size, fillColour);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Integer division drops the half pixel: a height of 1080 less 1441 gives -180.
    painter.drawPixmap((size.width() - pixmap.width()) / 2, (size.height() - pixmap.height()) / 2, pixmap);
    return canvas;
}

QPixmap renderWallpaper(const QPixmap &source, const QSize &target, const WallpaperStyle &style,
                        const WallpaperScreens &screens)
{
    if (source.isNull() || target.width() <= 0 || target.height() <= 0)
        return QPixmap();
    // Target pixels per logical unit: a 2880 pixel target for a primary screen 1440 wide gives
    // 2.0. A zero width must not reach the division.
    const double s = screens.primary.width() > 0 ? double(target.width()) / screens.primary.width() : 1.0;
    switch (style.style) {
    case 0:
        if (style.tile == 1) {
            QPixmap canvas = filledCanvas(target, style.background);
            QPainter painter(&canvas);
            painter.drawTiledPixmap(canvas.rect(), source);
            return canvas;
        }
        if (style.tile == 0) {
            // At its own size in the middle: the whole picture on the
            // colour when it fits, else its middle (also when it is larger
            // in one direction only, with the colour beside it).
            return centerOnCanvas(target, style.background, source);
        }
        break;
    case 2: return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    case 6:
        return centerOnCanvas(target, style.background,
                              source.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    case 22: {
        const QPixmap spanned = span(source, target, screens, s);
        if (!spanned.isNull())
            return spanned;
        break;
    }
    default: break;
    }
    // Shared end for style 10, unknown styles, style 0 with an odd tile value and a span without a
    // usable layout.
    return fill(source, target);
}

QPixmap renderWallpaper(const QPixmap &source, const QSize &target)
{
    return renderWallpaper(source, target, currentWallpaperStyle(), WallpaperScreens::current());
}
