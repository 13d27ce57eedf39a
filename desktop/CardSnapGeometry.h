#pragma once

// The arithmetic of card snapping: while a card is moved or resized, its
// edges align with the edges of other cards, or it is placed beside another
// card with a fixed gap, within small thresholds (8 px, 14 px while it keeps
// the snap of the previous step). CardSnapper applies it to the real cards.
//
// Rectangles are in screen coordinates with inclusive edges (right = left +
// width - 1). A card's window includes an 8 px shadow margin; snapping works
// on the inner rectangles (the window shrunk by 8 on every side), so placing
// a card before or after another leaves 6 free pixels between the two.
// Targets are identified by an opaque pointer (the card); they compare by
// identity.

#include <QRect>
#include <QSize>
#include <QVector>

#include <array>

enum SnapKind : int {
    SnapNone = 0,
    SnapAlignStart = 1, // the card's inner start edge becomes the target's
    SnapAlignEnd = 2,   // the card's inner end edge becomes the target's
    SnapBefore = 3,     // the card's inner end edge becomes the target's start - 7
    SnapAfter = 4,      // the card's inner start edge becomes the target's end + 7
};

using SnapTargetId = const void *;

struct SnapTarget
{
    SnapTargetId id = nullptr;
    QRect rect; // the target's inner rectangle
};

// One snap step. Guide 0 is the vertical line of the x snap, guide 1 the
// horizontal line of the y snap, guides 2 and 3 the markers on the x and y
// target's edge for kinds 3 and 4; unused guides are QRect().
struct SnapResult
{
    int dx = 0;
    int dy = 0;
    SnapTargetId xTarget = nullptr;
    int xKind = SnapNone;
    SnapTargetId yTarget = nullptr;
    int yKind = SnapNone;
    std::array<QRect, 4> guides{};

    bool snaps() const { return xKind != SnapNone || yKind != SnapNone; }
};

constexpr int kSnapMargin = 8;           // the card's shadow margin
constexpr int kSnapGap = 7;              // start of the next card after an end edge
constexpr int kSnapThreshold = 8;        // a new snap
constexpr int kSnapStickyThreshold = 14; // the snap of the previous step
constexpr int kSnapMinimumOverlap = 24;  // side by side needs this much overlap

// The correction for a moved window rectangle `proposed` inside the work area.
SnapResult snapMoveRect(const QRect &workArea, const QRect &proposed, const QVector<SnapTarget> &targets,
                        const SnapResult &previous);
// The correction for a resized window rectangle; edges: 1 top, 2 left,
// 4 right, 8 bottom. The result's dx goes to the moving x edge, dy to the
// moving y edge.
SnapResult snapResizeRect(const QRect &proposed, const QRect &workArea, int edges, const QSize &minimumSize,
                          const QSize &maximumSize, const QVector<SnapTarget> &targets,
                          const SnapResult &previous);
// The guide lines of a result for the snapped inner rectangle.
void snapGuideLines(SnapResult &result, const QRect &snapped, const QVector<SnapTarget> &targets);
