/*
 * Turns a drag position into a new place for a row in the card's list, and keeps the resulting
 * order in the item-order file. There are two routes. dropIndexAt() and moveRowByDrop() go from
 * the cursor to a list index, while markInsertionGap() and moveToInsertionCell() go from the
 * preview rectangle to a grid cell that is kept between the two calls. Both routes change the
 * shared list, hand it to the view and then call save(), which skips the write when the file still
 * matches what was last read or written.
 */
#include "cards/QCardRowOrder.h"
#include "cards/CardsLog.h"

#include "cards/CardItemOrder.h"
#include "cards/QCardContext.h"
#include "cards/QDragItem.h"
#include "cards/QDrapHandler.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardItem.h"
#include "core/CardTypes.h"
#include "core/QDeskSettingManger.h"

#include <QFileInfo>

#include <algorithm>

// Keeps references, not copies, so the card, its list and its settings must outlive this object.
QCardRowOrder::QCardRowOrder(QCardContext &card, QList<DesktopFileRow *> &rows, const QDeskSettingManger &settings)
    : m_card(card)
    , m_rows(rows)
    , m_settings(settings)
{}

int QCardRowOrder::specialRowCount() const
{
    // Only the unbroken run at the front counts: special, special, ordinary, special gives 2. An
    // empty list gives 0.
    int count = 0;
    while (count < m_rows.size() && !m_rows.at(count)->isOrdinary())
        ++count;
    return count;
}

QString QCardRowOrder::specialOrderKey(int specialId)
{
    switch (specialId) {
    case DesktopFileRow::Computer: return QString::fromLatin1(kItemOrderComputer);
    case DesktopFileRow::RecycleBin: return QString::fromLatin1(kItemOrderRecycle);
    case DesktopFileRow::ControlPanel: return QString::fromLatin1(kItemOrderControl);
    default: return QString();
    }
}

int QCardRowOrder::specialIdForOrderKey(const QString &key)
{
    const QString folded = key.toCaseFolded();
    // Steps through the ids by increment, so the special ids must stay consecutive from Computer
    // to ControlPanel.
    for (int id = DesktopFileRow::Computer; id <= DesktopFileRow::ControlPanel; ++id) {
        if (folded == specialOrderKey(id))
            return id;
    }
    return DesktopFileRow::Ordinary;
}

// --- the applications card's re-order -----------------------------------------------------------------------

void QCardRowOrder::clearDropMarkers()
{
    // Goes over the whole list, not just the rows in the model, so a row filtered out after it was
    // marked loses its mark too.
    for (DesktopFileRow *row : qAsConst(m_rows))
        row->setDropEdge(0);
}

bool QCardRowOrder::markRowPair(DesktopFileRow *first, DesktopFileRow *second)
{
    const QModelIndex a = m_card.listView()->fileModel()->indexOf(first);
    const QModelIndex b = m_card.listView()->fileModel()->indexOf(second);
    // A row the model does not hold has no rectangle to compare. Nothing is marked then, and the
    // caller falls back to a single edge.
    if (!a.isValid() || !b.isValid())
        return false;
    const QRect ra = m_card.listView()->visualRect(a);
    const QRect rb = m_card.listView()->visualRect(b);
    // Equal tops mean side by side. Which row comes first is not checked here, so callers must
    // pass the earlier row as first.
    if (ra.top() == rb.top()) {
        first->setDropEdge(QCardItem::DropRight);
        second->setDropEdge(QCardItem::DropLeft);
        return true;
    }
    if (ra.left() == rb.left()) {
        first->setDropEdge(QCardItem::DropBottom);
        second->setDropEdge(QCardItem::DropTop);
        return true;
    }
    // Neighbours in the list can be far apart on screen: the last cell of one line and the first
    // of the next share neither top nor left.
    return false;
}

int QCardRowOrder::dropIndexAt(const QPoint &globalPos, bool showMarkers)
{
    // Comes before the bounds check, so marks also go when the cursor leaves the viewport.
    clearDropMarkers();
    QWidget *viewport = m_card.listView()->viewport();
    const QPoint local = viewport->mapFromGlobal(globalPos);
    if (!viewport->rect().contains(local))
        return -1;
    const bool list = m_card.listView()->isListStyle();
    DesktopFileRow *hovered = m_card.listView()->rowAtGlobalPos(globalPos);
    bool after = false;
    int target = m_rows.size();
    if (hovered) {
        const QRect r = m_card.listView()->visualRect(m_card.listView()->fileModel()->indexOf(hovered));
        // The second half of a row means after it: the lower half in list style, the right half
        // otherwise. Over row 3, a point left of the centre gives target 3, one on or past it
        // gives 4.
        after = list ? local.y() >= r.center().y() : local.x() >= r.center().x();
        target = m_rows.indexOf(hovered) + (after ? 1 : 0);
    }
    // No drop may land among the leading special rows: with three of them, a target of 1 is raised
    // to 3.
    target = std::max(target, specialRowCount());
    if (!showMarkers)
        return target;
    DesktopFileRow *before = target > 0 ? m_rows.value(target - 1) : nullptr;
    DesktopFileRow *at = target < m_rows.size() ? m_rows.value(target) : nullptr;
    if (before && at && markRowPair(before, at))
        return target;
    const int startEdge = list ? QCardItem::DropTop : QCardItem::DropLeft;
    const int endEdge = list ? QCardItem::DropBottom : QCardItem::DropRight;
    // Reached when the two rows cannot be marked as a pair, as at a line break. In the second half
    // of a row the earlier row's end is marked; otherwise the later row's start, or the last row's
    // end if none follows.
    if (hovered && after && before)
        before->setDropEdge(endEdge);
    else if (at)
        at->setDropEdge(startEdge);
    else if (before)
        before->setDropEdge(endEdge);
    return target;
}

