/*
 * Draws the square and its check mark inside the rectangle passed in, with sizes rounded to device
 * pixels. Unchecked is an outlined light box, checked a filled one without an outline, and hover
 * changes the colours of both.
 */
#include "QCheckBoxKx.h"

#include "widgets/PixelSnap.h"

#include <QPainter>

#include <algorithm>

QCheckBoxKx::QCheckBoxKx(const QString &text, QWidget *parent)
    : QCheckBoxKxBase(parent)
{
    setMinimumSize(sizeHint());
    setText(text);
    // The base derives the width from the text, so the minimum has to be taken again once the text
    // is set.
    setMinimumSize(minimumSizeHint());
    updateGeometry();
    update();
}

void QCheckBoxKx::paintIndicator(QPainter *painter, const QRectF &rect, double ratio)
{
    auto snap = [ratio](double v) { return snapToDevicePixels(v, ratio); };
    const double inset = std::max(snap(1), 1.0) / 2;
    // Half a pen is taken off each side to keep a one-pixel outline within rect: at ratio 1, 16
    // becomes 15.
    const QRectF r = snapToDevicePixels(rect, ratio, 0).adjusted(inset, inset, -inset, -inset);
    const double radius = snap(4);
    const bool hover = hoverActive();
    painter->save();
    if (!isChecked()) {
        QPen pen(hover ? QColor(74, 108, 247) : QColor(207, 214, 227),
                 hover ? std::max(snap(1.5), 1.0) : std::max(snap(1), 1.0));
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(hover ? QColor(250, 251, 255) : QColor(Qt::white));
        painter->drawRoundedRect(r, radius, radius);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(hover ? QColor(61, 90, 254) : QColor(74, 108, 247));
        painter->drawRoundedRect(r, radius, radius);
        QPen pen(Qt::white, std::max(snap(1.8), 1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // At ratio 1 the mark runs through (4, 7.5), (7, 11) and (12, 4), measured from the corner
        // of r.
        const QPointF points[3] = {QPointF(r.x() + radius, r.y() + r.height() / 2),
                                   QPointF(r.x() + snap(7), r.y() + r.height() - radius),
                                   QPointF(r.x() + r.width() - snap(3), r.y() + radius)};
        painter->drawPolyline(points, 3);
    }
    painter->restore();
}
