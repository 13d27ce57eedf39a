/*
 * Sets up an auto-exclusive button and paints its indicator, without the label. The painting reads
 * the checked and hover state afresh on each call and keeps nothing between calls.
 */
#include "QRadioButtonKx.h"

#include "widgets/PixelSnap.h"

#include <QPainter>

#include <algorithm>

QRadioButtonKx::QRadioButtonKx(const QString &text, QWidget *parent)
    : QCheckBoxKxBase(parent)
{
    setAutoExclusive(true);
    setMinimumSize(sizeHint());
    setText(text);
    // Asked for after setText(), when the label is already in place.
    setMinimumSize(minimumSizeHint());
    updateGeometry();
    update();
}

void QRadioButtonKx::paintIndicator(QPainter *painter, const QRectF &rect, double ratio)
{
    const double width = std::max(snapToDevicePixels(1.5, ratio), 1.0);
    // Half the pen width is taken off each side so the ring stays inside the snapped square: 16
    // with a pen of 1 gives an ellipse 15 wide.
    const QRectF r = snapToDevicePixels(rect, ratio, 0).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const bool hover = hoverActive();
    painter->save();
    if (!isChecked()) {
        QPen pen(hover ? QColor(74, 108, 247) : QColor(207, 214, 227), width);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(hover ? QColor(250, 251, 255) : QColor(Qt::white));
        painter->drawEllipse(r);
    } else {
        const QColor c = hover ? QColor(61, 90, 254) : QColor(74, 108, 247);
        QPen pen(c, width);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(r);
        painter->setPen(Qt::NoPen);
        painter->setBrush(c);
        // The dot is half the ring's size, 7.5 in a ring of 15, around the same centre.
        const double d = std::min(r.width(), r.height()) / 2;
        painter->drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    }
    painter->restore();
}
