/*
 * Starts the desktop monitor thread, keeps the newest listing it sends and ends both monitors at
 * quit. A listing travels from the thread's sigDesktopChanged to slotDesktopChanged(), which
 * stores it and then tells receivers to read it. m_shuttingDown is set by both shut-down steps and
 * never cleared, so once either has run customRootMonitor() makes no new service.
 */
#include "desktop/monitor/QDesktopManager.h"
#include "DesktopLog.h"

#include <QCoreApplication>

#include "core/QSettingManager.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/IconLoaderPool.h"
#include "desktop/monitor/QTaskDesktopMonitor.h"

#include <QCoreApplication>

QDesktopManager::QDesktopManager()
{
    // The threads make listings whose items hold pixmaps, which abort the
    // process once the application object is gone: they are stopped while it
    // still exists, also when the program ends without the quit path.
    qAddPostRoutine([] { QDesktopManager::instance()->shutdown(); });
}

QDesktopManager::~QDesktopManager()
{
    shutdown();
}

QDesktopManager *QDesktopManager::instance()
{
    static QDesktopManager manager;
    return &manager;
}

void QDesktopManager::startMonitor()
{
    if (m_monitor)
        return;
    m_monitor = new QTaskDesktopMonitor;
    QSettingManager *settings = QSettingManager::instance();
    // The signal only tells of later changes, so the current value is copied first, and before
    // start(), so that the first turn of run() sees it.
    m_monitor->setOrganiserEnabled(settings->isDesktopManagerEnabled());
    connect(settings, &QSettingManager::sigDesktopManagerStateChanged, m_monitor,
            &QTaskDesktopMonitor::setOrganiserEnabled);
    connect(m_monitor, &QTaskDesktopMonitor::sigDesktopChanged, this, &QDesktopManager::slotDesktopChanged);
    connect(m_monitor, &QThread::finished, m_monitor, &QObject::deleteLater);
    // Also fires on the direct delete in shutdown(), which is how m_monitor becomes null there and
    // a second shutdown() finds nothing left to stop.
    connect(m_monitor, &QObject::destroyed, this, [this] { m_monitor = nullptr; });
    m_monitor->start();
}

void QDesktopManager::slotDesktopChanged(QList<QFileData> lsDesktop)
{
    m_listing = lsDesktop;
    // Tells an empty desktop from one not listed yet; set before the signal because receivers may
    // ask at once.
    m_hasListing = true;
    emit sigDesktopListChanged();
}

void QDesktopManager::resetListingForTests()
{
    m_listing.clear();
    m_hasListing = false;
}

void QDesktopManager::requestRescan()
{
    if (!m_shuttingDown && m_monitor)
        m_monitor->slotUpdateData();
}

CustomRootMonitorService *QDesktopManager::customRootMonitor()
{
    if (m_shuttingDown)
        return nullptr;
    if (!m_rootMonitor) {
        QFileData::registerMetaTypes();
        m_rootMonitor = new CustomRootMonitorService(this);
    }
    return m_rootMonitor;
}

void QDesktopManager::beginShutdown()
{
    m_shuttingDown = true;
    if (m_monitor)
        m_monitor->slotExitThread();
}

void QDesktopManager::shutdown()
{
    m_shuttingDown = true;
    iconLoaderPool().stop();
    if (m_rootMonitor) {
        m_rootMonitor->stopAll();
        m_rootMonitor->waitForScans(ScanStopWaitMs);
        delete m_rootMonitor;
        m_rootMonitor = nullptr;
    }
    if (!m_monitor)
        return;
    m_monitor->slotExitThread();
    if (m_monitor->wait(MonitorStopWaitMs)) {
        delete m_monitor; // also drops the pending deleteLater
        return;
    }
    qCWarning(lcDesktop, "the desktop monitor did not end in time; it is left behind");
    // Deleting a QThread that still runs aborts the process, so the object is given up instead.
    // Cutting its connections keeps its destroyed signal from writing to this manager later.
    disconnect(m_monitor, nullptr, this, nullptr);
    m_monitor = nullptr;
}
