/*
 * Runs one copy or move on a worker thread and reports failure together with the paths that
 * arrived.
 */
#include "core/Tasks/QTaskMoveFiles.h"
#include "core/CoreLog.h"

#include "core/FileOperations.h"

QTaskMoveFiles::QTaskMoveFiles(bool copy, const QStringList &sources, const QString &targetFolder)
    : QThread(nullptr)
    , m_sources(sources)
    , m_targetFolder(targetFolder)
    , m_copy(copy)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void QTaskMoveFiles::run()
{
    // Declared outside the try block, so whatever was added before an exception still reaches the
    // signal.
    QStringList placed;
    bool ok = false;
    try {
        ok = m_copy ? copyItemsToFolder(m_sources, m_targetFolder, &placed)
                    : moveItemsToFolder(m_sources, m_targetFolder, &placed);
    } catch (...) {
        qCWarning(lcCore, "moving files stopped on an exception");
        ok = false;
    }
    emit sigMoveFinished(!ok, placed);
}
