#pragma once

#include <QRect>

class QPainter;

// Artwork of the table header: the select-all check box (paint states 0..6:
// unchecked, hovered, pressed, disabled, checked, checked hovered, checked
// pressed) and one frame of the sort-arrow sprite (row = column state,
// column 0 descending / 1 ascending).
namespace tableart {
void drawHeaderCheckBox(QPainter *painter, const QRect &rect, int state);
void drawSortArrow(QPainter *painter, const QRect &rect, int row, int column);
} // namespace tableart
