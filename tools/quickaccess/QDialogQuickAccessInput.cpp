// The quick-access panel's mouse and keyboard side: the routing of the
// tiles', the scroll area's and the panel's own events, the selection
// (click, Ctrl+click, rubber band), the context menus' trigger, and
// reordering tiles within a section by dragging them, with drop marks and a
// floating preview. A finished reorder writes the whole order to the store.

#include "QDialogQuickAccess.h"

#include "cards/QDragItem.h"
#include "tools/quickaccess/store/QFrequentManager.h"
#include "tools/quickaccess/store/QuickAccessRules.h"

#include "widgets/layout/QFlowLayout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTimer>
#include <QVariant>

#include <json/json.h>

#include <cstdlib>

using quickaccess::QQuickItem;

namespace {

// Marks that no target has been computed since the last reset. A release in this state leaves the
// order alone, which is how a plain click on a tile passes through the drag code without moving
// anything.
const QPoint kNoDropTarget(-2, -2);
const QPoint kAfterLastTile(-1, -1);

// Reads a tile's cell from the dynamic property row_col. A null widget or an unset property gives
// (0, 0), which cannot be told apart from a stored (0, 0).
QPoint rowColumnOf(const QWidget *widget)
{
    return widget ? widget->property("row_col").toPoint() : QPoint();
}

bool isMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove
           || type == QEvent::MouseButtonRelease;
}

// Qt reports the second press of a quick pair as a double click instead of a press, so both count.
// Otherwise that second press would start neither a drag nor a Ctrl+click.
bool isPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

} // namespace

// The result is in panel coordinates, the same as the positions the drag handlers receive, so it
// can be compared with the drag square directly. The widget must be a descendant of the panel, as
// mapTo() requires.
QRect QDialogQuickAccess::rectInPanel(const QWidget *widget) const
{
    return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
}

// ---- event routing --------------------------------------------------------------

bool QDialogQuickAccess::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_scroll) // still being built
        return QDialogEx::eventFilter(watched, event);
    QWidget *viewport = scrollViewport();
    // If the viewport loses the mouse grab in the middle of a band, the release may never arrive,
    // so the band ends here.
    if (watched == viewport && event->type() == QEvent::UngrabMouse && m_bandActive)
        endRubberBand();
    if ((watched == viewport || watched == m_content) && isMouseEvent(event->type())
        && event->type() != QEvent::MouseButtonDblClick) {
        if (rubberBandEvent(static_cast<QMouseEvent *>(event)))
            return true;
    }
    if (auto *tile = qobject_cast<QQuickItem *>(watched)) {
        // Only tiles still listed in m_tiles are handled. For their mouse events the answer of
        // filterTileEvent() is final and the base class filter is not asked.
        if (m_tiles.contains(tile) && isMouseEvent(event->type()))
            return filterTileEvent(tile, event);
    }
    if (watched == this && filterPanelEvent(event))
        return true;
    return QDialogEx::eventFilter(watched, event);
}

// Returning true swallows the event; returning false lets the tile handle it as well. Ctrl+click
// and the right button are settled first, and what remains is passed on to the panel's own mouse
// handlers.
bool QDialogQuickAccess::filterTileEvent(QQuickItem *tile, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QEvent::Type type = event->type();
    if (isPress(type) && mouse->button() == Qt::LeftButton) {
        if (mouse->modifiers() & Qt::ControlModifier) {
            // The press is only remembered; the selection toggles on release. As the press is
            // swallowed here, the tile sees no click and the panel records no start of a drag.
            m_ctrlTile = tile;
            return true;
        }
        m_ctrlTile = nullptr;
        clearSelection();
    }
    if (m_ctrlTile) {
        // While a Ctrl+click is pending, moves are swallowed too, so moving with Ctrl held never
        // drags a tile.
        if (type == QEvent::MouseMove)
            return true;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            // The toggle needs the release to fall inside the pressed tile. Letting go elsewhere
            // cancels the click and leaves the selection as it was.
            if (m_ctrlTile == tile && tile->rect().contains(mouse->pos()))
                tile->setSelected(!tile->isSelected());
            m_ctrlTile = nullptr;
            return true;
        }
    }
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
        // The tile never receives this release because the filter returns true, so its pointer
        // state has to be put back here.
        tile->setPointerState(QQuickItem::PointerNormal);
        emit sigMenuContext(tile);
        return true;
    }

    // Everything else also goes to the panel, in its own coordinates, for the drag.
    const bool dragging = m_preview && m_preview->isVisible();
    // itemAt() and the drag arithmetic work in panel coordinates, so the position is recomputed
    // from the global one. The handlers are called directly with this copy, which therefore does
    // not pass through the event filter again.
    QMouseEvent copy(type, mapFromGlobal(mouse->globalPos()), mouse->globalPos(), mouse->button(),
                     mouse->buttons(), mouse->modifiers());
    QPointer<QQuickItem> guard(tile);
    if (isPress(type)) {
        mousePressEvent(&copy);
    } else if (type == QEvent::MouseMove) {
        mouseMoveEvent(&copy);
    } else {
        mouseReleaseEvent(&copy);
        // The flag was read before the call, because the release handler hides the preview and the
        // drag could no longer be recognised afterwards.
        if (dragging) {
            // A drag never turns into a click on the tile it started from.
            if (guard)
                guard->setPointerState(QQuickItem::PointerNormal);
            return true;
        }
    }
    // Normally false, so the tile still handles its own press, move or click. If the tile was
    // deleted during the forwarding, true keeps Qt from delivering the event to a dead object.
    return !guard;
}