void QCardRowOrder::moveRowByDrop(DesktopFileRow *row, const QPoint &globalPos)
{
    const int target = dropIndexAt(globalPos, false);
    const int source = m_rows.indexOf(row);
    if (target < 0 || source < 0)
        return;
    // Taking the row out shifts the later ones down by one, so a target beyond the source drops by
    // one: from 2 to target 5 ends at 4, from 5 to target 2 stays 2.
    const int destination = std::max(0, std::min(m_rows.size() - 1, source < target ? target - 1 : target));
    if (destination != source)
        m_rows.move(source, destination);
    m_card.listView()->setRows(m_rows, m_card.filterText());
    save();
}

QRect QCardRowOrder::dragPreviewRect(const QPoint &globalPos) const
{
    const QDragItem *preview = QDrapHandler::instance()->dragItem();
    const QPoint at = m_card.listView()->viewport()->mapFromGlobal(globalPos);
    const QSize size = preview ? preview->size() : QSize(1, 1);
    // A 100 by 80 preview at (200, 150) starts at (150, 110). Without a drag item it is a single
    // pixel, so it can still overlap a row.
    return QRect(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height());
}

QList<QCardRowOrder::PreviewHit> QCardRowOrder::rowsUnderPreview(const QRect &preview) const
{
    QList<PreviewHit> hits;
    if (!m_card.listView()->isVisible())
        return hits;
    // Follows the model's order, which markInsertionGap() relies on when overlaps are equal.
    for (DesktopFileRow *row : m_card.listView()->fileModel()->rows()) {
        const QModelIndex index = m_card.listView()->fileModel()->indexOf(row);
        if (!index.isValid())
            continue;
        const QRect overlap = m_card.listView()->visualRect(index).intersected(preview);
        if (!overlap.isEmpty())
            hits.append({row, overlap});
    }
    return hits;
}

DesktopFileRow *QCardRowOrder::rowHoldingPreview(const QRect &preview) const
{
    const QList<PreviewHit> hits = rowsUnderPreview(preview);
    return hits.size() == 1 && hits.first().overlap == preview ? hits.first().row : nullptr;
}

void QCardRowOrder::markInsertionGap(const QRect &preview, const DesktopFileRow *source)
{
    clearDropMarkers();
    const bool list = m_card.listView()->isListStyle();
    const int startEdge = list ? QCardItem::DropTop : QCardItem::DropLeft;
    const int endEdge = list ? QCardItem::DropBottom : QCardItem::DropRight;
    const QVector<DesktopFileRow *> shown = m_card.listView()->fileModel()->rows();
    const QList<PreviewHit> hits = rowsUnderPreview(preview);
    if (hits.isEmpty()) {
        if (!shown.isEmpty())
            shown.last()->setDropEdge(endEdge);
        m_insertionCell = QPoint(-1, -1);
        return;
    }
    if (hits.size() == 1) {
        DesktopFileRow *q = hits.first().row;
        const QRect overlap = hits.first().overlap;
        const int at = shown.indexOf(q);
        // A preview lying inside its own source row skips this case and ends in the branch for the
        // next row, whose gap leaves the source where it is.
        if (overlap == preview && q != source) {
            // Wholly on a row: the gap before it.
            DesktopFileRow *p = at > 0 ? shown.at(at - 1) : nullptr;
            if (!p || !markRowPair(p, q))
                q->setDropEdge(startEdge);
            m_insertionCell = q->gridCell();
            return;
        }
        // Sticking out to the left or top of the only row it touches, the preview points before
        // that row. In the other cases it points before the next one.
        if (preview.left() < overlap.left()) {
            q->setDropEdge(QCardItem::DropLeft);
            m_insertionCell = q->gridCell();
        } else if (preview.top() < overlap.top()) {
            q->setDropEdge(QCardItem::DropTop);
            m_insertionCell = q->gridCell();
        } else if (DesktopFileRow *n = at + 1 < shown.size() ? shown.at(at + 1) : nullptr) {
            if (!markRowPair(q, n))
                q->setDropEdge(endEdge);
            m_insertionCell = n->gridCell();
        } else {
            q->setDropEdge(QCardItem::DropRight);
            m_insertionCell = QPoint(-1, -1);
        }
        return;
    }
    // Over several rows: the gap between the two it overlaps most (the
    // earlier row first among equal overlaps).
    QList<PreviewHit> byArea = hits;
    // The areas are computed in qint64 so that large rectangles cannot overflow int.
    std::stable_sort(byArea.begin(), byArea.end(), [](const PreviewHit &a, const PreviewHit &b) {
        return qint64(a.overlap.width()) * a.overlap.height() > qint64(b.overlap.width()) * b.overlap.height();
    });
    DesktopFileRow *a = byArea.at(0).row;
    DesktopFileRow *b = byArea.at(1).row;
    const QPoint ca = a->gridCell();
    const QPoint cb = b->gridCell();
    // A grid cell holds the line in x and the place within the line in y. Cells (1, 2) and (1, 3)
    // are side by side, and the insertion cell becomes (1, 3).
    if (ca.x() == cb.x()) {
        DesktopFileRow *left = ca.y() <= cb.y() ? a : b;
        DesktopFileRow *right = left == a ? b : a;
        left->setDropEdge(QCardItem::DropRight);
        right->setDropEdge(QCardItem::DropLeft);
        m_insertionCell = right->gridCell();
    } else if (ca.y() == cb.y()) {
        DesktopFileRow *upper = ca.x() <= cb.x() ? a : b;
        DesktopFileRow *lower = upper == a ? b : a;
        upper->setDropEdge(QCardItem::DropBottom);
        lower->setDropEdge(QCardItem::DropTop);
        m_insertionCell = lower->gridCell();
    }
}

