/*
 * Writes a filtered list of to-dos as CSV from a worker thread. The constructor fills the list, so
 * the target, filter and pause may still be set until the thread starts. run() then pauses, lets
 * exportTodos() do the writing and passes its result on in the signal.
 */
#include "todo/data/QTaskExportTodo.h"

#include "core/CsvWriter.h"
#include "todo/data/QTodoManager.h"
#include "todo/data/TodoLogging.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("QTaskExportTodo", text);
}

QString priorityWord(int priority)
{
    switch (priority) {
    case 0: return tr("高");
    case 1: return tr("中");
    default: return tr("低");
    }
}

} // namespace

QTaskExportTodo::QTaskExportTodo(ITodoSource *source)
{
    if (!source)
        source = QTodoManager::instance();
    for (const QTodoData *todo : source->todosOfDate(QString(), false))
        m_todos.append(*todo);
}

void QTaskExportTodo::run()
{
    if (delayMs > 0)
        msleep(static_cast<unsigned long>(delayMs));
    emit sigExportFinished(path, exportTodos());
}

int QTaskExportTodo::exportTodos() const
{
    CsvWriter csv(path);
    if (!csv.open())
        return -1;
    csv.writeRow({tr("日期"), tr("优先级"), tr("是否完成"), tr("内容")});
    int count = 0;
    for (const QTodoData &todo : m_todos) {
        if (!todo.matchesNode(filterId))
            continue;
        csv.writeRow({todo.date, priorityWord(todo.priority), todo.done ? tr("是") : tr("否"), todo.content});
        // The header row is not counted: two matches among five to-dos give three rows and a
        // result of 2. No match gives a header-only file and 0, not -1.
        ++count;
    }
    if (!csv.close()) {
        qCWarning(lcTodo, "the to-do export to %s failed", qUtf8Printable(path));
        return -1;
    }
    return count;
}
