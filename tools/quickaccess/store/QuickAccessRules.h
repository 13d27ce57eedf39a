#pragma once

// The numbers and rules of the quick-access panel that need no widget: where
// the panel goes on its first show, how tall it grows with its tiles, and
// where a dragged tile lands. The panel (QDialogQuickAccess) applies them;
// tests check them as tables.
//
// Sizes are "content" sizes (the window without its 8 px shadow margin on
// every side) unless they say window. Rows and columns of a tile come from
// the flow layout's "row_col" property: QPoint(row, column), both from 0.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

namespace quickaccess {

constexpr int kShadowMargin = 8;
constexpr int kContentWidth = 524;
constexpr int kMinContentHeight = 400;
constexpr int kMaxAutoContentHeight = 558;
// A stored rectangle narrower or lower than this is not used.
constexpr int kMinStoredWidth = 262;
constexpr int kMinStoredHeight = 200;
// The first show leaves this much of the work area free below the window.
constexpr int kBottomGap = 21;
constexpr int kTileWidth = 92;
constexpr int kTileHeight = 78;
// The height rule counts each row of tiles as this high.
constexpr int kRowPitch = 92;
// Header, footer and the section headers around the two tile areas.
constexpr int kChromeHeight = 94;
// The drag preview's icon: the square that decides where a tile lands.
constexpr int kDragSquare = 36;
// A press must move further than this on one axis to start a drag.
constexpr int kDragThreshold = 10;

// Where and how large the panel shows the first time.
struct PanelPlacement
{
    bool manualSize = false; // the user sized the panel by hand and it is kept
    bool storedUsable = false;
    bool move = false; // topLeft applies
    QPoint topLeft;    // of the window
    QSize contentSize; // invalid: keep the current size
};

// `stored` is the remembered window rectangle (QSettingManager::frequentGeometry),
// `manualSetting` Generals/FrequentManualSize, `primaryArea` the primary
// screen's available geometry (invalid without a screen). A stored rectangle
// is used when it is valid and at least 262 x 200: the window goes to its
// top-left corner with its height (capped at 558 unless sized by hand, at
// least 400) and, sized by hand, its width (at least 524). Otherwise the
// content is 524 x 400, centred horizontally, its bottom 21 px above the
// work area's bottom.
PanelPlacement planPanelPlacement(const QRect &stored, bool manualSetting, const QRect &primaryArea);

// The height a section's flow layout takes for `tiles` tiles: 0 when empty,
// else rows x 92 + (rows - 1) x the vertical spacing + the top and bottom
// margins, with max(1, (524 - left and right margins) / 92) columns.
int sectionHeight(int tiles, const QMargins &margins, int verticalSpacing);
// The content height of a panel that is not sized by hand: both sections,
// the chrome and the title height, within 400 ... 558.
int automaticContentHeight(int applicationHeight, int folderHeight, int titleHeight);

// Where the insertion mark goes on a tile.
enum DropSide : int { DropNone = 0, DropLeft = 1, DropRight = 2, DropTop = 3, DropBottom = 4 };

// The marks of two neighbouring tiles a (before) and b (after) a dragged
// tile would land between, from their (row, column): in one row the facing
// edges, in one column the facing top and bottom, otherwise (a ends a row,
// b begins the next) a's right and b's left edge.
struct DropSides
{
    int first = DropNone;
    int second = DropNone;
};
DropSides dropSidesBetween(const QPoint &aRowCol, const QPoint &bRowCol);

// The 36 x 36 square centred on a point (left = x - 18, top = y - 18).
QRect dragSquareAt(const QPoint &point);
// The candidate a drag square lands on: the one it overlaps most (ties keep
// the earlier one), else the nearest by Manhattan distance of the centres;
// -1 for no candidates.
int bestDropCandidate(const QRect &square, const QVector<QRect> &candidates);

struct DropDirection
{
    bool horizontal = false; // the square is more beside the tile than above or below it
    bool before = false;     // left of (horizontal) or above the tile's centre
};
DropDirection dropDirection(const QRect &square, const QRect &tile);

} // namespace quickaccess
