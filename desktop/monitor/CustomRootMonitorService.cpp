/*
 * Turns folder changes into listings for the cards, merging bursts on the way. Watcher reports,
 * card requests and the periodic check put roots into m_dirty or m_checkDue; a single queued
 * flushDirty() then starts a scan for each known root that is not already in m_scanning. The scan
 * runs on the pool and comes back through the relay to onScanFinished(), which updates the root's
 * entry and emits the signals. Watchers no longer wanted are handed to m_reaping, so that the GUI
 * thread need not wait for their threads.
 */
#include "desktop/monitor/CustomRootMonitorService.h"
#include "DesktopLog.h"

#include "platform/base/folderwatch.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <atomic>

// Scan jobs may still run when the service goes away (a folder on a hung
// file system): they post their result through the relay, which forgets the
// service under its lock when the service is destroyed.
struct CustomRootMonitorService::Relay
{
    // Held both while a result is posted and while the destructor clears the pointer, so the
    // service cannot go away between the null test and the post.
    QMutex mutex;
    CustomRootMonitorService *service = nullptr; // under mutex
    // Atomic because pool and watcher threads read it without the mutex.
    std::atomic<bool> stopping{false};

    // On a pool thread: checks the folder, lists it for a full scan, and
    // posts the result to the service while it exists and is not stopping.
    void runScan(const QString &root, const QList<QFileData> &previous, bool fullScan)
    {
        // A job still queued when the service stops ends here without touching the disk.
        if (stopping.load(std::memory_order_acquire))
            return;
        const bool rootExists = QFileInfo(root).isDir();
        QList<QFileData> list;
        // Stays true for a mere existence check; onScanFinished() reads it for full scans only.
        bool complete = true;
        if (rootExists && fullScan) {
            list = listFolderItems(root);
            complete = mergePreviousListing(root, list, previous);
        }
        // Locked only after the disk work: a scan stuck on a hung folder must not block the
        // destructor, which takes the same mutex.
        QMutexLocker lock(&mutex);
        if (!service || stopping.load(std::memory_order_acquire))
            return;
        QMetaObject::invokeMethod(service, "onScanFinished", Qt::QueuedConnection, Q_ARG(QString, root),
                                  Q_ARG(QList<QFileData>, list), Q_ARG(bool, rootExists), Q_ARG(bool, fullScan),
                                  Q_ARG(bool, complete));
    }
};

CustomRootMonitorService::CustomRootMonitorService(QObject *parent)
    : QObject(parent)
    , m_relay(std::make_shared<Relay>())
{
    // The scan result crosses threads as a queued call, which needs its argument types registered
    // with the meta-object system.
    QFileData::registerMetaTypes();
    m_relay->service = this;
    m_reaperTimer.setInterval(ReaperIntervalMs);
    connect(&m_reaperTimer, &QTimer::timeout, this, [this] {
        m_reaping.reapEnded();
        if (m_reaping.isEmpty())
            m_reaperTimer.stop();
    });
    // A pool of the service's own, so that a scan stuck on a hung file
    // system can be left behind at quit instead of holding up the exit.
    m_pool = new QThreadPool;
    // Between 2 and 4 threads: one core still gives 2, so a single stuck scan does not hold up the
    // other roots, and sixteen cores give 4.
    m_pool->setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 4));
}

CustomRootMonitorService::~CustomRootMonitorService()
{
    stopAll();
    {
        QMutexLocker lock(&m_relay->mutex);
        m_relay->service = nullptr;
    }
    // Deleting a pool waits for its threads without limit, so it is deleted only once they are
    // done. This wait comes on top of the one in stopAll(), up to 2 s each.
    if (m_pool->waitForDone(StopWaitMs))
        delete m_pool;
    else
        qCWarning(lcDesktop, "a folder scan did not end in time; it is left behind");
}

bool CustomRootMonitorService::isStopping() const
{
    return m_relay->stopping.load(std::memory_order_acquire);
}

void CustomRootMonitorService::addRoot(const QString &root)
{
    if (isStopping())
        return;
    const QString norm = normalizeDirPath(root);
    if (norm.isEmpty())
        return;
    RootEntry &entry = m_roots[norm];
    // Only the step from 0 to 1 starts a watcher. Later calls still mark the root dirty, so a
    // second card on the same folder receives a listing too.
    if (entry.refCount++ == 0)
        ensureWatcher(norm);
    m_dirty.insert(norm);
    scheduleFlush();
    if (!m_pollTimer) {
        m_pollTimer = new QTimer(this);
        m_pollTimer->setInterval(PollIntervalMs);
        connect(m_pollTimer, &QTimer::timeout, this, &CustomRootMonitorService::pollRootExistence);
    }
    updatePollTimer();
}

