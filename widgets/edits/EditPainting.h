#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The one rounded fill the edits of this folder paint with: no outline, the
// radius clamped to half the shorter side, a plain rectangle for a radius of
// 0 or less, nothing for an invalid or fully transparent colour.
namespace editpaint {
void fillRounded(QPainter *painter, const QRectF &rect, double radius, const QColor &color);
}