bool QDialogQuickAccess::filterPanelEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // The band, a pending Ctrl+click and a drag all wait for a release that may now go to
        // another window, so they are cancelled before the delayed check starts.
        endRubberBand();
        m_ctrlTile = nullptr;
        endItemDrag();
        // Decided once the activation has settled (the window system reports
        // it in steps): a box or menu of the panel's own takes it without
        // hiding the panel, and the panel takes it back after a box.
        m_deactivationCheck.start();
        return false;
    case QEvent::WindowActivate: m_deactivationCheck.stop(); return false;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // Over an empty area itemAt() gives null, and the signal then carries null instead of
            // a tile.
            emit sigMenuContext(itemAt(mouse->pos()));
            return true;
        }
        return false;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // The drag is ended before hiding, so that the panel does not come back with disabled
            // tiles, drop marks or a floating preview.
            endItemDrag();
            hide();
            return true;
        }
        return false;
    default: return false;
    }
}

QQuickItem *QDialogQuickAccess::itemAt(const QPoint &panelPos) const
{
    const QWidget *viewport = scrollViewport();
    // A tile scrolled out of view still counts as visible to Qt, so the point must first lie
    // within the viewport. Without this test a click on the header or footer could hit a tile
    // hidden beneath it.
    if (!viewport->isVisible() || !viewport->rect().contains(viewport->mapFrom(this, panelPos)))
        return nullptr;
    for (QQuickItem *tile : m_tiles)
        if (tile->isVisible() && tile->rect().contains(tile->mapFrom(this, panelPos)))
            return tile;
    return nullptr;
}

void QDialogQuickAccess::clearSelection()
{
    for (QQuickItem *tile : qAsConst(m_tiles))
        tile->setSelected(false);
}

// ---- rubber band -----------------------------------------------------------------

bool QDialogQuickAccess::rubberBandEvent(QMouseEvent *event)
{
    QWidget *viewport = scrollViewport();
    if (!m_bandActive) {
        if (event->type() != QEvent::MouseButtonPress || event->button() != Qt::LeftButton)
            return false;
        // A band starts only on empty ground, and not while a tile press or a Ctrl+click is
        // pending.
        if (!viewport->isVisible() || m_pressedTile || m_ctrlTile || itemAt(mapFromGlobal(event->globalPos())))
            return false;
        m_bandOrigin = viewport->mapFromGlobal(event->globalPos());
        if (!viewport->rect().contains(m_bandOrigin))
            return false;
        m_bandStartSelection.clear();
        // With Ctrl, the tiles already selected become the base that the band adds to. Without it,
        // the selection starts empty, so a simple click on empty ground deselects everything.
        if (event->modifiers() & Qt::ControlModifier) {
            for (QQuickItem *tile : qAsConst(m_tiles))
                if (tile->isSelected())
                    m_bandStartSelection.insert(tile);
        } else {
            clearSelection();
        }
        m_bandActive = true;
        // The grab keeps moves and the release coming even when the pointer leaves the viewport.
        viewport->grabMouse();
        return true;
    }
    if (event->type() == QEvent::MouseMove && (event->buttons() & Qt::LeftButton)) {
        updateRubberBand(event->globalPos());
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton) {
        updateRubberBand(event->globalPos());
        endRubberBand();
        return true;
    }
    // A move without the left button means the release was missed. The band ends and the selection
    // reached so far stays.
    if (event->type() == QEvent::MouseMove) {
        endRubberBand();
        return true;
    }
    return false;
}

