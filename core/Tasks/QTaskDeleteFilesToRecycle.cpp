#include "core/Tasks/QTaskDeleteFilesToRecycle.h"

#include "core/FileOperations.h"

QTaskDeleteFilesToRecycle::QTaskDeleteFilesToRecycle(const QStringList &paths)
    : QThread(nullptr)
    , m_paths(paths)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void QTaskDeleteFilesToRecycle::run()
{
    int result = RecycleFailed;
    try {
        result = recycleFiles(m_paths, RecycleConfirm, 0);
    } catch (...) {
        qWarning("[QTaskDeleteFilesToRecycle] the operation stopped on an exception");
    }
    emit sigDeleteFinished(result == RecycleFailed);
}
