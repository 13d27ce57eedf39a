/*
 * Counts the direct entries of one folder that pass the filter and reports the totals under the
 * request's number. setRequest() must come before start(), because run() reads the request without
 * a lock.
 */
#include "desktop/monitor/QTaskScanPartitionPreview.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

QTaskScanPartitionPreview::QTaskScanPartitionPreview(QObject *parent)
    : QThread(parent)
{}

void QTaskScanPartitionPreview::setRequest(qulonglong reqId, const CustomsFilter &filter)
{
    m_reqId = reqId;
    m_filter = filter;
}

void QTaskScanPartitionPreview::run()
{
    const QString folder = m_filter.organizeDir;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        emit sigScanFinished(m_reqId, 0, 0, false);
        return;
    }
    int fileCount = 0;
    int folderCount = 0;
    QDirIterator it(folder, QDir::Files | QDir::AllDirs | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        if (isCancelled())
            return;
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isDir()) {
            if (matchesCustomsKeywords(entry.fileName(), m_filter.keywords))
                ++folderCount;
        } else if (entry.isFile() || entry.isSymLink()) {
            // isDir() and isFile() follow links, so a link to a folder was handled above, and
            // isSymLink() lets in links whose target is missing.
            if (matchesCustomsFilter(entry, m_filter))
                ++fileCount;
        }
    }
    // Ten sleeps of 50 ms, so a cancelled count ends soon instead of after the full delay.
    for (int waited = 0; waited < ReportDelayMs; waited += 50) {
        if (isCancelled())
            return;
        msleep(50);
    }
    if (!isCancelled())
        emit sigScanFinished(m_reqId, fileCount, folderCount, false);
}