void QDialogQuickAccess::updateRubberBand(const QPoint &global)
{
    QWidget *viewport = scrollViewport();
    const QPoint p = viewport->mapFromGlobal(global);
    // The distance counts only until the band first shows; after that it may shrink to any size.
    // With a start distance of 10, a move by (4, 5) sums to 9 and does nothing, while (6, 5) sums
    // to 11 and shows the band.
    if (m_band->isHidden() && (p - m_bandOrigin).manhattanLength() < QApplication::startDragDistance())
        return;
    const QRect band = QRect(m_bandOrigin, p).normalized() & viewport->rect();
    m_band->setGeometry(band);
    m_band->raise();
    m_band->show();
    for (QQuickItem *tile : qAsConst(m_tiles)) {
        const bool hit = viewport->isAncestorOf(tile) && tile->isVisibleTo(viewport)
                         && QRect(tile->mapTo(viewport, QPoint(0, 0)), tile->size()).intersects(band);
        // The selection is worked out anew on each update, so a tile the band has left again is
        // deselected unless it belonged to the starting selection.
        tile->setSelected(m_bandStartSelection.contains(tile) || hit);
    }
}

void QDialogQuickAccess::endRubberBand()
{
    // The flag is cleared before the grab is released, so an UngrabMouse event arriving through
    // eventFilter() does not call this method again.
    m_bandActive = false;
    m_bandStartSelection.clear();
    if (m_band)
        m_band->hide();
    QWidget *viewport = m_scroll ? scrollViewport() : nullptr;
    if (viewport && QWidget::mouseGrabber() == viewport)
        viewport->releaseMouse();
}

// ---- dragging tiles ------------------------------------------------------------------

void QDialogQuickAccess::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (QQuickItem *tile = itemAt(event->pos())) {
            m_pressedTile = tile;
            if (!m_preview)
                m_preview = new QDragItem(QColor(QStringLiteral("#1A1E2E")), this);
            m_pressPoint = event->pos();
            const QFrequentData &item = tile->itemData();
            // The preview is filled at the press but shown only once the pointer has moved past
            // the threshold.
            m_preview->setDragData(QStringList(), item.icon, quickaccess::kDragSquare, quickaccess::kDragSquare,
                                   item.displayName());
        }
    }
    QDialogEx::mousePressEvent(event);
}

void QDialogQuickAccess::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint moved = event->pos() - m_pressPoint;
    // The threshold applies to each axis separately. If it were 5, a move by (5, 5) would not yet
    // be a drag, but (6, 0) would.
    if (m_pressPoint.isNull() || !m_preview || !m_pressedTile
        || (std::abs(moved.x()) <= quickaccess::kDragThreshold
            && std::abs(moved.y()) <= quickaccess::kDragThreshold)) {
        QDialogEx::mouseMoveEvent(event);
        return;
    }
    const int section = m_pressedTile->itemData().flowIndex;
    if (section != FrequentSectionApps && section != FrequentSectionFolders) {
        QDialogEx::mouseMoveEvent(event);
        return;
    }
    // Runs once, on the first move of a drag: a tile cannot leave its section, so the tiles of the
    // other one are disabled. Both mouseReleaseEvent() and endItemDrag() enable them again.
    if (!m_preview->isVisible())
        setItemsEnabled(false, section);
    const int half = quickaccess::kDragSquare / 2;
    m_preview->move(event->globalPos() - QPoint(half, half));
    m_preview->show();
    for (QQuickItem *tile : qAsConst(m_tiles))
        tile->setDropSide(quickaccess::DropNone);

    const QRect square = quickaccess::dragSquareAt(event->pos());
    // The two lists run in parallel: the index found among the rectangles also names the tile. The
    // dragged tile is left out, so it is never its own candidate.
    QList<QQuickItem *> candidates;
    QVector<QRect> rects;
    for (QQuickItem *tile : qAsConst(m_tiles)) {
        if (tile != m_pressedTile && tile->itemData().flowIndex == section && tile->isVisible()) {
            candidates.append(tile);
            rects.append(rectInPanel(tile));
        }
    }
    const int bestIndex = quickaccess::bestDropCandidate(square, rects);
    if (bestIndex < 0) {
        m_dropTarget = kAfterLastTile;
        QDialogEx::mouseMoveEvent(event);
        return;
    }
    QQuickItem *best = candidates.at(bestIndex);
    const quickaccess::DropDirection direction = quickaccess::dropDirection(square, rects.at(bestIndex));
    QFlowLayout *flow = flowFor(section);
    const int at = flow->indexOf(best);
    QWidget *prev = at > 0 ? flow->itemAt(at - 1)->widget() : nullptr;
    QWidget *next = at + 1 < flow->count() ? flow->itemAt(at + 1)->widget() : nullptr;
    auto *prevTile = qobject_cast<QQuickItem *>(prev);
    auto *nextTile = qobject_cast<QQuickItem *>(next);
    // The target names the cell of the tile to insert before, so "after X" becomes "before the
    // tile following X". With A B C D and C dragged to the far side of B, the target is C's own
    // cell, and the release then changes nothing.
    if (direction.before && prevTile) {
        markDropSides(prevTile, best);
        m_dropTarget = rowColumnOf(best);
    } else if (direction.before) {
        best->setDropSide(direction.horizontal ? quickaccess::DropLeft : quickaccess::DropTop);
        m_dropTarget = rowColumnOf(best);
    } else if (nextTile) {
        markDropSides(best, nextTile);
        m_dropTarget = rowColumnOf(nextTile);
    } else {
        best->setDropSide(direction.horizontal ? quickaccess::DropRight : quickaccess::DropBottom);
        m_dropTarget = kAfterLastTile;
    }
    QDialogEx::mouseMoveEvent(event);
}

