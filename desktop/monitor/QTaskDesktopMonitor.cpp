/*
 * Scans the desktop in a loop on its own thread and sends a listing when it differs from the last
 * one. run() calls scanPass(), then waits on m_wakeup for a change report, a rescan request, a
 * stop or the end of the period. Reports arrive on watcher threads, where slotUpdateData() touches
 * just the atomic m_pending and the semaphore. m_folderListings and m_lastListing carry earlier
 * results into the next pass, so that a failed read does not empty the desktop.
 */
#include "desktop/monitor/QTaskDesktopMonitor.h"
#include "DesktopLog.h"

#include "desktop/monitor/DesktopShellItems.h"
#include "desktop/monitor/QMonitorSource.h"
#include "platform/base/userfolders.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <exception>

namespace {

// Failed makes the pass incomplete and so shortens the wait to the next one; None skips the folder
// and leaves the pass complete.
enum class FolderLookup {
    Found,
    Failed, // the folder should exist but could not be made out
    None,   // this system has no such folder
};

// The two desktop folders in order: the user's, then the common one.
FolderLookup desktopFolder(int kind, QString *path)
{
    if (kind == 0) {
        *path = platform::userFolder(platform::UserFolder::Desktop);
        return path->isEmpty() ? FolderLookup::Failed : FolderLookup::Found;
    }
    return FolderLookup::None;
}

// Whether two listings hold the same items with the same compared fields,
// whatever their order.
bool sameListing(const QList<QFileData> &fresh, const QList<QFileData> &last)
{
    // With equal sizes and unique paths, finding each old item among the fresh ones also rules out
    // additions: {a, b} against {a, c} fails at b.
    if (fresh.size() != last.size())
        return false;
    QHash<QString, const QFileData *> byPath;
    byPath.reserve(fresh.size());
    for (const QFileData &item : fresh)
        byPath.insert(item.path, &item);
    for (const QFileData &old : last) {
        const QFileData *item = byPath.value(old.path);
        if (!item || item->size != old.size || item->lastModified != old.lastModified || item->isDir != old.isDir
            || item->isLink != old.isLink || item->isProgram != old.isProgram || item->linkTarget != old.linkTarget
            || item->baseName != old.baseName)
            return false;
    }
    return true;
}

} // namespace

QTaskDesktopMonitor::QTaskDesktopMonitor(QObject *parent)
    : QTaskAppBase(parent)
{
    QFileData::registerMetaTypes();
    m_source = new QMonitorSource(this);
    // This object lives on the GUI thread, so an automatic connection would queue each report
    // through that thread's event loop. Called directly, the slot wakes run() even while the GUI
    // is busy.
    connect(m_source, &QMonitorSource::sigUpdateData, this, &QTaskDesktopMonitor::slotUpdateData,
            Qt::DirectConnection);
}

QTaskDesktopMonitor::~QTaskDesktopMonitor() = default;

void QTaskDesktopMonitor::setOrganiserEnabled(bool enabled)
{
    m_enabled.store(enabled, std::memory_order_release);
}

void QTaskDesktopMonitor::slotUpdateData()
{
    // exchange() returns the old value, so only the caller that turns it from false to true adds a
    // permit: a hundred reports in a burst cause one wake-up.
    if (!m_pending.exchange(true, std::memory_order_acq_rel))
        m_wakeup.release();
}

void QTaskDesktopMonitor::slotExitThread()
{
    QTaskAppBase::slotExitThread();
    // Released whatever m_pending says, and after the stop request, so that the woken thread finds
    // the request when it checks.
    m_wakeup.release();
}

void QTaskDesktopMonitor::sleepUnlessStopping(int ms)
{
    constexpr int step = 20;
    // The last step is cut to fit: 150 ms is seven sleeps of 20 ms and one of 10 ms. A stop is
    // noticed within about one step.
    for (int slept = 0; slept < ms && !isExitRequested(); slept += step)
        msleep(qMin(step, ms - slept));
}