void QCardRowOrder::moveToInsertionCell(DesktopFileRow *source)
{
    const int from = m_rows.indexOf(source);
    // The null test stands before gridCell() is read. A gap right before the source itself needs
    // no move and no save.
    if (!source || from < 0 || m_insertionCell == QPoint(-2, -2) || m_insertionCell == source->gridCell())
        return;
    // Stays at the end unless a row in the model has the insertion cell.
    int target = m_rows.size();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_card.listView()->fileModel()->indexOf(m_rows.at(i)).isValid()
            && m_rows.at(i)->gridCell() == m_insertionCell) {
            target = i;
            break;
        }
    }
    if (from < target)
        --target;
    // The lower limit is applied first: if all rows are special, their count equals the list size,
    // and the upper limit then brings the target back to the last index.
    target = std::min(std::max(target, specialRowCount()), m_rows.size() - 1);
    if (target != from)
        m_rows.move(from, target);
    m_card.listView()->setRows(m_rows, m_card.filterText());
    save();
}

// --- the item-order file ---------------------------------------------------------------------------------------

void QCardRowOrder::save()
{
    if (m_card.cardType() == CardFilterCustom)
        return;
    const QString file = m_settings.jsonPath();
    if (file.isEmpty())
        return;
    QStringList paths;
    paths.reserve(m_rows.size());
    for (const DesktopFileRow *row : qAsConst(m_rows))
        paths.append(row->isOrdinary() ? row->fileData().path : specialOrderKey(row->specialId()));
    // An equal order is not enough to skip the write, since something else may have changed or
    // removed the file. Its presence, size and time must match as well.
    if (file == m_knownFile && paths == m_knownPaths) {
        const QFileInfo info(file);
        if (info.exists() && info.size() == m_knownSize && info.lastModified() == m_knownTime)
            return;
    }
    QString error;
    if (!writeItemOrderFile(file, paths, &error)) {
        qCDebug(lcCards) << "item order not saved:" << error;
        // Forgetting the file makes the next save() write even if the order has not changed.
        m_knownFile.clear();
        return;
    }
    rememberFile(file, paths);
}

// Reading also primes the check in save(). Indexes 0, 1, 2 pass, while 0, 2, 3 fail because the
// last key is 3 and the size less one is 2, so the next save writes the file anew.
QMap<int, QString> QCardRowOrder::load() const
{
    const QString file = m_settings.jsonPath();
    const QMap<int, QString> order = readItemOrderFile(file);
    // Indexes 0, 1, 2... as the saves write them: the file holds this order.
    if (!order.isEmpty() && order.firstKey() == 0 && order.lastKey() == order.size() - 1)
        rememberFile(file, order.values());
    else
        m_knownFile.clear();
    return order;
}

void QCardRowOrder::rememberFile(const QString &file, const QStringList &paths) const
{
    // Takes the size and time as they are now, so it must run right after the file was read or
    // written.
    const QFileInfo info(file);
    m_knownFile = file;
    m_knownPaths = paths;
    m_knownSize = info.size();
    m_knownTime = info.lastModified();
}
