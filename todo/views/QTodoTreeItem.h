#pragma once

// A row of the to-do card's group tree; its record is reached through
// todoItemData (TodoItemRoles.h).

#include <QMetaType>
#include <QTreeWidgetItem>

class QTodoTreeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
};

Q_DECLARE_METATYPE(QTodoTreeItem *)
