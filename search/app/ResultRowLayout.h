#pragma once

// Geometry of the result rows, apart from their painting: where the icon
// tile, the name and path lines, the badge, the check box and the rename
// editor go in a compact row and in the cells of a detail row, and the
// rounded row background. All rectangles are in the coordinates of the
// row's (or cell's) own rectangle's parent, as the delegate receives them.

#include <QRect>
#include <QRectF>

namespace resultlayout {

// Compact rows: a 32 x 32 icon tile 12 px from the left, the name line above
// the path line right of it, and an optional badge at the right end.
constexpr int CompactTileLeft = 12;
constexpr int CompactTileSize = 32;
constexpr int CompactTextLeft = 55; // tile right + 12
constexpr int CompactTextRightMargin = 12;
constexpr int CompactIconSize = 18;
constexpr int DetailIconSize = 20;
constexpr int TileRadius = 10;

struct CompactRow
{
    QRect tile;
    QRect name;
    QRect path;
};

// The row's parts, with the text ending 8 px left of `badge` when that is
// valid, else 12 px from the row's right edge.
CompactRow compactRow(const QRect &row, int nameHeight, int pathHeight, const QRect &badge);
// The badge of a text `textAdvance` wide in a font `fontHeight` high, near the row's right end.
QRect badgeRect(const QRect &row, int textAdvance, int fontHeight);

// Detail cells (the cell is the item rectangle with its right edge 1 px in).
QRect detailCell(const QRect &itemRect);
QRect detailIconTile(const QRect &cell);
QRect detailNameRect(const QRect &cell);
QRect detailTextRect(const QRect &cell);   // path, size and time: 10 px in on both sides
QRect checkBoxRect(const QRect &itemRect); // 16 x 16, centred

// The icon's square of `size` centred in a tile.
QRect iconInTile(const QRect &tile, int size);

// The rename editor over the name: in detail mode right of the tile, in
// compact mode over the name line (x 55, at least 40 px wide).
QRect detailEditorRect(const QRect &itemRect);
QRect compactEditorRect(const QRect &itemRect, int nameHeight, int pathHeight);

// The rounded background of a selected or hovered row strip: 1 px in at the
// top and bottom, 4 px at the sides in detail mode.
QRectF rowBackgroundRect(const QRect &strip, bool detail);
double rowBackgroundRadius(const QRectF &rect);

} // namespace resultlayout
