#pragma once

// The process-wide owner of the live to-do records (GUI thread only). It
// owns every record in `todos` and deletes them when it is destroyed at exit.
//
// saveChanges() recomputes the derived overdue flags and marks the lists as
// changed (`dirty`); whoever writes and synchronises the document reads and
// clears that flag.

#include "todo/data/ITodoSource.h"

#include <QList>
#include <QObject>

class QTodoManager : public QObject, public ITodoSource
{
    Q_OBJECT

public:
    static QTodoManager *instance();
    ~QTodoManager() override;

    QList<QTodoData *> todosOfDate(const QString &date, bool excludeDeleted) override;
    // The first record whose id equals `id` ignoring case.
    QTodoData *findTodo(const QString &id) override;
    bool saveChanges() override;

    // Recomputes `overdue` of every record.
    void updateOverdue();

    QList<QTodoData *> todos; // owned; in the order they were added
    bool dirty = false;

private:
    QTodoManager() = default;
};
