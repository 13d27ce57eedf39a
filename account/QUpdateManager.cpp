#include "QUpdateManager.h"

#include <QMetaObject>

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
    mode = checkMode;
    showProgress = checkMode != 0;
    checking = true;
    // A newer check replaces the one still queued: only its answer comes.
    const quint64 generation = ++m_checkGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != m_checkGeneration)
                return;
            Q_EMIT sigUpdateCheckResult(RequestFailed);
            checking = false;
        },
        Qt::QueuedConnection);
}
