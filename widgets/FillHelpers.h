#pragma once

// Small fill painters shared by the painted selectors, edits and tables.

#include <QColor>
#include <QRectF>

class QPainter;

// Fills a rounded rectangle (radius limited to half the shorter side; a
// plain rectangle when radius <= 0). Nothing for an invalid or clear colour.
void fillRoundedRect(const QColor &color, QPainter *painter, const QRectF &rect, double radius);

// Fills the outer path with the border colour and the rectangle inset by 1
// (radii less 1) with the fill, which leaves a one-pixel ring; without a
// visible border only the fill.
void fillRoundedRectWithBorder(QPainter *painter, const QRectF &rect, const QColor &fill, const QColor &border,
                               double topLeft, double topRight, double bottomRight, double bottomLeft);

// The table header's check box for a state value 0..19, drawn from the
// 6 x 4 sprite ":/Img/res/icon_checkbox_invert.svg" into a 12 x 12 square
// centred in rect.
void paintHeaderCheckBox(QPainter *painter, const QRect &rect, int state);
// The sprite cell (column, row) a header state is drawn from.
QPoint headerCheckBoxCell(int state);
