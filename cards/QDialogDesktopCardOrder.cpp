// The applications card's re-order by dragging a row inside it, with the
// drop markers, and the item-order file every built-in card keeps.
#include "cards/QDialogDesktopCard.h"
#include "cards/CardsLog.h"

#include "cards/CardItemOrder.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardItem.h"
#include "core/CardTypes.h"

#include <algorithm>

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

int QDialogDesktopCard::specialIdForOrderKey(const QString &key)
{
    const QString folded = key.toCaseFolded();
    for (int id = DesktopFileRow::Computer; id <= DesktopFileRow::ControlPanel; ++id) {
        if (folded == specialOrderKey(id))
            return id;
    }
    return DesktopFileRow::Ordinary;
}

// --- the applications card's re-order -----------------------------------------------------------------------

void QDialogDesktopCard::clearDropMarkers()
{
    for (DesktopFileRow *row : qAsConst(m_rows))
        row->setDropEdge(0);
}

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
        after = list ? local.y() >= r.center().y() : local.x() >= r.center().x();
        target = m_rows.indexOf(hovered) + (after ? 1 : 0);
    }
    target = std::max(target, specialRowCount());
    if (!showMarkers)
        return target;
    DesktopFileRow *before = target > 0 ? m_rows.value(target - 1) : nullptr;
    DesktopFileRow *at = target < m_rows.size() ? m_rows.value(target) : nullptr;
    if (before && at && markRowPair(before, at))
        return target;
    const int startEdge = list ? QCardItem::DropTop : QCardItem::DropLeft;
    const int endEdge = list ? QCardItem::DropBottom : QCardItem::DropRight;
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
    const int destination = std::max(0, std::min(m_rows.size() - 1, source < target ? target - 1 : target));
    if (destination != source)
        m_rows.move(source, destination);
    m_listView->setRows(m_rows, m_filterText);
    saveItemOrder();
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
    for (const DesktopFileRow *row : qAsConst(m_rows))
        paths.append(row->isOrdinary() ? row->fileData().path : specialOrderKey(row->specialId()));
    QString error;
    if (!writeItemOrderFile(file, paths, &error))
        qCDebug(lcCards) << "item order not saved:" << error;
}

QMap<int, QString> QDialogDesktopCard::loadItemOrder() const
{
    return readItemOrderFile(deskSettings().jsonPath());
}
