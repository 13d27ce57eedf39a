#pragma once

// Style values of the search program's own painted result widgets (the
// result table, its header and row painter, the category chips and the text
// switch): colours, font sizes and weights, row metrics. The widgets read
// them from here so that one change restyles all of them.

#include <QColor>
#include <QFont>

namespace resultstyle {

// Text and accents.
inline QColor nameText()
{
    return QColor(26, 30, 46);
}
inline QColor secondaryText()
{
    return QColor(139, 144, 160);
} // paths, sizes, times, labels
inline QColor hoverText()
{
    return QColor(92, 97, 120);
}
inline QColor accent()
{
    return QColor(74, 108, 247);
}

// Row and cell backgrounds.
inline QColor selectedRow()
{
    return QColor(238, 242, 255);
}
inline QColor hoverRow()
{
    return QColor(245, 247, 251);
}
inline QColor iconTileFill()
{
    return QColor(250, 251, 252);
}
inline QColor iconTileOutline()
{
    return QColor(241, 242, 245);
}
inline QColor badgeFill()
{
    return QColor(238, 242, 255);
}
inline QColor headerSeparator()
{
    return QColor(223, 226, 232);
}

// Chips and the text switch.
inline QColor chipCurrentFill()
{
    return QColor(238, 242, 255);
}
inline QColor chipCurrentBorder()
{
    return QColor(74, 108, 247, 77);
}
inline QColor chipHoverBorder()
{
    return QColor(232, 234, 239);
}
inline QColor switchTrack()
{
    return QColor(238, 240, 245);
}
inline QColor switchShadow()
{
    return QColor(0, 0, 0, 20);
}

// Font weights of the painted widgets.
constexpr int WeightNormal = 50;
constexpr int WeightMedium = 57;
constexpr int WeightBold = 63;

// `base` at a pixel size and weight.
inline QFont font(const QFont &base, int pixelSize, int weight = WeightNormal)
{
    QFont f(base);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// Row heights and the header.
constexpr int DetailRowHeight = 54;
constexpr int CompactRowHeight = 48;
constexpr int HeaderHeight = 28;
// Opacity of painted widgets while disabled.
constexpr double DisabledOpacity = 0.45;

} // namespace resultstyle
