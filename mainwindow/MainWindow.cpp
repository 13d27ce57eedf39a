#include "MainWindow.h"
#include "mainwindow/MainWindowLog.h"

#include "core/DesktopWindowHelpers.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "core/QShortcutManager.h"
#include "core/QStaticManager.h"
#include "core/QtLocalPeer.h"
#include "desktop/EyeGuard.h"
#include "desktop/QDialogDesktopManager.h"
#include "desktop/monitor/QDesktopManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QScreen>
#include <QTimer>

MainWindow *mainWindowPointer = nullptr;

namespace {
const char kNewCustomCard[] = "NewCustomCard=";
const int kActDelayMs = 10;
const int kPostStartDelayMs = 1000;
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    mainWindowPointer = this;
    setWindowTitle(QStaticManager::instance()->productTitle(false));
    auto *placeholder = new QLabel(QStaticManager::instance()->productTitle(true), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    resize(1060, 680);

    // The usage-event reporter: from here on the settings' switch of the
    // desktop organiser is reported too (before, its event is dropped).
    QSettingManager::setUsageEventLogger(&QLogWorker::logEvent);
    QLogWorker::instance()->startThread();
    QLogWorker::logEvent(101000, QStringLiteral("主程序启动"));

    // The desktop organiser: the host follows the settings' switch and
    // joins the desktop at once when the organiser is on.
    QSettingManager *settings = QSettingManager::instance();
    QDesktopManager::instance()->startMonitor();
    QDialogDesktopManager *host = QDialogDesktopManager::instance();
    connect(settings, &QSettingManager::sigDesktopManagerStateChanged, host,
            &QDialogDesktopManager::setManagerEnabled);
    connect(settings, &QSettingManager::sigDesktopEyeGuardValueChanged, this, &MainWindow::slotEyeGuardValueChanged);
    connect(this, &MainWindow::sigRelayoutForScreens, host, &QDialogDesktopManager::relayoutForScreens);
    if (settings->isDesktopManagerEnabled())
        host->attachToDesktop();
    if (settings->eyeGuard())
        setEyeGuardTemperature(eyeGuardTemperature(settings->eyeColorMode(), settings->eyeColorValue()));

    // After the start: the system-wide hot keys (the desktop-peek key among them).
    QTimer::singleShot(kPostStartDelayMs, this, [] { QShortcutManager::instance()->registerShortcuts(); });
}

MainWindow::~MainWindow()
{
    setEyeGuardTemperature(-1);
    QLogWorker::instance()->stopThread();
    if (mainWindowPointer == this)
        mainWindowPointer = nullptr;
}

void MainWindow::slotReceiveMsgFromOtherInstance(const QString &message)
{
    qCDebug(lcMainWindow) << "message from another instance:" << QtLocalPeer::messagePreview(message);
    if (message == QLatin1String("active")) {
        QTimer::singleShot(kActDelayMs, this, &MainWindow::showAndActivate);
    } else if (message == QLatin1String("DesktopManager=Enable")) {
        QTimer::singleShot(kActDelayMs, this, [] { QSettingManager::instance()->setDesktopManagerEnabled(true); });
    } else if (message == QLatin1String("DesktopManager=Disable")) {
        QTimer::singleShot(kActDelayMs, this, [] { QSettingManager::instance()->setDesktopManagerEnabled(false); });
    } else if (message.startsWith(QLatin1String(kNewCustomCard))) {
        // The path is used as received: no trimming, no unquoting.
        const QString folder = message.mid(int(sizeof(kNewCustomCard)) - 1);
        QTimer::singleShot(kActDelayMs, this, [this, folder] {
            if (!folder.isEmpty() && QSettingManager::instance()->isDesktopManagerEnabled())
                Q_EMIT sigNewCustomCardRequested(folder);
        });
    }
}

void MainWindow::slotEyeGuardValueChanged(int temperature)
{
    setEyeGuardTemperature(temperature);
}

void MainWindow::showAndActivate()
{
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::slotAddScreenStateChanged(QScreen *screen)
{
    Q_UNUSED(screen);
    if (QSettingManager::instance()->isDesktopManagerEnabled())
        Q_EMIT sigRelayoutForScreens();
}

void MainWindow::slotRemoveScreenStateChanged(QScreen *screen)
{
    slotAddScreenStateChanged(screen);
}

void MainWindow::slotScreenStateChanged(QScreen *screen)
{
    slotAddScreenStateChanged(screen);
}

void MainWindow::quitApplication(bool forced)
{
    Q_UNUSED(forced);
    if (m_quitting)
        return;
    m_quitting = true;
    QDesktopManager::instance()->beginShutdown();
    QLogWorker::instance()->stopThread();
    QDialogDesktopManager *host = QDialogDesktopManager::instance();
    host->closeManager();
    QDesktopManager::instance()->shutdown();
    host->waitWorkerThreads();
    restoreDesktopIcons();
    hide();
    QCoreApplication::exit(m_exitCode);
}
