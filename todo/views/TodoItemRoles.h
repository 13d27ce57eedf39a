#pragma once

// How the to-do card's two trees (the group tree and the to-do list) keep
// their records on the rows: column 0 of every row holds, in kRecordRole, the
// address of its record as a quintptr (pointer-sized on every platform), in
// kItemRole the row item itself, so that a delegate reaches the item from a
// model index, and (to-do rows of the list only) in kEditorRole the inline
// editor while one is open.

#include <Qt>
#include <QtGlobal>

class QModelIndex;
class QTreeWidgetItem;
class QWidget;

namespace todorole {

constexpr int kRecordRole = Qt::UserRole + 1;
constexpr int kItemRole = Qt::UserRole + 2;
constexpr int kEditorRole = Qt::UserRole + 3;

} // namespace todorole

// The record address of a row (kRecordRole of column 0), or null for a null
// item or a row without one. A value stored in another integer type is
// converted first.
void *todoItemData(const QTreeWidgetItem *item);
// Stores the record address and the item itself on the row.
void setTodoItemData(QTreeWidgetItem *item, const void *record);
// The row item stored on a model index (kItemRole), or null.
QTreeWidgetItem *todoIndexItem(const QModelIndex &index);
// The inline editor stored on a row (kEditorRole), or null.
QWidget *todoItemEditor(const QTreeWidgetItem *item);
void setTodoItemEditor(QTreeWidgetItem *item, QWidget *editor);
