// The applications card's re-order by dragging a row inside it, with the
// drop markers, and the item-order file every built-in card keeps.
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"

#include "cards/CardItemOrder.h"
#include "cards/QDragItem.h"
#include "cards/QDrapHandler.h"
#include "cards/skins/QSkinManager.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardItem.h"
#include "core/CardTypes.h"

#include <algorithm>

// Gives the text under which a special row is stored in the order file. An ordinary row has no key
// and yields a null string; saveItemOrder writes its path instead.
QString QDialogDesktopCard::specialOrderKey(int specialId)
{
    switch (specialId) {
    case DesktopFileRow::Computer:
        return QString::fromLatin1(kItemOrderComputer);
    case DesktopFileRow::RecycleBin:
        return QString::fromLatin1(kItemOrderRecycle);
    case DesktopFileRow::ControlPanel:
        return QString::fromLatin1(kItemOrderControl);
    default:
        return QString();
    }
}

// Reverse of specialOrderKey for a key read back in any letter case. Only the incoming key is
// folded, so the key constants must already be in case-folded form to match. An unknown key, such
// as a file path, comes back as Ordinary.
int QDialogDesktopCard::specialIdForOrderKey(const QString &key)
{
    const QString folded = key.toCaseFolded();
    // The loop counts through the enum, so Computer, RecycleBin and ControlPanel must stay within
    // this range, and a new special row needs an id inside it as well as a case in
    // specialOrderKey.
    for (int id = DesktopFileRow::Computer; id <= DesktopFileRow::ControlPanel; ++id) {
        if (folded == specialOrderKey(id))
            return id;
    }
    return DesktopFileRow::Ordinary;
}

// --- the applications card's re-order -----------------------------------------------------------------------

void QDialogDesktopCard::clearDropMarkers()
{
    // Goes through m_rows and not the rows the view shows, so a marker is also removed from a row
    // that a filter has hidden since it was set.
    for (DesktopFileRow *row : qAsConst(m_rows))
        row->setDropEdge(0);
}

// Marks the two edges that face each other across the gap between neighbours. It returns false and
// marks nothing when a row is not shown or the two do not line up, as with the last icon of one
// line and the first of the next; the caller then marks a single row.
bool QDialogDesktopCard::markRowPair(DesktopFileRow *first, DesktopFileRow *second)
{
    const QModelIndex a = m_listView->fileModel()->indexOf(first);
    const QModelIndex b = m_listView->fileModel()->indexOf(second);
    if (!a.isValid() || !b.isValid())
        return false;
    const QRect ra = m_listView->visualRect(a);
    const QRect rb = m_listView->visualRect(b);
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
    return false;
}

// Turns a cursor position into an insertion index in m_rows, counted before the dragged row is
// taken out. Outside the viewport it gives -1, and over empty space the end of the list. Old
// markers are cleared on every call, even when no new ones are wanted.
int QDialogDesktopCard::dropIndexAt(const QPoint &globalPos, bool showMarkers)
{
    clearDropMarkers();
    QWidget *viewport = m_listView->viewport();
    const QPoint local = viewport->mapFromGlobal(globalPos);
    if (!viewport->rect().contains(local))
        return -1;
    const bool list = m_listView->isListStyle();
    DesktopFileRow *hovered = m_listView->rowAtGlobalPos(globalPos);
    bool after = false;
    int target = m_rows.size();
    if (hovered) {
        const QRect r = m_listView->visualRect(m_listView->fileModel()->indexOf(hovered));
        // The midpoint of the hovered row decides the side, by height in a list and by width among
        // icons. Over row 2, the first half gives index 2 and the second half index 3.
        after = list ? local.y() >= r.center().y() : local.x() >= r.center().x();
        target = m_rows.indexOf(hovered) + (after ? 1 : 0);
    }
    // Ordinary rows may not go in front of the special ones: with three special rows, a drop on
    // row 1 becomes index 3.
    target = std::max(target, specialRowCount());
    if (!showMarkers)
        return target;
    DesktopFileRow *before = target > 0 ? m_rows.value(target - 1) : nullptr;
    DesktopFileRow *at = target < m_rows.size() ? m_rows.value(target) : nullptr;
    if (before && at && markRowPair(before, at))
        return target;
    const int startEdge = list ? QCardItem::DropTop : QCardItem::DropLeft;
    const int endEdge = list ? QCardItem::DropBottom : QCardItem::DropRight;
    // Reached when the neighbours do not line up or one is absent. Past the midpoint the end edge
    // of the preceding row is marked, so at a line break the marker stays beside the cursor and
    // does not jump to the next line.
    if (hovered && after && before)
        before->setDropEdge(endEdge);
    else if (at)
        at->setDropEdge(startEdge);
    else if (before)
        before->setDropEdge(endEdge);
    return target;
}