void CustomRootMonitorService::removeRoot(const QString &root)
{
    const QString norm = normalizeDirPath(root);
    const auto it = m_roots.find(norm);
    if (it != m_roots.end() && --it->refCount <= 0) {
        stopRootWatcher(*it);
        m_dirty.remove(norm);
        // A running scan is not cancelled; onScanFinished() drops its result unless the folder has
        // been added again by then.
        m_scanning.remove(norm);
        m_checkDue.remove(norm);
        m_roots.erase(it);
    }
    updatePollTimer();
}

void CustomRootMonitorService::updatePollTimer()
{
    if (!m_pollTimer)
        return;
    // Starting an active timer would begin its interval anew, so a running one is left alone and
    // adding roots does not put off the check.
    if (isStopping() || m_roots.isEmpty())
        m_pollTimer->stop();
    else if (!m_pollTimer->isActive())
        m_pollTimer->start();
}

void CustomRootMonitorService::markRootDirty(const QString &root)
{
    onFolderDirty(normalizeDirPath(root));
}

void CustomRootMonitorService::onFolderDirty(QString rootNorm)
{
    if (isStopping() || rootNorm.isEmpty())
        return;
    m_dirty.insert(rootNorm);
    scheduleFlush();
}

void CustomRootMonitorService::markRootInvalid(const QString &root)
{
    const QString norm = normalizeDirPath(root);
    const auto it = m_roots.find(norm);
    if (it == m_roots.end())
        return;
    // Set without a signal. While it is set, ensureWatcher() refuses to start a watcher,
    // flushDirty() scans in full, and a scan that finds the folder missing does not emit
    // sigRootInvalid.
    it->invalid = true;
    stopRootWatcher(*it);
    m_dirty.remove(norm);
}

void CustomRootMonitorService::scheduleFlush()
{
    // The flag merges requests: fifty reports arriving before the flush runs lead to one
    // flushDirty() call.
    if (isStopping() || m_flushQueued || (m_dirty.isEmpty() && m_checkDue.isEmpty()))
        return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &CustomRootMonitorService::flushDirty, Qt::QueuedConnection);
}

void CustomRootMonitorService::onWatcherReport(int action, const QString &path, void *context)
{
    // Runs on the watcher's thread. The service outlives every report: it
    // stops each watcher, which ends its reports, before it goes away.
    auto *service = static_cast<CustomRootMonitorService *>(context);
    if (!service || service->isStopping() || path.isEmpty())
        return;
    const QString folder = action >= platform::FolderEntryAdded ? QFileInfo(path).path() : path;
    const QString norm = normalizeDirPath(folder);
    if (!norm.isEmpty())
        QMetaObject::invokeMethod(service, "onFolderDirty", Qt::QueuedConnection, Q_ARG(QString, norm));
}

void CustomRootMonitorService::ensureWatcher(const QString &norm)
{
    const auto it = m_roots.find(norm);
    // The deadline starts out expired, so a new root is tried at once. After a failed start it
    // holds for 5 s, and scan results arriving meanwhile start no watcher.
    if (it == m_roots.end() || it->watcher || it->invalid || isStopping() || !it->retryAfter.hasExpired())
        return;
    auto *watcher = new platform::DirectoryWatcher;
    const QString watched = norm.endsWith(QDir::separator()) ? norm : norm + QDir::separator();
    if (watcher->start(watched, &CustomRootMonitorService::onWatcherReport, this)) {
        it->watcher = watcher;
    } else {
        delete watcher;
        it->retryAfter.setRemainingTime(RetryDelayMs);
    }
}

void CustomRootMonitorService::stopRootWatcher(RootEntry &entry)
{
    if (!entry.watcher)
        return;
    // Ownership passes to the reaper. Clearing the pointer lets ensureWatcher() start a new
    // watcher while the old one is still ending.
    m_reaping.add(entry.watcher);
    entry.watcher = nullptr;
    if (!isStopping() && !m_reaperTimer.isActive())
        m_reaperTimer.start();
}

