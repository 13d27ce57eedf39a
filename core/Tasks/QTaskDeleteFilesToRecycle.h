#pragma once

// Sends items to the trash on a thread of its own, by default asking first
// (the card's delete). Create it on the GUI thread, connect sigDeleteFinished, start()
// it (QThread::InheritPriority); it deletes itself after it has finished.

#include <QStringList>
#include <QThread>

class QTaskDeleteFilesToRecycle : public QThread
{
    Q_OBJECT

public:
    // `mode` is a RecycleMode (FileOperations.h): the card's delete asks,
    // a drop onto the recycle-bin item does not.
    explicit QTaskDeleteFilesToRecycle(const QStringList &paths, int mode = 0);

signals:
    // Emitted once from the task's thread. `failed` is true when an item
    // could not go to the trash; the user declining is not a failure.
    void sigDeleteFinished(bool failed);

protected:
    void run() override;

private:
    const QStringList m_paths;
    const int m_mode;
};
