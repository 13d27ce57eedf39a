// The geometry side of QDialogSkinBase: the title-drag and resize hooks that
// ask the host to snap, the clamp to the work area, the layout modes, the
// fold, park and restore animations and the animated expand and collapse.

#include "QDialogSkinBase.h"

#include "cards/views/QCardHost.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/menu/FacileMenu.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kAnimationMs = 220;

enum Edge { EdgeLeft, EdgeTop, EdgeRight, EdgeBottom };

// The 4 px strip along `edge` of the area E that keeps g's extent along it.
QRect stripAt(Edge edge, const QRect &g, const QRect &e)
{
    // QRect corners are inclusive, so + 3 gives 4 px: with e.left() at 0 the strip covers columns
    // 0 to 3. A card at (0, 100) of 316 x 416 becomes (0, 100) of 4 x 416.
    switch (edge) {
    case EdgeLeft: return QRect(QPoint(e.left(), g.top()), QPoint(e.left() + 3, g.bottom()));
    case EdgeTop: return QRect(QPoint(g.left(), e.top()), QPoint(g.right(), e.top() + 3));
    case EdgeRight: return QRect(QPoint(e.right() - 3, g.top()), QPoint(e.right(), g.bottom()));
    case EdgeBottom: return QRect(QPoint(g.left(), e.bottom() - 3), QPoint(g.right(), e.bottom()));
    }
    return QRect();
}

bool isStrip(const QRect &r)
{
    // An inclusive difference of 3 is a side of 4 px, matching stripAt.
    return r.right() - r.left() == 3 || r.bottom() - r.top() == 3;
}

} // namespace

// --- hooks of the window helper ---------------------------------------------------------

bool QDialogSkinBase::canStartTitleDrag(const QPoint &p) const
{
    // Starts at the deepest child and climbs, so a press on something inside a button counts as
    // the button. Where childAt finds nothing the loop is skipped and the drag may start.
    for (QWidget *w = childAt(p); w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QAbstractButton *>(w))
            return false;
    }
    return true;
}

QPoint QDialogSkinBase::adjustMovePosition(const QPoint &p)
{
    QCardHost *host = QCardHost::parentHost(this);
    if (!host)
        return p;
    // The host answers with an offset, not a position; 0 stands for no resized edge, that is, a
    // move.
    return p + host->snapCardGeometry(this, QRect(p, frameSize()), 0);
}

QRect QDialogSkinBase::adjustResizeGeometry(const QRect &proposed, Qt::Edges edges)
{
    QCardHost *host = QCardHost::parentHost(this);
    if (!host)
        return proposed;
    QRect r = proposed;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->availableGeometry();
        // Each dragged edge is held inside the work area, but the minimum size has the last word.
        // With the right edge at 499 and a minimum width of 200 the left edge goes no further than
        // 300, and one dragged to -20 stops at 0 when the area begins there.
        const QSize m = minimumSize().expandedTo(QSize(1, 1));
        if (edges & Qt::LeftEdge)
            r.setLeft(std::min(std::max(r.left(), a.left()), r.right() - m.width() + 1));
        if (edges & Qt::RightEdge)
            r.setRight(std::max(std::min(r.right(), a.right()), r.left() + m.width() - 1));
        if (edges & Qt::TopEdge)
            r.setTop(std::min(std::max(r.top(), a.top()), r.bottom() - m.height() + 1));
        if (edges & Qt::BottomEdge)
            r.setBottom(std::max(std::min(r.bottom(), a.bottom()), r.top() + m.height() - 1));
    }
    // Snapping sees the limited rectangle, and the offset goes only to the edges being dragged, so
    // the opposite side stays where it is.
    const QPoint d = host->snapCardGeometry(this, r, int(edges));
    if (edges & Qt::LeftEdge)
        r.setLeft(r.left() + d.x());
    if (edges & Qt::RightEdge)
        r.setRight(r.right() + d.x());
    if (edges & Qt::TopEdge)
        r.setTop(r.top() + d.y());
    if (edges & Qt::BottomEdge)
        r.setBottom(r.bottom() + d.y());
    return r;
}

