#pragma once

// Snapping of painter coordinates to the device-pixel grid, so that thin
// lines and borders stay crisp at any device-pixel ratio.

#include <QPointF>
#include <QRectF>

// The nearest value that is a whole number of device pixels.
qreal snapToDevicePixels(qreal value, qreal ratio);
// A line end point for a pen of penWidth logical pixels (as for rectangles).
QPointF snapToDevicePixels(const QPointF &point, qreal ratio, qreal penWidth = 1.0);
// Edges of a rectangle that will be stroked with a pen of penWidth logical
// pixels: each edge is moved to where that stroke covers whole device pixels
// (pixel centres for an odd number of device pixels, pixel boundaries for an
// even one).
QRectF snapToDevicePixels(const QRectF &rect, qreal ratio, qreal penWidth = 1.0);
