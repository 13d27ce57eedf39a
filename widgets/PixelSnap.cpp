/*
 * Converts logical coordinates to device pixels, rounds them there and converts back. The point
 * and rectangle overloads derive an offset of 0 or half a device pixel from the pen's device width
 * and use it for every coordinate; a ratio that is not positive counts as 1.
 */
#include "PixelSnap.h"

#include <cmath>

namespace {

// With ratio 1 and offset 0.5, 10 becomes round(9.5) + 0.5 = 10.5, a pixel centre.
qreal snapStroke(qreal v, qreal ratio, qreal offset)
{
    return std::round(v * ratio - offset) / ratio + offset / ratio;
}

} // namespace

qreal snapToDevicePixels(qreal value, qreal ratio)
{
    if (!(ratio > 0))
        ratio = 1;
    return std::round(value * ratio) / ratio;
}

QPointF snapToDevicePixels(const QPointF &point, qreal ratio, qreal penWidth)
{
    if (!(ratio > 0))
        ratio = 1;
    const qreal offset = (std::lround(penWidth * ratio) % 2) ? 0.5 : 0.0;
    return QPointF(snapStroke(point.x(), ratio, offset), snapStroke(point.y(), ratio, offset));
}

QRectF snapToDevicePixels(const QRectF &rect, qreal ratio, qreal penWidth)
{
    if (!(ratio > 0))
        ratio = 1;
    const long devicePen = std::lround(penWidth * ratio);
    const qreal offset = (devicePen % 2) ? 0.5 : 0.0;
    const qreal left = snapStroke(rect.left(), ratio, offset);
    const qreal top = snapStroke(rect.top(), ratio, offset);
    const qreal right = snapStroke(rect.right(), ratio, offset);
    const qreal bottom = snapStroke(rect.bottom(), ratio, offset);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}
