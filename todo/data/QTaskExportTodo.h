#pragma once

// Exports the to-dos that one node of the to-do card's tree selects (a group
// or a status id, TodoIds.h; QTodoData::matchesNode) to a CSV file for
// spreadsheet programs (CsvWriter: UTF-8 with a byte-order mark, "," between
// fields, every field quoted, quotes doubled, line breaks kept inside the
// quoted text). The first row is the header 日期, 优先级, 是否完成, 内容; then
// one row per to-do in the manager's list order: the stored due-day text,
// 高 / 中 / 低 (priority 0, 1, anything else), 是 / 否 (done), the content.
//
// The to-dos are copied from the source when the task is made, on the GUI
// thread; run() never reads the live records, which a sync may free. The file
// is replaced atomically: it appears complete or not at all.
//
// sigExportFinished(path, count) comes once, after the file is in place,
// with the number of exported to-dos, or -1 when the file could not be
// created or written (nothing of it is then left).

#include "todo/data/QTodoData.h"

#include <QList>
#include <QString>
#include <QThread>

class ITodoSource;

class QTaskExportTodo : public QThread
{
    Q_OBJECT

public:
    // Copies every to-do of `source` (the to-do manager when null).
    explicit QTaskExportTodo(ITodoSource *source = nullptr);

    QString path;       // the target file
    QString filterId;   // the tree id whose to-dos are exported
    int delayMs = 1000; // pause before writing, so the card's waiting box shows

signals:
    void sigExportFinished(QString sPath, int nCount);

protected:
    void run() override;

private:
    int exportTodos() const;

    QList<QTodoData> m_todos;
};
