#pragma once

// A row of the to-do list; its record is reached through todoItemData
// (TodoItemRoles.h).

#include <QMetaType>
#include <QTreeWidgetItem>

class QTodoContentTreeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
};

Q_DECLARE_METATYPE(QTodoContentTreeItem *)
