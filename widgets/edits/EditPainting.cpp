/*
 * Fills a rectangle, rounded or plain, in one colour and restores the painter's state afterwards.
 */
#include "EditPainting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace editpaint {

void fillRounded(QPainter *painter, const QRectF &rect, double radius, const QColor &color)
{
    if (!painter || !color.isValid() || color.alpha() == 0)
        return;
    QPainterPath path;
    if (radius <= 0) {
        path.addRect(rect);
    } else {
        // Limits the corners to what the shape can hold: radius 15 on a 40 x 20 rectangle becomes
        // 10.
        const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2.0);
        path.addRoundedRect(rect, r, r);
    }
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPath(path);
    painter->restore();
}

} // namespace editpaint
