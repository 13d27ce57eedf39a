/*
 * Resizes the columns with the header and tracks the hover state and the sorted column. Design
 * widths live in the per-column records and are not overwritten here, so scaling starts from them
 * each time and rounding errors don't add up.
 */
#include "CustomHeaderView.h"

#include <QResizeEvent>

#include <cmath>

CustomHeaderView::CustomHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    connect(this, &QHeaderView::sortIndicatorChanged, this, &CustomHeaderView::slotSortIndicatorChanged);
}

HeaderColumnInfo &CustomHeaderView::columnInfo(int column)
{
    return m_columnInfos[column];
}

bool CustomHeaderView::isInCheckBox(const QModelIndex &, const QPoint &)
{
    return false;
}

void CustomHeaderView::slotSortIndicatorChanged(int logicalIndex, Qt::SortOrder)
{
    const int old = m_sortedColumn;
    m_sortedColumn = logicalIndex;
    if (old >= 0 && old != logicalIndex)
        updateSection(old);
    updateSection(logicalIndex);
}

void CustomHeaderView::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    const int m = minimumWidth();
    if (m <= 0)
        return;
    const int w = width();
    if (std::abs(w - m) > 4) {
        for (int i = 0; i < count(); ++i) {
            HeaderColumnInfo &info = columnInfo(i);
            // Column 0 scales only when there is no check box column and its record has divider
            // set.
            const bool follows = i > 0 || (!m_checkBoxColumn && info.divider);
            // A design width of 100 in a header of minimum 400, now 800 wide, becomes 200.
            if (follows)
                resizeSection(i, int(double(info.width) / m * w));
        }
        m_fitted = false;
    } else if (!m_fitted) {
        // m_fitted makes the restore run once after scaling, not on every resize near the minimum.
        m_fitted = true;
        for (int i = 0; i < count(); ++i)
            resizeSection(i, columnInfo(i).width);
    }
}

void CustomHeaderView::leaveEvent(QEvent *event)
{
    for (auto it = m_columnInfos.begin(); it != m_columnInfos.end(); ++it) {
        if (it->state != 0) {
            it->state = 0;
            updateSection(it.key());
        }
    }
    QHeaderView::leaveEvent(event);
}
