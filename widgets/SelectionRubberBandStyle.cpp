/*
 * Replaces the drawing of one control element, the rubber band, and passes other elements on to
 * the proxied style. The band's rectangle is mapped to device pixels, rounded and split there into
 * frame and inside, and each piece is mapped back to logical coordinates for filling, because the
 * painter keeps its transform throughout.
 */
#include "SelectionRubberBandStyle.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

SelectionRubberBandStyle::SelectionRubberBandStyle()
    : QProxyStyle()
{}

QColor SelectionRubberBandStyle::bandColor()
{
    QColor color = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    color.setAlpha(255);
    return color;
}

int SelectionRubberBandStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                        QStyleHintReturn *returnData) const
{
    if (hint == SH_RubberBand_Mask)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void SelectionRubberBandStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                           const QWidget *widget) const
{
    if (element != CE_RubberBand || !option || !painter) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    bool invertible = false;
    const QTransform toDevice = painter->deviceTransform();
    const QTransform toLogical = toDevice.inverted(&invertible);
    const QRect &r = option->rect;
    // Without an inverse the pieces could not be mapped back, and a QRect with left > right or top
    // > bottom has no area.
    if (!invertible || r.left() > r.right() || r.top() > r.bottom())
        return;

    const QRectF mapped = toDevice.mapRect(QRectF(r));
    const int left = int(std::lround(mapped.left()));
    const int top = int(std::lround(mapped.top()));
    // The edges are rounded, not the size, and QRect's right and bottom are inclusive, hence the
    // -1. A width of 3 from 0 at scale 1.5 ends at 4.5, rounds to 5 and covers pixels 0 to 4.
    const int right = int(std::lround(mapped.left() + mapped.width())) - 1;
    const int bottom = int(std::lround(mapped.top() + mapped.height())) - 1;
    const QRect device(QPoint(left, top), QPoint(right, bottom));
    if (device.isEmpty())
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int frame = std::max(1, int(std::lround(ratio)));
    const QRect inner = device.adjusted(frame, frame, -frame, -frame);
    const QColor color = bandColor();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    // The frame excludes the inside, so the translucent fill does not lie over it. A band of 2 x 2
    // pixels with a frame of 1 has no valid inside and is painted wholly as frame.
    const QRegion ring = QRegion(device).subtracted(inner.isValid() ? QRegion(inner) : QRegion());
    for (const QRect &part : ring)
        painter->fillRect(toLogical.mapRect(QRectF(part)), color);
    if (inner.isValid()) {
        QColor fill = color;
        fill.setAlpha(85);
        painter->fillRect(toLogical.mapRect(QRectF(inner)), fill);
    }
    painter->restore();
}
