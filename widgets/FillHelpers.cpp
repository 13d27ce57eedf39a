/*
 * Fills rounded rectangles and draws a header check box from a cached SVG sheet. Every painting
 * function here returns early on a null painter and otherwise restores the painter's state when
 * done. None of them sets render hints, so antialiasing is up to the caller.
 */
#include "FillHelpers.h"

#include "widgets/QImageHelper.h"
#include "widgets/RoundedPath.h"

#include <QPainter>

#include <algorithm>

void fillRoundedRect(const QColor &color, QPainter *painter, const QRectF &rect, double radius)
{
    if (!painter || !color.isValid() || color.alpha() == 0)
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    if (radius <= 0) {
        painter->drawRect(rect);
    } else {
        // Limits the radius to half the shorter side, so a 30 by 12 rectangle with radius 10 gets
        // 6 and round ends.
        const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
        painter->drawPath(roundedRectPath(rect, r, r, r, r));
    }
    painter->restore();
}

void fillRoundedRectWithBorder(QPainter *painter, const QRectF &rect, const QColor &fill, const QColor &border,
                               double tl, double tr, double br, double bl)
{
    if (!painter)
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    const QPainterPath outer = roundedRectPath(rect, tl, tr, br, bl);
    if (border.isValid() && border.alpha() > 0) {
        painter->fillPath(outer, border);
        // Each inner radius is one less than its outer one, 8 becoming 7, while a square corner
        // stays at 0.
        auto less = [](double r) { return std::max(0.0, r - 1); };
        painter->fillPath(roundedRectPath(rect.adjusted(1, 1, -1, -1), less(tl), less(tr), less(br), less(bl)),
                          fill);
    } else {
        painter->fillPath(outer, fill);
    }
    painter->restore();
}

// Maps a state to a sheet cell, with x from 0 to 5 and y from 0 to 3. States 6 and 18 both give
// (0, 2), 10 gives (5, 2), and an unlisted state falls back to the cell of state 0.
QPoint headerCheckBoxCell(int state)
{
    if (state >= 0 && state <= 3)
        return QPoint(1, state);
    if (state == 4 || state == 16)
        return QPoint(0, 0);
    if (state >= 5 && state <= 7)
        return QPoint(0, state - 4);
    if (state >= 17 && state <= 19)
        return QPoint(0, state - 16);
    if (state >= 8 && state <= 11)
        return QPoint(5, state - 8);
    if (state >= 12 && state <= 15)
        return QPoint(4, state - 12);
    return QPoint(1, 0);
}

void paintHeaderCheckBox(QPainter *painter, const QRect &rect, int state)
{
    // Shared by all calls and loaded on first use; after a failed load, the next call tries again.
    static QImageHelper sheet;
    if (!sheet.isLoaded())
        sheet.load(QStringLiteral(":/Img/res/icon_checkbox_invert.svg"), 4, 6);
    if (!painter || !sheet.isLoaded())
        return;
    const QPoint cell = headerCheckBoxCell(state);
    // Centres a 12 px square: a 30 by 20 rectangle at the origin puts it at (9, 4).
    const QRect square = rect.width() == 12 ? rect
                                            : QRect(rect.left() + (rect.width() - 12) / 2,
                                                    rect.top() + (rect.height() - 12) / 2, 12, 12);
    painter->save();
    // The cell's y goes first, matching the order of the 4 and 6 passed to load.
    sheet.draw(painter, cell.y(), cell.x(), square, QPainterPath());
    painter->restore();
}