void QDialogQuickAccess::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressedTile || !m_preview) {
        QDialogEx::mouseReleaseEvent(event);
        return;
    }
    setItemsEnabled(true, -1);
    for (QQuickItem *tile : qAsConst(m_tiles))
        tile->setDropSide(quickaccess::DropNone);
    const int section = m_pressedTile->itemData().flowIndex;
    if (section == FrequentSectionApps || section == FrequentSectionFolders) {
        // Dropped onto itself: nothing moves.
        const QRect square = quickaccess::dragSquareAt(event->pos());
        QList<QQuickItem *> hits;
        for (QQuickItem *tile : qAsConst(m_tiles))
            if (tile->itemData().flowIndex == section && tile->isVisible() && rectInPanel(tile).intersects(square))
                hits.append(tile);
        // True when the square lies wholly within the dragged tile and touches no other visible
        // tile of the section. A target left from an earlier move is then ignored.
        const bool ontoItself =
            hits.size() == 1 && hits.first() == m_pressedTile && rectInPanel(m_pressedTile).contains(square);
        if (!ontoItself && m_dropTarget != kNoDropTarget && m_dropTarget != rowColumnOf(m_pressedTile)) {
            moveTileTo(m_pressedTile, m_dropTarget);
            commitOrder();
        }
    }
    resetDragState();
    QDialogEx::mouseReleaseEvent(event);
}

void QDialogQuickAccess::moveTileTo(QQuickItem *tile, const QPoint &target)
{
    QFlowLayout *flow = flowFor(tile->itemData().flowIndex);
    int targetIndex = -1;
    if (target != kAfterLastTile) {
        // The target is looked up while the dragged tile is still in the layout; the index is
        // corrected once that tile has been taken out.
        for (int i = 0; i < flow->count(); ++i) {
            if (rowColumnOf(flow->itemAt(i)->widget()) == target) {
                targetIndex = i;
                break;
            }
        }
    }
    // The dragged tile then stands directly before the target tile, or last
    // in its section; the others keep their order. The tile itself moves (it
    // is in the middle of its own mouse handling and must not be deleted).
    const int from = flow->indexOf(tile);
    if (from < 0)
        return;
    // This deletes only the layout item; the tile widget lives on and is inserted again below.
    delete flow->takeAt(from);
    // Taking the tile out shifts the later ones down by one. With A B C D and A moved before D,
    // index 3 becomes 2, which gives B C A D. The value -1 for the last place is never changed.
    if (targetIndex > from)
        --targetIndex;
    flow->insertWidget(tile, targetIndex);
    flow->activate();
    m_tiles.removeOne(tile);
    m_tiles.append(tile);
}

void QDialogQuickAccess::setItemsEnabled(bool enabled, int section)
{
    for (QQuickItem *tile : qAsConst(m_tiles))
        if (section == -1 || tile->itemData().flowIndex != section)
            tile->setEnabled(enabled);
}

