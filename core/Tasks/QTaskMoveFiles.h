#pragma once

// Moves or copies items into a folder on a thread of its own (files dropped
// on a card). Create it on the GUI thread, connect sigMoveFinished, start()
// it (QThread::InheritPriority); it deletes itself after it has finished.
// See FileOperations.h for what a move or copy does with name collisions,
// missing items and other file systems.

#include <QStringList>
#include <QThread>

class QTaskMoveFiles : public QThread
{
    Q_OBJECT

public:
    // `copy` false moves the items, true copies them.
    QTaskMoveFiles(bool copy, const QStringList &sources, const QString &targetFolder);

signals:
    // Emitted once from the task's thread. `failed` is true when any item
    // did not arrive; `placed` holds the new path of every item that did.
    void sigMoveFinished(bool failed, const QStringList &placed);

protected:
    void run() override;

private:
    const QStringList m_sources;
    const QString m_targetFolder;
    const bool m_copy;
};
