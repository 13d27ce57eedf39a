/*
 * Paints a rubber band as an opaque frame with a translucent fill, and passes other controls and
 * hints on to the proxied style. drawControl maps the band to device coordinates, rounds it there,
 * and maps each piece back, because the painter applies its own transform again when filling.
 */
#include "tools/SelectionRubberBandStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStyleOption>

#include <cmath>

SelectionRubberBandStyle::SelectionRubberBandStyle()
    : QProxyStyle(static_cast<QStyle *>(nullptr))
{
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
    const QTransform device = painter->deviceTransform();
    bool invertible = false;
    // The way back needs an inverse, so a transform that flattens the plane draws nothing.
    const QTransform back = device.inverted(&invertible);
    const QRect r = option->rect;
    if (!invertible || r.left() > r.right() || r.top() > r.bottom())
        return;
    const QRectF mapped = device.mapRect(QRectF(r));
    // The edges are rounded, not the size, and QRect's right and bottom are inclusive. A band at x
    // 3 with width 10 under a scale of 1.5 spans 4.5 to 19.5, which rounds to 5 and 20; right
    // becomes 19 and the band covers 15 pixels.
    const int left = int(std::lround(mapped.left()));
    const int top = int(std::lround(mapped.top()));
    const int right = int(std::lround(mapped.left() + mapped.width())) - 1;
    const int bottom = int(std::lround(mapped.top() + mapped.height())) - 1;
    const QRect outer(QPoint(left, top), QPoint(right, bottom));
    if (outer.isEmpty())
        return;
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int w = std::max(1, int(std::lround(ratio)));
    const QRect inner = outer.adjusted(w, w, -w, -w);
    QColor colour = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    colour.setAlpha(255);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A band too thin for an inside, such as 2 pixels with w = 1, is all frame. Cutting the inside
    // out keeps the fill from blending over the frame.
    const QRegion frame = QRegion(outer).subtracted(inner.isValid() ? QRegion(inner) : QRegion());
    for (const QRect &part : frame)
        painter->fillRect(back.mapRect(QRectF(part)), colour);
    if (inner.isValid()) {
        QColor fill = colour;
        fill.setAlpha(85);
        painter->fillRect(back.mapRect(QRectF(inner)), fill);
    }
    painter->restore();
}