// --- keeping the card on the screen -------------------------------------------------------

void QDialogSkinBase::keepOnScreen()
{
    // setCardGeometry below changes the window and can lead back here through the slots; the flag
    // ends that round. During an animation the clamp would fight the running frames.
    if (m_settingGeometry || m_animating)
        return;
    refreshHelperWorkArea();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect a = screen ? screen->availableGeometry() : QRect();
    if (!a.isValid())
        return;
    // Taken in global coordinates, like the work area it is compared with.
    const QRect f(mapToGlobal(QPoint(0, 0)), frameSize());
    const int w = std::min(f.width(), a.width());
    const int h = std::min(f.height(), a.height());
    // For a work area from 0 to 1919 and a card 316 wide at 1700, x becomes 1919 - 316 + 1 = 1604.
    // A card larger than the area was already cut to its size above and starts at its left edge.
    const int x = std::max(a.left(), std::min(f.left(), std::max(a.left(), a.right() - w + 1)));
    const int y = std::max(a.top(), std::min(f.top(), std::max(a.top(), a.bottom() - h + 1)));
    if (QRect(x, y, w, h) == f)
        return;
    QRect r(x, y, w, h);
    // setGeometry of a child expects the parent's coordinates, so the global corner is converted
    // back.
    if (parentWidget())
        r.moveTopLeft(parentWidget()->mapFromGlobal(r.topLeft()));
    setCardGeometry(r, true);
}

void QDialogSkinBase::setCardGeometry(const QRect &rect, bool save)
{
    if (rect.isValid() && rect != geometry()) {
        // Raised only around setGeometry, so that the saving slots ignore changes reported during
        // the call.
        m_settingGeometry = true;
        setGeometry(rect);
        m_settingGeometry = false;
        if (save) {
            m_deskSettings.setPos(rect.topLeft());
            // The position has just been written, so the next mouse release has nothing left to
            // finish.
            m_geometryDirty = false;
        }
        return;
    }
    if (save)
        m_deskSettings.setPos(pos());
}

void QDialogSkinBase::resetDragState()
{
    if (QFramelessWindowHelper *h = helper())
        h->resetDragState();
}

void QDialogSkinBase::updateResizeMode()
{
    QFramelessWindowHelper *h = helper();
    if (!h)
        return;
    // Brings back the borders that startGeometryAnimation hides.
    h->setBordersVisible(true);
    const bool fixed = m_deskSettings.fixed();
    if (m_deskSettings.expanded()) {
        // The 16 px are the two margins: a minimum content of 200 x 100 asks for a window of 216 x
        // 116.
        setMinimumSize(m_minimumContentSize + QSize(16, 16));
        h->setResizable(!fixed);
        h->titleDragEnabled = !fixed;
    } else {
        setMinimumSize(m_minimumContentSize.width() + 16, m_collapsedHeight + 16);
        h->setResizable(false);
    }
}

// --- animations -------------------------------------------------------------------------------

void QDialogSkinBase::startGeometryAnimation(const QRect &from, const QRect &to)
{
    if (m_animating)
        return;
    // The target's shape alone tells folding from returning.
    const bool toStrip = isStrip(to);
    QFramelessWindowHelper *h = helper();
    h->setBordersVisible(false);
    if (toStrip) {
        // Qt does not let a widget go below its minimum size, so the limit on the thin side is
        // lowered before the first frame; updateResizeMode restores it after the way back.
        if (to.right() - to.left() == 3)
            setMinimumWidth(4);
        else
            setMinimumHeight(4);
        h->setResizable(false);
    } else {
        // Cleared at the start of the way back, whereas folding sets it only in
        // finishGeometryAnimation.
        m_folded = false;
    }
    runGeometryAnimation(from, to, [this, toStrip]() { finishGeometryAnimation(toStrip); });
}

