/*
 * Builds a closed outline clockwise on screen from the top edge, one line and one corner at a
 * time, after shrinking radii that do not fit.
 */
#include "RoundedPath.h"

#include <algorithm>

QPainterPath roundedCornerPath(qreal x, qreal y, qreal w, qreal h, qreal tl, qreal tr, qreal br, qreal bl)
{
    // With w = 10 and two radii of 8, f is 10 / 16 = 0.625 and both become 5. Later edges start
    // from the radii already reduced here; since they can shrink them but not enlarge them, this
    // edge still fits.
    if (w < tl + tr && w > 0) {
        const qreal f = w / (tl + tr);
        tl *= f;
        tr *= f;
    }
    if (w < br + bl && w > 0) {
        const qreal f = w / (br + bl);
        br *= f;
        bl *= f;
    }
    if (h < tl + bl && h > 0) {
        const qreal f = h / (tl + bl);
        tl *= f;
        bl *= f;
    }
    if (h < tr + br && h > 0) {
        const qreal f = h / (tr + br);
        tr *= f;
        br *= f;
    }

    QPainterPath path;
    path.moveTo(x + tl, y);
    path.lineTo(x + w - tr, y);
    if (tr > 0)
        path.arcTo(QRectF(x + w - 2 * tr, y, 2 * tr, 2 * tr), 90, -90);
    else
        path.lineTo(x + w, y);
    path.lineTo(x + w, y + h - br);
    if (br > 0)
        path.arcTo(QRectF(x + w - 2 * br, y + h - 2 * br, 2 * br, 2 * br), 0, -90);
    else
        path.lineTo(x + w, y + h);
    path.lineTo(x + bl, y + h);
    if (bl > 0)
        path.arcTo(QRectF(x, y + h - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    else
        path.lineTo(x, y + h);
    path.lineTo(x, y + tl);
    if (tl > 0)
        path.arcTo(QRectF(x, y, 2 * tl, 2 * tl), 180, -90);
    else
        path.lineTo(x, y);
    path.closeSubpath();
    return path;
}

QPainterPath roundedRectPath(const QRectF &rect, double topLeft, double topRight, double bottomRight,
                             double bottomLeft)
{
    // Negative radii become 0 first, as they would falsify the sums compared with the edges and
    // move the line ends outside the rectangle.
    return roundedCornerPath(rect.x(), rect.y(), rect.width(), rect.height(), std::max(0.0, topLeft),
                             std::max(0.0, topRight), std::max(0.0, bottomRight), std::max(0.0, bottomLeft));
}
