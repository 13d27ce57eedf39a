#pragma once

// The one-column list of the to-do preview: a row per to-do, in the order
// they were added. Rows keep to-do ids; todoOf() finds the record through the
// to-do source, and gives null for a to-do that is gone.

#include "widgets/table/BaseTableModel.h"

class ITodoSource;
class QTodoPreviewItem;
struct QTodoData;

class QTodoPreviewModel : public BaseTableModel
{
    Q_OBJECT

public:
    explicit QTodoPreviewModel(ITodoSource *source, QObject *parent = nullptr);

    ITodoSource *source() const { return m_source; }

    // Appends a row for the to-do (a null record is ignored).
    virtual void addTodo(QTodoData *todo);

    QTodoPreviewItem *rowItem(int row) const;
    QTodoData *todoOf(const QTodoPreviewItem *item) const;

private:
    ITodoSource *m_source = nullptr;
};
