/*
 * Keeps a short list of rows in memory and presents it as a five-column table with check boxes,
 * which can be sorted and trimmed from the front. Views read through data(), which gives display
 * texts under the display role and raw values under the user role. Changes go through setData(),
 * sort() and removeFirstRows(), which tell the views through the model signals; ticking a box and
 * dropping rows also emit checkStateChanged.
 */
#include "search/app/SearchResultDemoModel.h"

#include <algorithm>

SearchResultDemoModel::SearchResultDemoModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

// A valid parent means a cell, and cells of a flat table have no children, hence 0 rows there.
int SearchResultDemoModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int SearchResultDemoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

// Integer division drops the remainder: 1536 bytes give 1536 / 1024 = "1 KB". Megabytes are the
// largest unit, so 5 GB reads "5120 MB".
QString SearchResultDemoModel::sizeText(quint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 MB").arg(bytes / 1048576);
}

QString SearchResultDemoModel::timeText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const QDate today = QDate::currentDate();
    if (time.date() == today)
        return tr("今天 %1").arg(time.toString(QStringLiteral("HH:mm")));
    if (time.date().year() == today.year())
        return time.toString(QStringLiteral("M/d HH:mm"));
    return time.toString(QStringLiteral("yyyy/M/d"));
}

QVariant SearchResultDemoModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows[index.row()];
    switch (index.column()) {
    case 0: return role == Qt::CheckStateRole ? QVariant(row.checkState) : QVariant();
    case 1:
        if (role == Qt::DisplayRole)
            return row.name;
        if (role == Qt::DecorationRole)
            return row.icon;
        if (role == Qt::UserRole)
            return row.badge;
        break;
    case 2:
        if (role == Qt::DisplayRole)
            return row.path;
        break;
    case 3:
        if (role == Qt::DisplayRole)
            return sizeText(row.size);
        if (role == Qt::UserRole)
            return QVariant(row.size);
        break;
    case 4:
        if (role == Qt::DisplayRole)
            return timeText(row.modified);
        if (role == Qt::UserRole)
            return row.modified;
        break;
    default: break;
    }
    // Reached because the name and path cases break for roles they do not answer. The tip joins
    // both texts, and leaves out an empty one so that no blank line shows.
    if (role == Qt::ToolTipRole && (index.column() == 1 || index.column() == 2)) {
        if (row.path.isEmpty())
            return row.name;
        if (row.name.isEmpty())
            return row.path;
        return QString(row.name + QLatin1Char('\n') + row.path);
    }
    return QVariant();
}

bool SearchResultDemoModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check state can be written; for other columns or roles false tells the view that
    // nothing changed.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= m_rows.size())
        return false;
    m_rows[index.row()].checkState = value.toInt();
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT checkStateChanged();
    return true;
}

QVariant SearchResultDemoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return QString();
    case 1: return tr("名称");
    case 2: return tr("路径");
    case 3: return tr("大小");
    case 4: return tr("修改时间");
    default: return QVariant();
    }
}

Qt::ItemFlags SearchResultDemoModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void SearchResultDemoModel::sort(int column, Qt::SortOrder order)
{
    if (column < 1 || column > 4)
        return;
    auto compare = [column](const Row &a, const Row &b) -> int {
        switch (column) {
        case 1: return a.name.compare(b.name, Qt::CaseInsensitive);
        case 2: return a.path.compare(b.path, Qt::CaseInsensitive);
        case 3: return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
        default: {
            // Compared in whole seconds, so two times within one second tie and keep their order.
            const qint64 x = a.modified.toSecsSinceEpoch(), y = b.modified.toSecsSinceEpoch();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        }
    };
    beginResetModel();
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
        const int c = compare(a, b);
        // Descending tests c > 0 instead of negating the ascending answer: equal rows must compare
        // false both ways, as std::stable_sort requires.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    endResetModel();
}

void SearchResultDemoModel::removeFirstRows(int n)
{
    if (n <= 0 || m_rows.isEmpty())
        return;
    // Clamped to what is there: n = 50 with 20 rows removes rows 0 to 19. The last row given to
    // beginRemoveRows is inclusive.
    const int count = std::min(n, int(m_rows.size()));
    beginRemoveRows(QModelIndex(), 0, count - 1);
    m_rows.remove(0, count);
    endRemoveRows();
    // The removed rows may have been ticked, so listeners have to look at the check states again.
    Q_EMIT checkStateChanged();
}
