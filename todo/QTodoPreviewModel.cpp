#include "todo/QTodoPreviewModel.h"

#include "todo/QTodoPreviewItem.h"
#include "todo/data/ITodoSource.h"
#include "todo/data/QTodoData.h"

QTodoPreviewModel::QTodoPreviewModel(ITodoSource *source, QObject *parent)
    : BaseTableModel(parent)
    , m_source(source)
{
    setColumns(1);
}

void QTodoPreviewModel::addTodo(QTodoData *todo)
{
    if (!todo)
        return;
    // Inserting at rowCount() appends; the same to-do added twice gets two rows.
    appendItems(new QTodoPreviewItem(todo->id), rowCount(), 1);
}

QTodoPreviewItem *QTodoPreviewModel::rowItem(int row) const
{
    return qobject_cast<QTodoPreviewItem *>(itemAt(row));
}

QTodoData *QTodoPreviewModel::todoOf(const QTodoPreviewItem *item) const
{
    return item && m_source ? m_source->findTodo(item->todoId()) : nullptr;
}