void QDialogQuickAccess::markDropSides(QQuickItem *a, QQuickItem *b)
{
    if (!a || !b)
        return;
    const quickaccess::DropSides sides = quickaccess::dropSidesBetween(rowColumnOf(a), rowColumnOf(b));
    a->setDropSide(sides.first);
    b->setDropSide(sides.second);
}

void QDialogQuickAccess::resetDragState()
{
    m_pressedTile = nullptr;
    if (m_preview)
        m_preview->hide();
    // A press point of (0, 0) reads as no press, so further moves are not taken for a drag until a
    // tile is pressed again.
    m_pressPoint = QPoint(0, 0);
    m_dropTarget = kNoDropTarget;
}

// Cancels a drag without moving the tile or writing the order. It returns at once when nothing is
// pending, so it can be called at any time.
void QDialogQuickAccess::endItemDrag()
{
    if (!m_pressedTile && m_pressPoint.isNull() && !(m_preview && m_preview->isVisible()))
        return;
    setItemsEnabled(true, -1);
    for (QQuickItem *tile : qAsConst(m_tiles))
        tile->setDropSide(quickaccess::DropNone);
    resetDragState();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

// ---- the order in the store ---------------------------------------------------------

namespace {

// The index written is the entry's place in the new list, not the one it had in the store.
Json::Value entryOf(const QFrequentData &item, int index)
{
    Json::Value entry(Json::objectValue);
    entry["clientid"] = item.clientId;
    entry["specialtype"] = item.specialType;
    entry["name"] = item.name.toStdString();
    entry["oriname"] = item.oriName.toStdString();
    entry["path"] = item.path.toStdString();
    entry["flowindex"] = item.flowIndex;
    entry["iconpath"] = item.iconPath.toStdString();
    entry["index"] = index;
    return entry;
}

// Whether a stored entry is the one a tile was made from.
bool sameItem(const Json::Value &entry, const QFrequentData &item)
{
    // A missing or non-integer field gives the fallback. A missing clientid thus reads as 0, not
    // as the -1 that marks an item without a client id.
    auto intOf = [&entry](const char *key, int missing) {
        const Json::Value &v = entry[key];
        return v.isInt() ? v.asInt() : missing;
    };
    const int clientId = intOf("clientid", 0);
    const int specialType = intOf("specialtype", FrequentSpecialNone);
    // Identity is tried in order: the client id, then the special type, then the path without
    // regard to case, so C:\Tools and c:\tools are the same item.
    if (item.clientId != -1)
        return clientId == item.clientId;
    if (item.specialType != FrequentSpecialNone)
        return clientId == -1 && specialType == item.specialType;
    const Json::Value &path = entry["path"];
    return clientId == -1 && specialType == FrequentSpecialNone && path.isString()
           && QString::fromStdString(path.asString()).compare(item.path, Qt::CaseInsensitive) == 0;
}

} // namespace

void QDialogQuickAccess::commitOrder()
{
    QList<QFrequentData> items;
    for (int section : {int(FrequentSectionApps), int(FrequentSectionFolders)})
        for (QQuickItem *tile : sectionTiles(section))
            items.append(tile->itemData());

    Json::Value order(Json::arrayValue);
    // The size before appending is the index, so the tiles are numbered 0, 1, 2 and so on, without
    // a break between applications and folders.
    for (const QFrequentData &item : qAsConst(items))
        order.append(entryOf(item, int(order.size())));

    // Entries without a tile (a sticky-notes item where no notes program is
    // installed, an entry whose order key repeats another's) stay in the
    // list, after the tiles, each matched tile accounting for one entry.
    const Json::Value &stored = QFrequentManager::instance()->list();
    if (stored.isArray()) {
        QList<QFrequentData> unmatched = items;
        for (const Json::Value &entry : stored) {
            if (!entry.isObject())
                continue;
            int match = -1;
            for (int i = 0; i < unmatched.size() && match < 0; ++i)
                if (sameItem(entry, unmatched.at(i)))
                    match = i;
            if (match >= 0) {
                // A matched tile is used up. If two stored entries share a path and one tile shows
                // it, the first is accounted for and the second is kept below.
                unmatched.removeAt(match);
                continue;
            }
            Json::Value kept = entry;
            // Numbering continues after the tiles: with five tiles, the first kept entry gets
            // index 5. Its other fields stay as they were stored.
            kept["index"] = int(order.size());
            order.append(kept);
        }
    }
    QFrequentManager::instance()->setFrequentJson(order.toStyledString());
}