void QDialogSkinBase::runGeometryAnimation(const QRect &from, const QRect &to, std::function<void()> finished)
{
    // Set before start(), which already applies the first value, so that the resize and save
    // handlers see it. The `finished` callback has to clear it again, or the card would stay
    // blocked for folding and animations.
    m_animating = true;
    auto *animation = new QPropertyAnimation(this, "geometry", this);
    // The animation is still emitting its signal here, hence deleteLater and no direct delete. As
    // a child of the card it also goes away with the card.
    connect(animation, &QPropertyAnimation::finished, this, [animation, finished]() {
        animation->deleteLater();
        finished();
    });
    animation->setDuration(kAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

void QDialogSkinBase::finishGeometryAnimation(bool toStrip)
{
    if (!toStrip) {
        updateResizeMode();
        // Written directly, because slotPositionChanged ignored the moves of the animation. The
        // position of a strip is not written, so the file keeps that of the open card.
        m_deskSettings.setPos(pos());
    }
    m_folded = toStrip;
    m_animating = false;
    slotWallpaperChanged();
    update();
}

bool QDialogSkinBase::animateToGeometry(const QRect &rect)
{
    if (m_animating || !rect.isValid())
        return false;
    // Already in place: there is nothing to animate, but the folded flag and the size limits still
    // have to return to normal.
    if (geometry() == rect) {
        m_folded = false;
        updateResizeMode();
        slotWallpaperChanged();
        update();
        return true;
    }
    m_restoreRect = rect;
    startGeometryAnimation(geometry(), rect);
    return true;
}

// --- folding -------------------------------------------------------------------------------------

QRect QDialogSkinBase::foldArea() const
{
    // Falls back from the work area to the parent's whole surface and last to the screen.
    const QRect work = workAreaRelativeToScreen();
    if (work.isValid())
        return work;
    if (QWidget *parent = parentWidget())
        return QRect(0, 0, parent->width(), parent->height());
    return screenGeometry(true);
}

void QDialogSkinBase::autoFold(bool force)
{
    QCardHost *host = QCardHost::instance();
    // Tested before `force`, so clean mode holds the card against forced calls as well.
    if (m_inCleanMode || (host && host->isCleanMode()))
        return;
    if (!force) {
        const QFramelessWindowHelper *h = helper();
        if ((h && h->isDragging()) || !QSettingManager::instance()->cardAutoFold() || m_deskSettings.fixed())
            return;
    }
    if (m_animating)
        return;
    const QRect e = foldArea();
    const QRect g = geometry();
    // Derived anew from the real size, not trusted from before. Up to 5 px is a strip; a side of
    // exactly 16 is nothing but the two margins.
    m_folded = g.width() <= 5 || g.height() <= 5 || g.width() == 16 || g.height() == 16;
    // While a FacileMenu exists beneath the card in the object tree, the card stays put under it.
    if (findChild<FacileMenu *>())
        return;
    // Only an open card is held by the pointer; a strip has to open right under it.
    if (!m_folded && QRect(mapToGlobal(QPoint(0, 0)), size()).contains(QCursor::pos()))
        return;

    Edge edge;
    // The first match wins, so a card in the top left corner folds to the left. Reaching past an
    // edge counts as touching it, and a card away from all four edges stays as it is.
    if (g.left() <= e.left())
        edge = EdgeLeft;
    else if (g.top() <= e.top())
        edge = EdgeTop;
    else if (g.right() >= e.right())
        edge = EdgeRight;
    else if (g.bottom() >= e.bottom())
        edge = EdgeBottom;
    else
        return;

    QRect target;
    if (m_folded) {
        // A strip without a rectangle to return to stays as it is.
        if (!m_restoreRect.isValid())
            return;
        target = m_restoreRect;
        // The stored rectangle is shifted onto the strip's edge, so the opened card touches it
        // again and can fold there next time.
        switch (edge) {
        case EdgeLeft: target.moveLeft(e.left()); break;
        case EdgeTop: target.moveTop(e.top()); break;
        case EdgeRight: target.moveRight(e.right()); break;
        case EdgeBottom: target.moveBottom(e.bottom()); break;
        }
    } else {
        // Remembered before the card shrinks, as the way back depends on it.
        m_restoreRect = g;
        target = stripAt(edge, g, e);
    }
    startGeometryAnimation(g, target);
}

QRect QDialogSkinBase::normalGeometry() const
{
    const QRect g = geometry();
    // The size is tested too, because m_folded is set only when the folding animation has ended.
    if (!m_folded && g.width() > 5 && g.height() > 5)
        return g;
    return m_restoreRect.isValid() ? m_restoreRect : g;
}

bool QDialogSkinBase::edgeParkGeometry(QRect &from, QRect &to) const
{
    const QRect e = foldArea();
    if (!e.isValid())
        return false;
    const QRect g = geometry();
    if (!g.isValid())
        return false;
    // Written only after both checks, so the caller's rectangles are untouched when false is
    // returned.
    from = g;
    const int left = g.left() - e.left();
    const int top = g.top() - e.top();
    const int right = e.right() - g.right();
    const int bottom = e.bottom() - g.bottom();
    const int m1 = top < left ? top : left;
    Edge edge;
    // The strict comparisons settle ties. With left 40, top 40, right 500 and bottom 40, bottom is
    // not below min(500, 40), right not below 40 and top not below left, so left is chosen.
    if (bottom < std::min(right, m1))
        edge = EdgeBottom;
    else if (right < m1)
        edge = EdgeRight;
    else if (top < left)
        edge = EdgeTop;
    else
        edge = EdgeLeft;
    to = stripAt(edge, g, e);
    return true;
}

// --- expanded and collapsed ---------------------------------------------------------------------

void QDialogSkinBase::setCardExpanded(bool expand, bool autoFoldAfter, bool animate)
{
    if (animate && m_animating)
        return;
    const QRect g = geometry();
    QRect target = g;
    if (expand) {
        setMinimumHeight(m_minimumContentSize.height() + 16);
        // The stored height is that of the content: with top 100 and height 400 the bottom is 515,
        // a window of 416 px, margins included.
        target.setBottom(g.top() + m_deskSettings.size().height() + 15);
    } else {
        // Hidden before the card shrinks, while expanding shows the content only after the full
        // height is reached. The lower minimum has to come first as well, or it would stop the
        // shrinking.
        setExpandedContentVisible(false);
        setMinimumHeight(m_collapsedHeight + 16);
        target.setBottom(g.top() + m_collapsedHeight + 15);
    }
    // Stored before the geometry changes, so the code that runs at the end already reads the new
    // state.
    m_deskSettings.setExpanded(expand);
    if (!animate) {
        setGeometry(target);
        finishExpandedLayout(expand);
        if (autoFoldAfter)
            autoFold(false);
        return;
    }
    runGeometryAnimation(g, target, [this, expand, autoFoldAfter]() {
        // Cleared first: autoFold returns at once while the flag is set, and the blur is rebuilt
        // only outside an animation.
        m_animating = false;
        slotWallpaperChanged();
        update();
        finishExpandedLayout(expand);
        if (autoFoldAfter)
            autoFold(false);
    });
}

void QDialogSkinBase::finishExpandedLayout(bool expand)
{
    QFramelessWindowHelper *h = helper();
    if (!expand) {
        h->setResizable(false);
        return;
    }
    setExpandedContentVisible(true);
    h->setResizable(!m_deskSettings.fixed());
    // Waits for one turn of the event loop, in which the card may have been hidden or collapsed
    // again, hence the second look at both. With the card as context the call is dropped if the
    // card is deleted.
    QTimer::singleShot(0, this, [this]() {
        if (isVisible() && m_deskSettings.expanded())
            expandedLayoutReady();
    });
}
