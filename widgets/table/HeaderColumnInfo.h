#pragma once

#include <QString>
#include <Qt>

// The settings of one header column (CustomHeaderView keeps one per logical
// column). Offsets and widths are pixels.
struct HeaderColumnInfo
{
    bool sortable = true; // hover/pressed text colours, sort arrow, clicks sort
    bool divider = true;  // vertical divider at the right edge; column 0 may scale
    int textAlignment = Qt::AlignCenter;
    int arrowAlignment = Qt::AlignRight | Qt::AlignVCenter;
    int state = 0; // 0 normal, 1 hovered, 2 pressed
    int width = 0; // design width
    QString title;
    int textOffsetX = 0;
    int textOffsetY = 0;
    int arrowOffsetX = 8; // distance of the arrow from the aligned edge
    int arrowOffsetY = 0;
};
