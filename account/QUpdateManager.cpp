#include "QUpdateManager.h"

#include "account/QTaskUpdate.h"

#include <QMutexLocker>

QUpdateManager *QUpdateManager::instance()
{
    static QUpdateManager manager;
    return &manager;
}

QUpdateManager::QUpdateManager()
{
    qRegisterMetaType<QUpdateProgressInfo>("QUpdateProgressInfo");
}

void QUpdateManager::startCheck(int checkMode)
{
    {
        QMutexLocker locker(&m_mutex);
        QTaskUpdate *active = m_activeTask.load();
        // An automatic check leaves the user's check or download alone: it
        // would neither cancel the download nor silence the user's answer.
        if (checkMode == 0 && mode == 1 && (active || checking))
            return;
        if (active) {
            // Its progress and completion no longer reach the manager; it
            // still deletes itself when its thread ends.
            disconnect(active, nullptr, this, nullptr);
            disconnect(this, nullptr, active, nullptr);
            active->requestStop();
            m_activeTask = nullptr;
        }
    }
    mode = checkMode;
    showProgress = checkMode != 0;

    // Set here already, so that the caller sees the check under way.
    ++m_checksRunning;
    checking = true;
    auto *task = new QTaskUpdate;
    connect(task, &QThread::finished, task, &QObject::deleteLater);
    connect(task, &QTaskUpdate::sigShowProgress, this, &QUpdateManager::slotShowProgress, Qt::QueuedConnection);
    connect(task, &QTaskUpdate::sigDownloadFinished, this, &QUpdateManager::slotDownloadFinished,
            Qt::QueuedConnection);
    connect(
        this, &QUpdateManager::sigExitDownload, task, [task] { task->requestStop(); }, Qt::DirectConnection);
    task->start(QThread::InheritPriority);
}

void QUpdateManager::endCheck()
{
    checking = --m_checksRunning > 0;
}

UpdateRecord QUpdateManager::updateInfo() const
{
    QMutexLocker locker(&m_mutex);
    return currentRecord;
}

QList<UpdateRecord> QUpdateManager::historyInfo() const
{
    QMutexLocker locker(&m_mutex);
    return historyRecords;
}

void QUpdateManager::publishCheck(int state, const UpdateRecord &record, const QList<UpdateRecord> &history)
{
    QMutexLocker locker(&m_mutex);
    updateState = state;
    currentRecord = record;
    historyRecords = history;
}

void QUpdateManager::setActiveTask(QTaskUpdate *task)
{
    QMutexLocker locker(&m_mutex);
    m_activeTask = task;
}

void QUpdateManager::clearActiveTask(QTaskUpdate *task)
{
    QMutexLocker locker(&m_mutex);
    QTaskUpdate *expected = task;
    m_activeTask.compare_exchange_strong(expected, nullptr);
}

void QUpdateManager::slotShowProgress(QUpdateProgressInfo info)
{
    if (showProgress)
        Q_EMIT sigShowProgress(info);
}

void QUpdateManager::slotDownloadFinished(int ret)
{
    if (mode == 1)
        Q_EMIT sigDownloadFinished(ret);
}
