/*
 * Works out how far a moved or resized card must shift to meet a neighbour's edge. Both entry
 * points shrink the window to its inner rectangle, collect x and y candidates separately, and let
 * bestPair() pick the lowest score that passes their accept test; the chosen deltas then place the
 * guide lines. Nothing is kept between calls: the caller hands the previous result back in, and
 * that is what makes a snap stick. A default SnapResult means no correction.
 */
#include "CardSnapGeometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>

namespace {

enum Axis { AxisX = 0, AxisY = 1 };

int startOf(const QRect &r, Axis a)
{
    return a == AxisX ? r.left() : r.top();
}

int endOf(const QRect &r, Axis a)
{
    return a == AxisX ? r.right() : r.bottom();
}

// One possible correction along one axis. The default value, with no target and delta 0, stands
// for leaving that axis alone.
struct Candidate
{
    SnapTargetId target = nullptr;
    int kind = SnapNone;
    int delta = 0;
    bool sticky = false;

    bool snaps() const { return kind != SnapNone; }
    bool besideTarget() const { return kind == SnapBefore || kind == SnapAfter; }
};

// A window spanning 100 to 299 has an inner span of 108 to 291. At 16 px or less in either
// direction the result is invalid, which the callers test for.
QRect inner(const QRect &window)
{
    return window.adjusted(kSnapMargin, kSnapMargin, -kSnapMargin, -kSnapMargin);
}

qint64 overlapArea(const QRect &a, const QRect &b)
{
    const QRect i = a.intersected(b);
    // Widened before multiplying so that large rectangles cannot overflow int.
    return i.isEmpty() ? 0 : qint64(i.width()) * qint64(i.height());
}

// Whether `moved` covers some target more than `before` did.
bool coversMore(const QRect &moved, const QRect &before, const QVector<SnapTarget> &targets)
{
    // Compared target by target: an overlap that exists already is tolerated as long as it does
    // not grow, and less overlap with one card does not pay for more with another.
    for (const SnapTarget &t : targets) {
        if (overlapArea(moved, t.rect) > overlapArea(before, t.rect))
            return true;
    }
    return false;
}

const SnapTarget *findTarget(const QVector<SnapTarget> &targets, SnapTargetId id)
{
    for (const SnapTarget &t : targets) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

bool isSticky(const SnapResult &previous, Axis axis, SnapTargetId target, int kind)
{
    const SnapTargetId t = axis == AxisX ? previous.xTarget : previous.yTarget;
    const int k = axis == AxisX ? previous.xKind : previous.yKind;
    // Both must match: going from one edge of the same target to another counts as a new snap with
    // the smaller threshold.
    return t == target && k == kind;
}

// A candidate stays within its threshold (larger when it keeps the last
// step's snap) and keeps the moved edges strictly inside the work area.
bool withinThreshold(const Candidate &c)
{
    // Limits are inclusive: a delta of 12 is refused for a new snap but kept for a sticky one, up
    // to 14.
    return std::abs(c.delta) <= (c.sticky ? kSnapStickyThreshold : kSnapThreshold);
}

QVector<Candidate> moveCandidates(Axis axis, const QRect &w, const QRect &p, const QRect &i,
                                  const QVector<SnapTarget> &targets, const SnapResult &previous)
{
    // The leading default candidate lets the other axis snap alone.
    QVector<Candidate> out{Candidate()};
    // A card flush with the work area's edge does not snap along this axis.
    if (startOf(p, axis) == startOf(w, axis) || endOf(p, axis) == endOf(w, axis))
        return out;
    for (const SnapTarget &t : targets) {
        // Indexed by SnapKind, with slot 0 as filler, so the order must follow the enum. For a
        // card whose inner end is 299 and a target starting at 310, SnapBefore gives 310 - 299 - 7
        // = 4; the card then ends at 303 and pixels 304 to 309 stay free.
        const int deltas[5] = {0, startOf(t.rect, axis) - startOf(i, axis), endOf(t.rect, axis) - endOf(i, axis),
                               startOf(t.rect, axis) - endOf(i, axis) - kSnapGap,
                               endOf(t.rect, axis) - startOf(i, axis) + kSnapGap};
        for (int kind = SnapAlignStart; kind <= SnapAfter; ++kind) {
            const Candidate c{t.id, kind, deltas[kind], isSticky(previous, axis, t.id, kind)};
            // The bounds test uses the whole window p although the deltas come from the inner
            // rectangle; a move shifts both by the same amount.
            if (withinThreshold(c) && startOf(w, axis) < startOf(p, axis) + c.delta
                && endOf(p, axis) + c.delta < endOf(w, axis))
                out << c;
        }
    }
    return out;
}

std::uintptr_t idKey(SnapTargetId id)
{
    // Integers give a well-defined order, which < on pointers to unrelated objects does not.
    return reinterpret_cast<std::uintptr_t>(id);
}

using MoveScore = std::tuple<int, int, int, int, int, int, int, std::uintptr_t, int, std::uintptr_t, int>;

// Tuples compare left to right and smaller wins, so rewards are negative. Sticky axes count first,
// then both axes snapping to one target, then the larger of the two shifts. With those first two
// equal, shifts of (5, 5) beat (3, 6), since 5 < 6 decides before the sums 10 and 9 are looked at.
// The ids and kinds at the end only settle ties.
MoveScore moveScore(const Candidate &x, const Candidate &y)
{
    const int ax = std::abs(x.delta);
    const int ay = std::abs(y.delta);
    const Candidate &larger = ax >= ay ? x : y;
    const Candidate &other = ax >= ay ? y : x;
    return MoveScore(-(int(x.sticky) + int(y.sticky)), (x.snaps() && y.snaps() && x.target == y.target) ? -1 : 0,
                     std::max(ax, ay), larger.besideTarget() ? -1 : 0, other.besideTarget() ? -1 : 0,
                     (x.snaps() && y.snaps()) ? -1 : 0, ax + ay, idKey(x.target), x.kind, idKey(y.target), y.kind);
}

int verticalOverlap(const QRect &a, const QRect &b)
{
    // Inclusive edges need the + 1: spans 100 to 200 and 180 to 300 share 21 pixels, too few for
    // kSnapMinimumOverlap. Spans that lie apart give zero or less.
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
}

int horizontalOverlap(const QRect &a, const QRect &b)
{
    return std::min(a.right(), b.right()) - std::max(a.left(), b.left()) + 1;
}

SnapResult resultOf(const Candidate &x, const Candidate &y)
{
    SnapResult r;
    r.dx = x.delta;
    r.dy = y.delta;
    r.xTarget = x.target;
    r.xKind = x.kind;
    r.yTarget = y.target;
    r.yKind = y.kind;
    return r;
}

// Offers only the two alignment kinds, since resizing never places a card beside another. An axis
// with no moving edge gets just the default candidate, so its delta stays 0.
QVector<Candidate> resizeEdgeCandidates(Axis axis, bool startMoves, bool endMoves, const QRect &w, const QRect &p,
                                        const QRect &i, const QVector<SnapTarget> &targets,
                                        const SnapResult &previous)
{
    QVector<Candidate> out{Candidate()};
    if (!startMoves && !endMoves)
        return out;
    // The start edge wins if both flags are set, matching the order of the tests in resized().
    const bool start = startMoves;
    if (start ? startOf(p, axis) == startOf(w, axis) : endOf(p, axis) == endOf(w, axis))
        return out;
    for (const SnapTarget &t : targets) {
        if (!t.rect.isValid())
            continue;
        const int kind = start ? SnapAlignStart : SnapAlignEnd;
        const int delta = start ? startOf(t.rect, axis) - startOf(i, axis) : endOf(t.rect, axis) - endOf(i, axis);
        const Candidate c{t.id, kind, delta, isSticky(previous, axis, t.id, kind)};
        // Only the moving edge is checked, as the opposite one stays put.
        const bool inside =
            start ? startOf(w, axis) < startOf(p, axis) + delta : endOf(p, axis) + delta < endOf(w, axis);
        if (withinThreshold(c) && inside)
            out << c;
    }
    return out;
}

// The window rectangle with the deltas applied to its moving edges.
QRect resized(const QRect &p, int edges, int dx, int dy)
{
    QRect r = p;
    if (edges & 2)
        r.setLeft(r.left() + dx);
    else if (edges & 4)
        r.setRight(r.right() + dx);
    if (edges & 1)
        r.setTop(r.top() + dy);
    else if (edges & 8)
        r.setBottom(r.bottom() + dy);
    return r;
}

// The best pair of one x and one y candidate (not both none) by `score`,
// smaller first, among those `accept` takes; a pair that ties keeps the
// earlier one. False when no pair is taken.
template<typename Score, typename ScoreFn, typename AcceptFn>
bool bestPair(const QVector<Candidate> &xs, const QVector<Candidate> &ys, ScoreFn score, AcceptFn accept,
              Candidate *bestX, Candidate *bestY)
{
    bool found = false;
    Score best;
    for (const Candidate &x : xs) {
        for (const Candidate &y : ys) {
            // Two default candidates would mean no snap at all, which the false return already
            // expresses.
            if (!x.snaps() && !y.snaps())
                continue;
            const Score s = score(x, y);
            // The score is tested first, so accept, which walks the targets, runs only for pairs
            // that could win. A refused pair leaves the best one so far untouched.
            if ((found && !(s < best)) || !accept(x, y))
                continue;
            found = true;
            best = s;
            *bestX = x;
            *bestY = y;
        }
    }
    return found;
}

} // namespace

SnapResult snapMoveRect(const QRect &w, const QRect &p, const QVector<SnapTarget> &targets,
                        const SnapResult &previous)
{
    const QRect i = inner(p);
    // A window reaching outside the work area gets no correction at all, not even on the axis that
    // still fits.
    if (!w.contains(p) || !i.isValid())
        return SnapResult();
    const QVector<Candidate> xs = moveCandidates(AxisX, w, p, i, targets, previous);
    const QVector<Candidate> ys = moveCandidates(AxisY, w, p, i, targets, previous);

    Candidate bestX, bestY;
    const auto accept = [&](const Candidate &x, const Candidate &y) {
        // Judged with both deltas applied, because a y shift can create or remove the overlap that
        // an x placement needs.
        const QRect moved = i.translated(x.delta, y.delta);
        // findTarget() cannot return null here: a candidate beside a target took its id from this
        // same list.
        if (x.besideTarget() && verticalOverlap(moved, findTarget(targets, x.target)->rect) < kSnapMinimumOverlap)
            return false;
        if (y.besideTarget()
            && horizontalOverlap(moved, findTarget(targets, y.target)->rect) < kSnapMinimumOverlap)
            return false;
        return !coversMore(moved, i, targets);
    };
    if (!bestPair<MoveScore>(xs, ys, moveScore, accept, &bestX, &bestY))
        return SnapResult();
    SnapResult result = resultOf(bestX, bestY);
    snapGuideLines(result, i.translated(result.dx, result.dy), targets);
    return result;
}

SnapResult snapResizeRect(const QRect &p, const QRect &w, int edges, const QSize &minimumSize,
                          const QSize &maximumSize, const QVector<SnapTarget> &targets, const SnapResult &previous)
{
    const QRect i = inner(p);
    if (!w.contains(p) || !i.isValid())
        return SnapResult();
    // Bits 2 and 4 are the left and right edges, 1 and 8 the top and bottom; each becomes a bool
    // here.
    const QVector<Candidate> xs = resizeEdgeCandidates(AxisX, edges & 2, edges & 4, w, p, i, targets, previous);
    const QVector<Candidate> ys = resizeEdgeCandidates(AxisY, edges & 1, edges & 8, w, p, i, targets, previous);

    using ResizeScore = std::tuple<int, int, int, int, std::uintptr_t, std::uintptr_t>;
    const auto score = [](const Candidate &x, const Candidate &y) {
        const int ax = std::abs(x.delta);
        const int ay = std::abs(y.delta);
        // Unlike a move, the number of snapping axes ranks right after stickiness, so shifts of 8
        // on both axes beat a single shift of 1.
        return ResizeScore(-(int(x.sticky) + int(y.sticky)), -(int(x.snaps()) + int(y.snaps())), std::max(ax, ay),
                           ax + ay, idKey(x.target), idKey(y.target));
    };
    const auto accept = [&](const Candidate &x, const Candidate &y) {
        const QRect r = resized(p, edges, x.delta, y.delta);
        // The size limits apply to the whole window, shadow margin included.
        if (r.width() < minimumSize.width() || r.height() < minimumSize.height() || r.width() > maximumSize.width()
            || r.height() > maximumSize.height())
            return false;
        const QRect ri = inner(r);
        return ri.isValid() && !coversMore(ri, i, targets);
    };
    Candidate bestX, bestY;
    if (!bestPair<ResizeScore>(xs, ys, score, accept, &bestX, &bestY))
        return SnapResult();
    SnapResult result = resultOf(bestX, bestY);
    snapGuideLines(result, inner(resized(p, edges, result.dx, result.dy)), targets);
    return result;
}

void snapGuideLines(SnapResult &result, const QRect &s, const QVector<SnapTarget> &targets)
{
    for (int axis = AxisX; axis <= AxisY; ++axis) {
        const Axis a = Axis(axis);
        const int kind = a == AxisX ? result.xKind : result.yKind;
        const SnapTarget *target = findTarget(targets, a == AxisX ? result.xTarget : result.yTarget);
        // An axis without a snap, or whose target is not in the list, leaves its guides as they
        // were passed in.
        if (kind == SnapNone || !target)
            continue;
        const QRect t = target->rect;
        // The union makes the line run along both the card and its target.
        QRect u = s.united(t);
        // An aligned edge shows along every card that shares it.
        if (kind == SnapAlignStart || kind == SnapAlignEnd) {
            for (const SnapTarget &other : targets) {
                // Exact equality works because s already has the correction applied.
                const bool shares = kind == SnapAlignStart ? startOf(other.rect, a) == startOf(s, a)
                                                           : endOf(other.rect, a) == endOf(s, a);
                if (shares)
                    u = u.united(other.rect);
            }
        }
        int line = 0;
        // For a target from 310 to 500, SnapBefore draws its line at 309 and SnapAfter at 501,
        // just outside the target. The markers are two pixels thick and lie inside it, at 310 to
        // 311 or 499 to 500.
        switch (kind) {
        case SnapAlignStart: line = startOf(s, a); break;
        case SnapAlignEnd: line = endOf(s, a); break;
        case SnapBefore: line = startOf(t, a) - 1; break;
        default: line = endOf(t, a) + 1; break;
        }
        const bool beside = kind == SnapBefore || kind == SnapAfter;
        const int marker = kind == SnapBefore ? startOf(t, a) : endOf(t, a) - 1;
        if (a == AxisX) {
            // Both corners share one x, and QRect counts corners inclusively, so the line is one
            // pixel wide.
            result.guides[0] = QRect(QPoint(line, u.top()), QPoint(line, u.bottom()));
            if (beside)
                result.guides[2] = QRect(QPoint(marker, t.top()), QPoint(marker + 1, t.bottom()));
        } else {
            result.guides[1] = QRect(QPoint(u.left(), line), QPoint(u.right(), line));
            if (beside)
                result.guides[3] = QRect(QPoint(t.left(), marker), QPoint(t.right(), marker + 1));
        }
    }
}