void QDialogDesktopCard::moveRowByDrop(DesktopFileRow *row, const QPoint &globalPos)
{
    const int target = dropIndexAt(globalPos, false);
    const int source = m_rows.indexOf(row);
    if (target < 0 || source < 0)
        return;
    // The target counts the row that is about to leave, so moving down takes one off. With five
    // rows, source 1 and target 4 end at 3, target 5 ends at 4, and source 4 with target 1 stays
    // at 1.
    const int destination = std::max(0, std::min(m_rows.size() - 1, source < target ? target - 1 : target));
    if (destination != source)
        m_rows.move(source, destination);
    m_listView->setRows(m_rows, m_filterText);
    saveItemOrder();
}

// Rectangle of the drag preview in viewport coordinates, centred on the cursor, so it can be
// compared with visualRect. An 80 x 60 preview at (100, 100) starts at (60, 70). With no preview
// it shrinks to one pixel.
QRect QDialogDesktopCard::dragPreviewRect(const QPoint &globalPos) const
{
    const QDragItem *preview = QDrapHandler::instance()->dragItem();
    const QPoint at = m_listView->viewport()->mapFromGlobal(globalPos);
    const QSize size = preview ? preview->size() : QSize(1, 1);
    return QRect(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height());
}

// Collects the shown rows that the preview covers, in model order, each with the shared area. Rows
// that merely touch its edge have an empty intersection and are left out.
QList<QDialogDesktopCard::PreviewHit> QDialogDesktopCard::rowsUnderPreview(const QRect &preview) const
{
    QList<PreviewHit> hits;
    if (!m_listView->isVisible())
        return hits;
    for (DesktopFileRow *row : m_listView->fileModel()->rows()) {
        const QModelIndex index = m_listView->fileModel()->indexOf(row);
        if (!index.isValid())
            continue;
        const QRect overlap = m_listView->visualRect(index).intersected(preview);
        if (!overlap.isEmpty())
            hits.append({row, overlap});
    }
    return hits;
}

DesktopFileRow *QDialogDesktopCard::rowHoldingPreview(const QRect &preview) const
{
    const QList<PreviewHit> hits = rowsUnderPreview(preview);
    // The overlap equals the preview only when the preview lies entirely inside the row, so a
    // preview that sticks out on any side gives null.
    return hits.size() == 1 && hits.first().overlap == preview ? hits.first().row : nullptr;
}

