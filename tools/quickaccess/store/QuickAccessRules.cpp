/*
 * Stateless integer geometry in two groups. One sizes and places the panel window, converting
 * between window and content sizes by twice the shadow margin; the other turns a drag point into a
 * square, picks the tile it lands on and tells on which side of that tile it lies.
 */
#include "QuickAccessRules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace quickaccess {

PanelPlacement planPanelPlacement(const QRect &stored, bool manualSetting, const QRect &primaryArea)
{
    PanelPlacement plan;
    const QRect &r = stored;
    plan.storedUsable = r.right() >= r.left() && r.bottom() >= r.top() && r.width() >= kMinStoredWidth
                        && r.height() >= kMinStoredHeight;
    plan.manualSize = plan.storedUsable && manualSetting;
    if (!plan.storedUsable) {
        // Without a screen the plan goes back with move false and an invalid size, so nothing in
        // it applies.
        if (!primaryArea.isValid())
            return plan;
        const QSize window(kContentWidth + 2 * kShadowMargin, kMinContentHeight + 2 * kShadowMargin);
        plan.contentSize = QSize(kContentWidth, kMinContentHeight);
        plan.move = true;
        // On a 1920 x 1040 area at the origin the 540 x 416 window goes to x = 690, y = 603. Top
        // plus height is used because QRect::bottom() is one less than that sum.
        plan.topLeft = QPoint(primaryArea.left() + (primaryArea.width() - window.width()) / 2,
                              primaryArea.top() + primaryArea.height() - window.height() - kBottomGap);
        return plan;
    }
    plan.move = true;
    plan.topLeft = r.topLeft();
    int height = r.height() - 2 * kShadowMargin;
    const int width = plan.manualSize ? std::max(r.width() - 2 * kShadowMargin, kContentWidth) : kContentWidth;
    if (!plan.manualSize)
        height = std::min(height, kMaxAutoContentHeight);
    // The floor comes last and binds both kinds: a stored height of 200 gives 184, raised to 400,
    // while 700 gives 684, which only an automatic size cuts to 558.
    height = std::max(height, kMinContentHeight);
    plan.contentSize = QSize(width, height);
    return plan;
}

int sectionHeight(int tiles, const QMargins &margins, int verticalSpacing)
{
    if (tiles <= 0)
        return 0;
    // With no side margins 524 / 92 gives 5 columns, so 7 tiles take 2 rows. The minimum of 1
    // keeps the division below valid when the margins use up the width.
    const int columns = std::max(1, (kContentWidth - margins.left() - margins.right()) / kRowPitch);
    const int rows = (tiles + columns - 1) / columns;
    return rows * kRowPitch + (rows - 1) * verticalSpacing + margins.top() + margins.bottom();
}

int automaticContentHeight(int applicationHeight, int folderHeight, int titleHeight)
{
    const int height = applicationHeight + folderHeight + kChromeHeight + titleHeight;
    return std::clamp(height, kMinContentHeight, kMaxAutoContentHeight);
}

DropSides dropSidesBetween(const QPoint &a, const QPoint &b)
{
    // x is the row, y the column.
    if (a.x() == b.x())
        return a.y() >= b.y() ? DropSides{DropLeft, DropRight} : DropSides{DropRight, DropLeft};
    if (a.y() == b.y())
        return a.x() < b.x() ? DropSides{DropBottom, DropTop} : DropSides{DropTop, DropBottom};
    return DropSides{DropRight, DropLeft};
}

QRect dragSquareAt(const QPoint &point)
{
    const int half = kDragSquare / 2;
    return QRect(point.x() - half, point.y() - half, kDragSquare, kDragSquare);
}

int bestDropCandidate(const QRect &square, const QVector<QRect> &candidates)
{
    const QPoint c = square.center();
    int best = -1;
    long long bestArea = 0;
    int nearest = INT_MAX;
    for (int i = 0; i < candidates.size(); ++i) {
        const QRect &r = candidates.at(i);
        if (r.intersects(square)) {
            const QRect overlap = r.intersected(square);
            const long long area = (long long)overlap.width() * overlap.height();
            if (area > bestArea) {
                bestArea = area;
                best = i;
            }
            continue;
        }
        // Distance counts only until some candidate overlaps; a later overlap still replaces the
        // nearest one, as its area exceeds 0.
        const int distance = (r.center() - c).manhattanLength();
        if (distance < nearest) {
            nearest = distance;
            if (best < 0 || bestArea == 0)
                best = i;
        }
    }
    return best;
}

DropDirection dropDirection(const QRect &square, const QRect &tile)
{
    const QPoint d = square.center() - tile.center();
    DropDirection direction;
    // Equal offsets count as vertical, and a square centred exactly on the tile comes out as after
    // it.
    direction.horizontal = std::abs(d.x()) > std::abs(d.y());
    direction.before = direction.horizontal ? d.x() < 0 : d.y() < 0;
    return direction;
}

} // namespace quickaccess
