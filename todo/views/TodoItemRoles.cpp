#include "todo/views/TodoItemRoles.h"

#include <QModelIndex>
#include <QTreeWidgetItem>
#include <QVariant>
#include <QWidget>

void *todoItemData(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    const QVariant value = item->data(0, todorole::kRecordRole);
    if (!value.isValid())
        return nullptr;
    const quintptr address =
        value.userType() == qMetaTypeId<quintptr>() ? value.value<quintptr>() : quintptr(value.toULongLong());
    return reinterpret_cast<void *>(address);
}

void setTodoItemData(QTreeWidgetItem *item, const void *record)
{
    item->setData(0, todorole::kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
    item->setData(0, todorole::kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
}

QTreeWidgetItem *todoIndexItem(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    // The roles are set on column 0, so an index from another column is first moved to its row's
    // first cell.
    const QModelIndex first = index.sibling(index.row(), 0);
    const QVariant value = first.data(todorole::kItemRole);
    if (!value.isValid())
        return nullptr;
    return reinterpret_cast<QTreeWidgetItem *>(quintptr(value.toULongLong()));
}

QWidget *todoItemEditor(const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    const QVariant value = item->data(0, todorole::kEditorRole);
    if (!value.isValid())
        return nullptr;
    return reinterpret_cast<QWidget *>(quintptr(value.toULongLong()));
}

void setTodoItemEditor(QTreeWidgetItem *item, QWidget *editor)
{
    if (!item)
        return;
    if (editor)
        item->setData(0, todorole::kEditorRole, QVariant::fromValue(reinterpret_cast<quintptr>(editor)));
    else
        item->setData(0, todorole::kEditorRole, QVariant());
}
