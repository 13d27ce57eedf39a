#pragma once

// Rounded-rectangle paths with four independent corner radii.

#include <QPainterPath>
#include <QRectF>

// The rectangle (x, y, w, h) with radii top-left, top-right, bottom-right
// and bottom-left; pairs of radii that do not fit an edge are scaled down
// together, so the path never crosses itself.
QPainterPath roundedCornerPath(qreal x, qreal y, qreal w, qreal h, qreal tl, qreal tr, qreal br, qreal bl);

// The same path for a rectangle; a corner whose radius is <= 0 is a plain
// corner point.
QPainterPath roundedRectPath(const QRectF &rect, double topLeft, double topRight, double bottomRight,
                             double bottomLeft);
