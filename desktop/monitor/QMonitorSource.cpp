/*
 * Keeps the folder watchers in line with the list of the latest call and turns their reports into
 * one signal. updateWatchers() first gives ended or unlisted watchers to m_reaping, then forgets
 * the retry times of unlisted folders, and last starts what is missing. stopAll() sends the rest
 * through the same reaper and waits there.
 */
#include "desktop/monitor/QMonitorSource.h"

#include "platform/base/folderwatch.h"

#include <QDir>

QMonitorSource::QMonitorSource(QObject *parent)
    : QObject(parent)
{}

QMonitorSource::~QMonitorSource()
{
    stopAll();
}

void QMonitorSource::onFolderChange(int action, const QString &path, void *context)
{
    Q_UNUSED(action);
    Q_UNUSED(path);
    emit static_cast<QMonitorSource *>(context)->sigUpdateData();
}

bool QMonitorSource::updateWatchers(const QStringList &folders)
{
    for (auto it = m_watchers.begin(); it != m_watchers.end();) {
        if (folders.contains(it.key()) && it.value()->isRunning()) {
            ++it;
            continue;
        }
        m_reaping.add(it.value());
        // Matters only for a folder still listed: the next loop erases the entry of any other. A
        // watcher found ended at 0 s is not replaced by a pass at 3 s, but by the first one from 5
        // s on.
        m_retryAfter.insert(it.key(), QDeadlineTimer(RetryDelayMs));
        it = m_watchers.erase(it);
    }
    m_reaping.reapEnded();

    for (auto it = m_retryAfter.begin(); it != m_retryAfter.end();) {
        if (folders.contains(it.key()))
            ++it;
        else
            it = m_retryAfter.erase(it);
    }

    for (const QString &folder : folders) {
        if (m_watchers.contains(folder))
            continue;
        const auto retry = m_retryAfter.constFind(folder);
        if (retry != m_retryAfter.constEnd() && !retry.value().hasExpired())
            continue;
        auto *watcher = new platform::DirectoryWatcher;
        const QString watched = folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
        if (watcher->start(watched, &QMonitorSource::onFolderChange, this)) {
            m_watchers.insert(folder, watcher);
            m_retryAfter.remove(folder);
        } else {
            delete watcher;
            m_retryAfter.insert(folder, QDeadlineTimer(RetryDelayMs));
        }
    }
    // The first loop left only listed folders in m_watchers, so equal sizes mean that none is
    // missing. This needs a list without duplicates, which scanPass() builds.
    return m_watchers.size() == folders.size();
}

void QMonitorSource::stopAll(int boundMs)
{
    for (platform::DirectoryWatcher *watcher : qAsConst(m_watchers))
        m_reaping.add(watcher);
    m_watchers.clear();
    m_reaping.finish(boundMs);
}
