/*
 * Holds a flat list of row pointers together with a hash from each pointer to its position, so
 * that finding a row's index needs no scan. The view reads through rowCount, data and flags, and
 * syncRows alone changes the list. Every change of the list must bring the hash up to date too,
 * since indexOf and contains answer from the hash.
 */
#include "cards/views/DesktopFileModel.h"

#include "cards/views/DesktopFileRow.h"

#include <QSet>

DesktopFileModel::DesktopFileModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int DesktopFileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant DesktopFileModel::data(const QModelIndex &index, int role) const
{
    const DesktopFileRow *row = rowAt(index);
    if (!row)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return row->displayText();
    // The edit role leaves the suffix out even when the display text shows it.
    case Qt::EditRole: return row->fileData().baseName;
    default: return QVariant();
    }
}

Qt::ItemFlags DesktopFileModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    const DesktopFileRow *row = rowAt(index);
    if (row && row->isOrdinary()) {
        f |= Qt::ItemIsDragEnabled;
        if (!row->fileData().isSpecial)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

DesktopFileRow *DesktopFileModel::rowAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return rowAt(index.row());
}

DesktopFileRow *DesktopFileModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

QModelIndex DesktopFileModel::indexOf(const DesktopFileRow *row) const
{
    const auto it = m_rowIndex.constFind(row);
    return it == m_rowIndex.constEnd() ? QModelIndex() : index(it.value());
}

void DesktopFileModel::rebuildIndex()
{
    m_rowIndex.clear();
    m_rowIndex.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowIndex.insert(m_rows.at(i), i);
}

void DesktopFileModel::syncRows(const QList<DesktopFileRow *> &rows, const QString &filter,
                                const DesktopFileRow *keptRow)
{
    QVector<DesktopFileRow *> wanted;
    wanted.reserve(rows.size());
    for (DesktopFileRow *row : rows) {
        if (row && (row == keptRow || row->matchesFilter(filter)))
            wanted.append(row);
    }
    if (wanted == m_rows)
        return;

    const QSet<const DesktopFileRow *> wantedSet(wanted.cbegin(), wanted.cend());
    bool removed = false;
    // Goes from the end so that removing a run leaves the lower positions valid. With A B C D
    // shown and D E A wanted, D stays, C and B go in one step as positions 1 to 2, and A stays.
    for (int i = m_rows.size() - 1; i >= 0;) {
        if (wantedSet.contains(m_rows.at(i))) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !wantedSet.contains(m_rows.at(i)))
            --i;
        beginRemoveRows(QModelIndex(), i + 1, last);
        m_rows.remove(i + 1, last - i);
        endRemoveRows();
        removed = true;
    }
    if (removed)
        rebuildIndex();

    QVector<DesktopFileRow *> added;
    for (DesktopFileRow *row : qAsConst(wanted)) {
        if (!m_rowIndex.contains(row))
            added.append(row);
    }
    if (!added.isEmpty()) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + added.size() - 1);
        m_rows += added;
        // The hash learns the new rows before endInsertRows, because slots on rowsInserted may
        // already ask for their indexes.
        for (int i = m_rows.size() - added.size(); i < m_rows.size(); ++i)
            m_rowIndex.insert(m_rows.at(i), i);
        endInsertRows();
    }

    if (m_rows == wanted)
        return;
    // The right rows are now in the wrong order, A D E against D E A. Persistent indexes are
    // collected after the signal because views may create some in response to it; each then moves
    // to the new position of its row.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QVector<const DesktopFileRow *> held;
    held.reserve(before.size());
    for (const QModelIndex &i : before)
        held.append(rowAt(i));
    m_rows = wanted;
    rebuildIndex();
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i)
        after.append(indexOf(held.at(i)));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}
