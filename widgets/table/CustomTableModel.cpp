/*
 * Stores row objects and hands them to views and delegates through the standard model calls. Each
 * change to the row list is bracketed by the matching begin and end calls, which keep attached
 * views and the persistent hover index in step. The hover index follows its row when others are
 * added or removed and turns invalid when the row goes, so the hover slots then find no item to
 * touch.
 */
#include "CustomTableModel.h"

#include "widgets/table/CustomModelItem.h"
#include "widgets/table/mevent.h"

void registerMeventType()
{
    static const int id = qRegisterMetaType<mevent>("mevent");
    Q_UNUSED(id);
}

CustomTableModel::CustomTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    registerMeventType();
}

int CustomTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int CustomTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant CustomTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // Every column answers the row's one item, stored as a QObject pointer; readers must cast back
    // to QObject first.
    if (role == Qt::DisplayRole)
        return QVariant::fromValue<void *>(itemAt(index));
    return QVariant();
}

bool CustomTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    // Roles other than UserRole are accepted but store nothing, and no dataChanged is sent: the
    // caller has to repaint the row.
    if (role == Qt::UserRole) {
        const mevent record = value.canConvert<mevent>() ? value.value<mevent>() : mevent();
        if (auto *item = qobject_cast<CustomModelItem *>(itemAt(index)))
            item->setMouse(record);
    }
    return true;
}

bool CustomTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Announcing rows that do not exist corrupts every attached view.
    if (count <= 0 || parent.isValid() || row < 0 || row + count > m_rows.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // Later rows move up after each removal, so the same position is removed count times.
    for (int i = 0; i < count; ++i)
        m_rows.removeAt(row);
    endRemoveRows();
    return true;
}

bool CustomTableModel::appendOne(QObject *item)
{
    if (!item)
        return false;
    const int row = m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    item->setParent(nullptr); // the shared pointer owns it from now on
    m_rows.append(QSharedPointer<QObject>(item));
    endInsertRows();
    return true;
}

bool CustomTableModel::insertItems(QObject *item, int row, int count)
{
    Q_UNUSED(row);
    Q_UNUSED(count);
    // One item is one row, always appended: announce exactly that row.
    return appendOne(item);
}

bool CustomTableModel::prependItem(QObject *item)
{
    if (!item)
        return false;
    beginInsertRows(QModelIndex(), 0, 0);
    // With a parent left in place, both it and the shared pointer would delete the item.
    item->setParent(nullptr);
    m_rows.prepend(QSharedPointer<QObject>(item));
    endInsertRows();
    return true;
}

QObject *CustomTableModel::itemAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return itemAt(index.row());
}

QObject *CustomTableModel::itemAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    return m_rows.at(row).data();
}

void CustomTableModel::slotRowEntered(QModelIndex current)
{
    // The old row is cleared before the new one is set; when both are the same row the flag must
    // end up set.
    if (auto *old = qobject_cast<CustomModelItem *>(itemAt(m_hoverIndex)))
        old->setFlags(old->flags() & ~CustomModelItem::HoveredFlag);
    m_hoverIndex = current;
    if (auto *now = qobject_cast<CustomModelItem *>(itemAt(m_hoverIndex)))
        now->setFlags(now->flags() | CustomModelItem::HoveredFlag);
}

void CustomTableModel::slotMouseLeave()
{
    // Taken before m_hoverIndex is reset below, since the row to repaint is known only from it.
    const int row = m_hoverIndex.isValid() ? m_hoverIndex.row() : -1;
    if (row >= 0 && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    if (auto *item = qobject_cast<CustomModelItem *>(itemAt(m_hoverIndex)))
        item->setFlags(item->flags() & ~CustomModelItem::HoveredFlag);
    m_hoverIndex = QPersistentModelIndex();
}
