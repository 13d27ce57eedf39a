#include "todo/data/QTodoManager.h"

#include "todo/data/QTodoData.h"

QTodoManager *QTodoManager::instance()
{
    static QTodoManager manager;
    return &manager;
}

QTodoManager::~QTodoManager()
{
    qDeleteAll(todos);
}

QList<QTodoData *> QTodoManager::todosOfDate(const QString &date, bool excludeDeleted)
{
    if (date.isEmpty())
        return todos;
    QList<QTodoData *> result;
    for (QTodoData *todo : qAsConst(todos)) {
        if (todo->date == date && !(excludeDeleted && todo->deleted))
            result.append(todo);
    }
    return result;
}

QTodoData *QTodoManager::findTodo(const QString &id)
{
    for (QTodoData *todo : qAsConst(todos)) {
        if (todo->id.compare(id, Qt::CaseInsensitive) == 0)
            return todo;
    }
    return nullptr;
}

void QTodoManager::updateOverdue()
{
    for (QTodoData *todo : qAsConst(todos))
        todo->overdue = isTodoDatePast(todo->date) && !todo->done;
}

bool QTodoManager::saveChanges()
{
    updateOverdue();
    dirty = true;
    return true;
}
