/*
 * Guards insertItems() so that a count below 1 adds nothing.
 */
#include "BaseTableModel.h"

bool BaseTableModel::appendItems(QObject *item, int row, int count)
{
    if (count <= 0)
        return false;
    return insertItems(item, row, count);
}