void QTaskDesktopMonitor::run()
{
    while (!isExitRequested()) {
        if (!isOrganiserEnabled()) {
            // Waits up to 1.5 s in steps of 100 ms, so switching the organiser on, or a stop,
            // takes effect within about one step.
            for (int i = 0; i < 15 && !isExitRequested() && !isOrganiserEnabled(); ++i)
                msleep(100);
            continue;
        }
        const bool complete = scanPass();
        if (isExitRequested())
            break;
        if (m_wakeup.tryAcquire(1, complete ? CompletePeriodMs : IncompletePeriodMs)) {
            // Changes that come in meanwhile are folded into the next pass.
            sleepUnlessStopping(SettleMs);
            // Cleared after the settle time but before the next scan. Reports during the settling
            // add no permit, while a change during the scan adds a new one and gets a pass of its
            // own.
            m_pending.store(false, std::memory_order_release);
        }
    }
    // The watchers call into this object, so they are stopped before the thread ends. The default
    // bound of 2000 ms lies below the 3000 ms that QDesktopManager::shutdown() waits for this
    // thread.
    m_source->stopAll();
}

void QTaskDesktopMonitor::findFiles(const QString &folder, QList<QFileData> &out)
{
    try {
        // An exception leaving run() would end the process; caught here, the pass goes on with
        // what `out` holds.
        appendFolderItems(folder, out, [this] { return isExitRequested(); });
    } catch (const std::exception &e) {
        qCDebug(lcDesktop) << "QTaskDesktopMonitor::findFiles" << e.what();
    } catch (...) {
        qCDebug(lcDesktop) << "Unknown exception caught!";
    }
}

bool QTaskDesktopMonitor::scanPass()
{
    bool complete = true;
    QList<QFileData> combined;
    QSet<QString> seen;
    QStringList watch;

    for (int kind = 0; kind < 2 && !isExitRequested(); ++kind) {
        QString folder;
        const FolderLookup lookup = desktopFolder(kind, &folder);
        if (lookup == FolderLookup::None)
            continue;
        if (lookup == FolderLookup::Found) {
            folder = normalizeDirPath(folder);
            if (folder != m_folderPaths[kind]) {
                m_folderPaths[kind] = folder;
                // Items of the old folder must not be carried over into the listing of the new
                // one.
                m_folderListings[kind].clear();
            }
        } else {
            // The path of the last successful lookup stays in m_folderPaths and is still scanned
            // and watched below.
            complete = false;
        }
        const QString &current = m_folderPaths[kind];
        if (!current.isEmpty() && !watch.contains(current))
            watch.append(current);

        if (!current.isEmpty() && QFileInfo(current).isDir()) {
            QList<QFileData> fresh;
            findFiles(current, fresh);
            if (!mergePreviousListing(current, fresh, m_folderListings[kind]))
                complete = false;
            m_folderListings[kind] = fresh;
        } else {
            // The stored listing is left as it is, so the items of a folder that cannot be reached
            // for a while stay in the result.
            complete = false;
        }
        for (const QFileData &item : qAsConst(m_folderListings[kind])) {
            if (!seen.contains(item.path)) {
                seen.insert(item.path);
                combined.append(item);
            }
        }
    }
    if (isExitRequested())
        return complete;

    // Done after the folders were read: the report a watcher sends when its watch is armed brings
    // another pass, which picks up changes made in between.
    if (!m_source->updateWatchers(watch))
        complete = false;

    QList<QFileData> shellItems;
    const bool shellOk = listDesktopShellItems(shellItems, [this] { return isExitRequested(); });
    if (!shellOk) {
        // Special items known from the last listing survive a failed query.
        QSet<QString> gathered;
        for (const QFileData &item : qAsConst(shellItems))
            gathered.insert(item.path);
        for (const QFileData &item : qAsConst(m_lastListing)) {
            if (item.isSpecial && !gathered.contains(item.path))
                shellItems.append(item);
        }
    }
    combined.append(shellItems);
    complete = complete && shellOk;

    if (isExitRequested())
        return complete;
    // Before the first listing, an empty result is sent only if the pass was complete: an empty
    // desktop is news, a failed read is not.
    const bool send = m_hasSent ? !sameListing(combined, m_lastListing) : (complete || !combined.isEmpty());
    if (!send)
        return complete;

    m_lastListing = combined;
    // Sorting just the copy that is sent is enough, since sameListing() ignores the order.
    sortFileDataList(m_lastListing);
    // The pause bounds the rate of listings a burst of changes causes; the
    // first listing follows none, and the cards wait for it to paint rows.
    if (m_hasSent)
        sleepUnlessStopping(SendPauseMs);
    m_hasSent = true;
    if (!isExitRequested())
        emit sigDesktopChanged(m_lastListing);
    return complete;
}
