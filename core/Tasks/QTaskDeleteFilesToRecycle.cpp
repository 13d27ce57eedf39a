/*
 * Runs recycleFiles() on a worker thread and reduces its result to a single failed flag.
 */
#include "core/Tasks/QTaskDeleteFilesToRecycle.h"
#include "core/CoreLog.h"

#include "core/FileOperations.h"

QTaskDeleteFilesToRecycle::QTaskDeleteFilesToRecycle(const QStringList &paths, int mode)
    : QThread(nullptr)
    , m_paths(paths)
    , m_mode(mode)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void QTaskDeleteFilesToRecycle::run()
{
    // Starting from RecycleFailed makes an exception count as a failure, and the signal still goes
    // out.
    int result = RecycleFailed;
    try {
        result = recycleFiles(m_paths, m_mode, 0);
    } catch (...) {
        qCWarning(lcCore, "moving files to the trash stopped on an exception");
    }
    emit sigDeleteFinished(result == RecycleFailed);
}
