/*
 * Computes the rectangles of result rows from plain integers, with no widget or painter involved.
 * Compact parts are placed around the row's vertical centre, detail parts from the cell that
 * detailCell cuts out of the item. badgeRect has to run before compactRow when there is a badge,
 * because its left edge limits the text.
 */
#include "search/app/ResultRowLayout.h"

#include <algorithm>

namespace resultlayout {

namespace {

int centreY(const QRect &r)
{
    // QRect's bottom is inclusive: a row of height 48 at y 0 ends at 47 and gives 23.
    return (r.top() + r.bottom()) / 2;
}

} // namespace

CompactRow compactRow(const QRect &row, int nameHeight, int pathHeight, const QRect &badge)
{
    CompactRow parts;
    const int cy = centreY(row);
    parts.tile = QRect(row.left() + CompactTileLeft, cy - CompactTileSize / 2, CompactTileSize, CompactTileSize);
    int right = row.right() - CompactTextRightMargin;
    if (badge.isValid())
        right = badge.left() - 8;
    const int left = row.left() + CompactTextLeft;
    // Both edges are inclusive, hence the + 1; a row too narrow for text gets width 0.
    const int width = std::max(0, right - left + 1);
    // The 2 is the gap between the lines: heights 16 and 14 around centre 23 put the name at 7 and
    // the path at 25.
    const int top = cy - (nameHeight + pathHeight + 2) / 2;
    parts.name = QRect(left, top, width, nameHeight);
    parts.path = QRect(left, top + nameHeight + 2, width, pathHeight);
    return parts;
}

QRect badgeRect(const QRect &row, int textAdvance, int fontHeight)
{
    const int width = textAdvance + 16;
    const int height = fontHeight + 4;
    // The badge ends 13 px before the row's right edge: for right 399 and advance 40 it spans
    // 331..386.
    const int left = row.right() - textAdvance - 28;
    const int top = centreY(row) - height / 2;
    return QRect(left, top, width, height);
}

QRect detailCell(const QRect &itemRect)
{
    return itemRect.adjusted(0, 0, -1, 0);
}

QRect detailIconTile(const QRect &cell)
{
    // A cell 54 high gives (53 - 35) / 2 = 9, leaving 9 px above and below the tile.
    return QRect(cell.left() + 10, cell.top() + (cell.bottom() - cell.top() - 35) / 2, 36, 36);
}

QRect detailNameRect(const QRect &cell)
{
    const QRect tile = detailIconTile(cell);
    return QRect(QPoint(tile.right() + 10, cell.top()), QPoint(cell.right(), cell.bottom()));
}

QRect detailTextRect(const QRect &cell)
{
    return cell.adjusted(10, 0, -10, 0);
}

QRect checkBoxRect(const QRect &itemRect)
{
    return QRect(itemRect.left() + (itemRect.width() - 16) / 2, itemRect.top() + (itemRect.height() - 16) / 2, 16,
                 16);
}

QRect iconInTile(const QRect &tile, int size)
{
    // A 20 px icon in a 36 px tile starts at (35 - 20 + 1) / 2 = 8.
    const int left = tile.left() + (tile.right() - tile.left() - size + 1) / 2;
    const int top = tile.top() + (tile.bottom() - tile.top() - size + 1) / 2;
    return QRect(left, top, size, size);
}

QRect detailEditorRect(const QRect &itemRect)
{
    const int height = std::min(28, itemRect.height() - 4);
    // An item 200 wide gives 134 px, columns 56..189; the minimum of 40 can reach past a narrow
    // item.
    return QRect(itemRect.left() + 56, itemRect.top() + (itemRect.height() - height) / 2,
                 std::max(40, itemRect.width() - 66), height);
}

QRect compactEditorRect(const QRect &itemRect, int nameHeight, int pathHeight)
{
    const int top = centreY(itemRect) - (nameHeight + pathHeight + 2) / 2;
    const int left = itemRect.left() + CompactTextLeft;
    const int right = itemRect.right() - 66 > 40 ? itemRect.right() - 12 : itemRect.left() + 94;
    // The inclusive bottom makes the editor nameHeight + 4 high.
    return QRect(QPoint(left, top), QPoint(right, top + nameHeight + 3));
}

QRectF rowBackgroundRect(const QRect &strip, bool detail)
{
    QRectF rect = QRectF(strip).adjusted(0, 1, 0, -1);
    if (detail)
        rect.adjust(4, 0, -4, 0);
    return rect;
}

double rowBackgroundRadius(const QRectF &rect)
{
    // Half the shorter side caps the radius, so a rectangle 10 high gets 5.
    return std::min(10.0, std::min(rect.width(), rect.height()) / 2);
}

} // namespace resultlayout
