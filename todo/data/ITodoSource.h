#pragma once

// What the calendar's popups need of the live to-do lists: the to-dos of a
// day, a record by its id, and the call that announces an edit. The to-do
// manager implements it; tests give a fake.
//
// Records belong to the source. A caller keeps a record's id, not its
// address, across anything that may run the event loop: a synchronisation
// applied in between may free the record, after which findTodo gives null.

#include <QList>
#include <QString>

struct QTodoData;

class ITodoSource
{
public:
    virtual ~ITodoSource() = default;

    // The to-dos due on the day `date` names (its "yyyy/MM/dd" prefix), in
    // list order, without deleted ones when excludeDeleted; an empty date
    // gives every to-do.
    virtual QList<QTodoData *> todosOfDate(const QString &date, bool excludeDeleted) = 0;
    // The record with this id, or null when there is none (any more).
    virtual QTodoData *findTodo(const QString &id) = 0;
    // To be called after every local edit of the records.
    virtual bool saveChanges() = 0;
};
