#pragma once

// One row of the to-do preview: the id of its to-do (the record itself stays
// with the to-do source and is looked up at each use) and what the delegate
// last painted, for hit tests.

#include "widgets/table/BaseModelItem.h"

#include <QRect>
#include <QString>

class QTodoPreviewItem : public BaseModelItem
{
    Q_OBJECT

public:
    explicit QTodoPreviewItem(const QString &todoId)
        : m_todoId(todoId)
    {}

    QString todoId() const { return m_todoId; }

    bool checkHovered = false; // the pointer is over the check box
    QRect checkRect;           // where the check box was last drawn
    QRect textRect;            // where the text was last drawn

private:
    const QString m_todoId;
};
