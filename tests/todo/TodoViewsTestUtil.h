#pragma once

// Shared pieces of the to-do view tests: mouse events sent straight to a
// view's viewport, a to-do source that owns its records, and a card-like
// background to render the views on.

#include "todo/data/ITodoSource.h"
#include "todo/data/QTodoData.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace todoviews {

inline void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos,
                      Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void click(QWidget *target, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(target, QEvent::MouseButtonPress, pos, button);
    sendMouse(target, QEvent::MouseButtonRelease, pos, button);
}

// Paints the view once, so that the delegates record where they drew their buttons.
inline void paintOnce(QAbstractItemView *view)
{
    view->grab();
}

inline QTodoData *makeTodo(const QString &id, const QString &content, const QDate &date, int priority = 2,
                           bool done = false, bool deleted = false)
{
    auto *todo = new QTodoData;
    todo->id = id;
    todo->content = content;
    todo->date = todoDateText(date);
    todo->groupId = QStringLiteral("ID_GROUP_0_DEFAULT");
    todo->priority = priority;
    todo->done = done;
    todo->deleted = deleted;
    return todo;
}

class OwnedTodoSource : public ITodoSource
{
public:
    ~OwnedTodoSource() override { qDeleteAll(todos); }
    QTodoData *add(QTodoData *todo)
    {
        todos.append(todo);
        return todo;
    }
    QList<QTodoData *> todosOfDate(const QString &date, bool excludeDeleted) override
    {
        QList<QTodoData *> out;
        for (QTodoData *t : todos)
            if (date.isEmpty() || (todoDateKey(t->date) == todoDateKey(date) && !(excludeDeleted && t->deleted)))
                out.append(t);
        return out;
    }
    QTodoData *findTodo(const QString &id) override
    {
        for (QTodoData *t : todos)
            if (t->id.compare(id, Qt::CaseInsensitive) == 0)
                return t;
        return nullptr;
    }
    bool saveChanges() override
    {
        ++saves;
        return true;
    }
    QList<QTodoData *> todos;
    int saves = 0;
};

} // namespace todoviews