// Marks the gap the preview points at and records it in m_dropInsertionCell as the cell of the row
// after the gap, which moveSourceToInsertionCell reads at the drop. The cell (-1, -1) stands for
// the end of the list.
void QDialogDesktopCard::markInsertionGap(const QRect &preview)
{
    clearDropMarkers();
    const bool list = m_listView->isListStyle();
    const int startEdge = list ? QCardItem::DropTop : QCardItem::DropLeft;
    const int endEdge = list ? QCardItem::DropBottom : QCardItem::DropRight;
    const QVector<DesktopFileRow *> shown = m_listView->fileModel()->rows();
    const QList<PreviewHit> hits = rowsUnderPreview(preview);
    if (hits.isEmpty()) {
        if (!shown.isEmpty())
            shown.last()->setDropEdge(endEdge);
        m_dropInsertionCell = QPoint(-1, -1);
        return;
    }
    if (hits.size() == 1) {
        DesktopFileRow *q = hits.first().row;
        const QRect overlap = hits.first().overlap;
        const int at = shown.indexOf(q);
        // A preview wholly on the dragged row itself skips this branch. Neither of the next two
        // tests can hold for it, so it selects the gap after that row.
        if (overlap == preview && q != m_dragSourceRow) {
            // Wholly on a row: the gap before it.
            DesktopFileRow *p = at > 0 ? shown.at(at - 1) : nullptr;
            if (!p || !markRowPair(p, q))
                q->setDropEdge(startEdge);
            m_dropInsertionCell = q->gridCell();
            return;
        }
        // An overlap that starts further right than the preview means the preview sticks out on
        // the left, so the gap is before this row. The next test does the same for the top.
        if (preview.left() < overlap.left()) {
            q->setDropEdge(QCardItem::DropLeft);
            m_dropInsertionCell = q->gridCell();
        } else if (preview.top() < overlap.top()) {
            q->setDropEdge(QCardItem::DropTop);
            m_dropInsertionCell = q->gridCell();
        } else if (DesktopFileRow *n = at + 1 < shown.size() ? shown.at(at + 1) : nullptr) {
            if (!markRowPair(q, n))
                q->setDropEdge(endEdge);
            m_dropInsertionCell = n->gridCell();
        } else {
            q->setDropEdge(QCardItem::DropRight);
            m_dropInsertionCell = QPoint(-1, -1);
        }
        return;
    }
    // Over several rows: the gap between the two it overlaps most (the
    // earlier row first among equal overlaps).
    QList<PreviewHit> byArea = hits;
    // The stable sort keeps model order among equal areas, and the 64-bit product keeps large
    // rectangles from overflowing.
    std::stable_sort(byArea.begin(), byArea.end(), [](const PreviewHit &a, const PreviewHit &b) {
        return qint64(a.overlap.width()) * a.overlap.height() > qint64(b.overlap.width()) * b.overlap.height();
    });
    DesktopFileRow *a = byArea.at(0).row;
    DesktopFileRow *b = byArea.at(1).row;
    const QPoint ca = a->gridCell();
    const QPoint cb = b->gridCell();
    // In a grid cell x is the line and y the place within it: equal x means side by side, equal y
    // means one above the other.
    if (ca.x() == cb.x()) {
        DesktopFileRow *left = ca.y() <= cb.y() ? a : b;
        DesktopFileRow *right = left == a ? b : a;
        left->setDropEdge(QCardItem::DropRight);
        right->setDropEdge(QCardItem::DropLeft);
        m_dropInsertionCell = right->gridCell();
    } else if (ca.y() == cb.y()) {
        DesktopFileRow *upper = ca.x() <= cb.x() ? a : b;
        DesktopFileRow *lower = upper == a ? b : a;
        upper->setDropEdge(QCardItem::DropBottom);
        lower->setDropEdge(QCardItem::DropTop);
        m_dropInsertionCell = lower->gridCell();
    }
}

// Carries out the move that markInsertionGap recorded. The cell (-2, -2) cancels it, and so does
// the source's own cell.
void QDialogDesktopCard::moveSourceToInsertionCell()
{
    DesktopFileRow *source = m_dragSourceRow;
    const int from = m_rows.indexOf(source);
    if (!source || from < 0 || m_dropInsertionCell == QPoint(-2, -2) || m_dropInsertionCell == source->gridCell())
        return;
    // The search falls back to the end, which is how (-1, -1) works. Only rows in the model are
    // compared, so a row hidden by the filter cannot be taken for the target.
    int target = m_rows.size();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_listView->fileModel()->indexOf(m_rows.at(i)).isValid()
            && m_rows.at(i)->gridCell() == m_dropInsertionCell) {
            target = i;
            break;
        }
    }
    if (from < target)
        --target;
    // Keeps the result behind the special rows and inside the list. With six rows of which two are
    // special, the end gives 6, then 5 once the source is discounted, while a match on row 0 is
    // raised to 2.
    target = std::min(std::max(target, specialRowCount()), m_rows.size() - 1);
    if (target != from)
        m_rows.move(from, target);
    m_listView->setRows(m_rows, m_filterText);
    saveItemOrder();
}

void QDialogDesktopCard::tintDragPreview()
{
    if (QDragItem *preview = QDrapHandler::instance()->dragItem())
        preview->setTextColor(QSkinManager::cardPaletteForSkin(skinId()).color(CardPalette::TextSecondary));
}

// --- the item-order file ---------------------------------------------------------------------------------------

void QDialogDesktopCard::saveItemOrder()
{
    if (cardType() == CardFilterCustom)
        return;
    const QString file = deskSettings().jsonPath();
    if (file.isEmpty())
        return;
    QStringList paths;
    paths.reserve(m_rows.size());
    // Writes m_rows and not the filtered view, so rows hidden by a filter keep their place in the
    // file.
    for (const DesktopFileRow *row : qAsConst(m_rows))
        paths.append(row->isOrdinary() ? row->fileData().path : specialOrderKey(row->specialId()));
    QString error;
    // A failed write is only logged; the order on screen stays as the user left it.
    if (!writeItemOrderFile(file, paths, &error))
        qCDebug(lcCards) << "item order not saved:" << error;
}

QMap<int, QString> QDialogDesktopCard::loadItemOrder() const
{
    return readItemOrderFile(deskSettings().jsonPath());
}
