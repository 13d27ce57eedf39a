#pragma once

// The process-wide owner of the desktop listing: starts the desktop folder
// monitor thread, keeps the last listing it sent and announces each new one
// with sigDesktopListChanged (receivers read listing()); hands out the custom
// root monitor; runs the shut-down of both.
//
// Quit order (the main window): beginShutdown() early, which stops handing
// out the custom root monitor and asks the monitor thread to end; later
// shutdown(), which stops the custom root monitor, waits for its scans,
// deletes it and waits for the monitor thread. Every wait there is bounded,
// so a folder on a hung file system cannot keep the program from quitting:
// what has not ended in time is left behind and logged. The application
// object's destruction runs shutdown() as well.
//
// Lives on the GUI thread; every member is used there only.

#include "core/QFileData.h"

#include <QList>
#include <QObject>

class CustomRootMonitorService;
class QTaskDesktopMonitor;

class QDesktopManager : public QObject
{
    Q_OBJECT

public:
    static QDesktopManager *instance();
    ~QDesktopManager() override;

    // Starts the monitor thread once; it follows Desktop/Enable.
    void startMonitor();

    const QList<QFileData> &listing() const { return m_listing; }
    bool hasListing() const { return m_hasListing; }
    // Tests: back to "no listing yet", as at the program's start.
    void resetListingForTests();

    // Asks the monitor for a pass (after a card recycled desktop files);
    // nothing once shutting down.
    void requestRescan();

    // The custom root monitor, made on first call; null once shutting down.
    CustomRootMonitorService *customRootMonitor();

    bool isShuttingDown() const { return m_shuttingDown; }
    // From now on no custom root monitor is handed out and no rescan is
    // asked for; the monitor thread is asked to end.
    void beginShutdown();
    // Stops the icon loader pool (waiting for the loads that run), the custom
    // root monitor and the monitor thread (bounded waits).
    void shutdown();

    QTaskDesktopMonitor *monitor() const { return m_monitor; }

    static constexpr int MonitorStopWaitMs = 3000;
    static constexpr int ScanStopWaitMs = 2000;

signals:
    void sigDesktopListChanged();

public slots:
    void slotDesktopChanged(QList<QFileData> lsDesktop);

private:
    QDesktopManager();

    QList<QFileData> m_listing;
    bool m_hasListing = false;
    bool m_shuttingDown = false;
    QTaskDesktopMonitor *m_monitor = nullptr;
    CustomRootMonitorService *m_rootMonitor = nullptr;
};
