#pragma once

// The sizes of a card's items by icon size step (Desktop/DeskIconSize, 0 to
// 9; any other value counts as 4). Shared by the item painter (QCardItem)
// and the card's item view, which lays its grid out from the same table.

#include <QMargins>
#include <QSize>

struct CardItemMetrics
{
    QSize tile;       // icon view: one tile
    int rowHeight;    // list view: one row
    int iconSideIcon; // icon side in icon view
    int iconSideList; // icon side in list view
    int captionPixelSize;
    int editorHeight; // the inline rename editor
    // (left, top, right, gap): gap is the space between icon and caption,
    // below the icon in icon view, right of it in list view.
    QMargins marginsIcon;
    QMargins marginsList;

    int iconSide(int itemStyle) const { return itemStyle == 0 ? iconSideIcon : iconSideList; }
    // The margins with the gap in QMargins::bottom().
    QMargins margins(int itemStyle) const { return itemStyle == 0 ? marginsIcon : marginsList; }

    static const CardItemMetrics &forSize(int size);
    // The width the renderer takes in list view.
    static constexpr int kListWidth = 245;
};