void CustomRootMonitorService::pollRootExistence()
{
    if (isStopping())
        return;
    for (auto it = m_roots.begin(); it != m_roots.end(); ++it) {
        // A watcher whose thread has ended by itself reports nothing more. It is retired here, and
        // until a new one starts each check becomes a full scan.
        if (it->watcher && !it->watcher->isRunning()) {
            stopRootWatcher(*it);
            it->retryAfter.setRemainingTime(RetryDelayMs);
        }
        if (!m_scanning.contains(it.key()))
            m_checkDue.insert(it.key());
    }
    scheduleFlush();
}

void CustomRootMonitorService::flushDirty()
{
    // Cleared before the work, so that a request made from here on queues another flush.
    m_flushQueued = false;
    if (isStopping())
        return;
    // A separate set, because the loop removes entries from both sources.
    const QSet<QString> due = m_dirty + m_checkDue;
    for (const QString &root : due) {
        const auto it = m_roots.find(root);
        // Also drops folders marked dirty that were never added or have been removed since.
        if (it == m_roots.end() || it->refCount <= 0) {
            m_dirty.remove(root);
            m_checkDue.remove(root);
            continue;
        }
        // The marks stay in place, so a change reported during a scan is not lost:
        // onScanFinished() schedules another flush.
        if (m_scanning.contains(root))
            continue;
        const bool wasDirty = m_dirty.remove(root);
        // A quiet root with a watcher gets only the existence check. Without a watcher, or after
        // an incomplete listing, changes could go unnoticed, so the folder is listed again.
        const bool fullScan = wasDirty || it->invalid || it->incomplete || !it->watcher;
        m_checkDue.remove(root);
        m_scanning.insert(root);
        startScan(root, fullScan ? it->listing : QList<QFileData>(), fullScan);
    }
}

void CustomRootMonitorService::startScan(const QString &root, const QList<QFileData> &previous, bool fullScan)
{
    // The job holds its own reference to the relay and none to the service, so it may outlive the
    // service.
    const std::shared_ptr<Relay> relay = m_relay;
    m_pool->start([relay, root, previous, fullScan] { relay->runScan(root, previous, fullScan); });
}

void CustomRootMonitorService::onScanFinished(QString rootNorm, QList<QFileData> list, bool rootExists,
                                              bool fullScan, bool complete)
{
    // Unmarked before any return, or the root would never be scanned again. The flush is queued
    // and so runs after this result has been applied.
    m_scanning.remove(rootNorm);
    scheduleFlush();
    if (isStopping())
        return;
    const auto it = m_roots.find(rootNorm);
    if (it == m_roots.end() || it->refCount < 1)
        return;
    if (rootExists) {
        // Must come before ensureWatcher(), which does nothing for an invalid root.
        it->invalid = false;
        ensureWatcher(rootNorm);
        // An existence check carries an empty list; storing it would wipe the known listing.
        if (fullScan) {
            it->incomplete = !complete;
            it->listing = list;
            emit sigListingChanged(rootNorm, list);
        }
        return;
    }
    // Only the first failed check signals. The entry stays in m_roots, so the periodic check goes
    // on and notices when the folder returns.
    if (!it->invalid) {
        it->invalid = true;
        stopRootWatcher(*it);
        emit sigRootInvalid(rootNorm);
    }
}

void CustomRootMonitorService::stopAll()
{
    // Raised first, so that stopRootWatcher() below does not start the reaper timer again and late
    // watcher reports are ignored.
    m_relay->stopping.store(true, std::memory_order_release);
    if (m_pollTimer)
        m_pollTimer->stop();
    m_dirty.clear();
    m_checkDue.clear();
    m_scanning.clear();
    for (RootEntry &entry : m_roots)
        stopRootWatcher(entry);
    m_roots.clear();
    m_reaperTimer.stop();
    m_reaping.finish(StopWaitMs);
}

bool CustomRootMonitorService::waitForScans(int ms)
{
    // Results of finished scans may still be waiting as queued calls; they arrive once the event
    // loop runs.
    return m_pool->waitForDone(ms);
}

int CustomRootMonitorService::watcherCount() const
{
    int count = 0;
    for (const RootEntry &entry : m_roots)
        count += entry.watcher ? 1 : 0;
    return count;
}

int CustomRootMonitorService::refCount(const QString &root) const
{
    // value() yields a default entry, and so 0, for an unknown root without inserting one as
    // operator[] would.
    return m_roots.value(normalizeDirPath(root)).refCount;
}
