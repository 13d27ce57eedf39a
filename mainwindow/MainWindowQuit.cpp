// The way out of the program (quitApplication, with its watchdog), hiding to
// the tray, the updater launch and the main window's own title-bar buttons.
#include "MainWindow.h"
#include "mainwindow/DialogQueue.h"
#include "mainwindow/MainWindowLog.h"

#include "core/DesktopWindowHelpers.h"
#include "core/Manager/QSqliteManager.h"
#include "core/QLogWorker.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "core/SystemUtils.h"
#include "desktop/DesktopHost.h"
#include "desktop/monitor/QDesktopManager.h"
#include "mainwindow/QSystemTray.h"
#include "mainwindow/ShutdownWatchdog.h"
#include "platform/base/process.h"
#include "platform/base/userfolders.h"
#include "platform/shell.h"
#include "tools/QToolPackageManager.h"
#include "tools/quickaccess/QDialogQuickAccess.h"
#include "tools/shutdown/QAutoShutdownManager.h"
#include "tools/shutdown/QDialogShutdownFloat.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QDialogEx.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QVBoxLayout>

namespace {

const char kFirstHideProperty[] = "FirstShowMinMainWindow";

bool databaseIsClosing()
{
    return QSqliteManager::isClosingDatabase();
}

} // namespace

void MainWindow::quitApplication(bool force)
{
    if (m_quitting)
        return;
    m_quitting = true;
    // Boxes that waited for their turn are not shown any more.
    m_dialogQueue->clear();
    const auto step = [this](const char *name, const std::function<void()> &run) {
        m_quitSteps << QString::fromLatin1(name);
        qCDebug(lcMainWindow) << "quit step:" << name;
        run();
    };
    DesktopHost *host = DesktopHost::instance();
    QSqliteManager *database = QSqliteManager::instance();

    step("restore desktop icons", [] { restoreDesktopIcons(); });
    if (force && m_exitCode == 0) {
        // A restart (any other code) must not be killed, nor the updater launch.
        step("start watchdog", [] {
            if (!ShutdownWatchdog::start(ShutdownWatchdog::DefaultDelayMs, ShutdownWatchdog::DefaultExitCode,
                                         &databaseIsClosing))
                qCWarning(lcMainWindow) << "Could not start NorvoBox shutdown watchdog";
        });
    }
    step("stop usage events", [] { QLogWorker::instance()->requestStop(); });
    step("stop desktop monitor", [] { QDesktopManager::instance()->beginShutdown(); });
    step("hide windows", [this] {
        hide();
        m_trayIcon->hide();
        // The auto-shutdown timers stop; the task file stays for the next start.
        QAutoShutdownManager::instance()->stopTask(false);
        QDialogShutdownFloat::instance()->hide();
        // No tool download outlives the window; a running one is cancelled.
        QToolPackageManager::instance()->abortForQuit();
        if (QDialogQuickAccess *panel = QDialogQuickAccess::existingInstance())
            panel->hidePanel(); // writes the tile order
    });
    if (host)
        step("close desktop host", [host] { host->closeManager(); });
    step("close dialogs", [this] {
        const QWidgetList topLevels = QApplication::topLevelWidgets();
        for (QWidget *widget : topLevels) {
            if (widget != this && qobject_cast<QDialog *>(widget))
                widget->close();
        }
        const QList<QDialog *> dialogs = findChildren<QDialog *>();
        for (QDialog *dialog : dialogs)
            dialog->close();
        // A frameless dialog that runs exec() returns 7 from it.
        const QList<QDialogEx *> frameless = findChildren<QDialogEx *>();
        for (QDialogEx *dialog : frameless) {
            dialog->result = 7;
            dialog->close();
        }
    });
    step("close database", [database] { database->requestClose(); });
    step("wait desktop monitor", [] { QDesktopManager::instance()->shutdown(); });
    if (host)
        step("wait desktop host", [host] { host->waitWorkerThreads(); });
    step("wait usage events", [] { QLogWorker::instance()->stopThread(); });
    step("wait database", [database] { database->shutdown(); });
    step("exit", [this] { QCoreApplication::exit(m_exitCode); });
}

void MainWindow::minimizeToTray()
{
    // With no notification area the icon shows nowhere: a hidden window
    // could only come back by a second start. It goes to the task bar.
    if (!m_trayIcon->hasNotificationArea()) {
        showMinimized();
        return;
    }
    hide();
    const bool firstHide = !property(kFirstHideProperty).isValid();
    if (announcesHideToTray(firstHide, QSettingManager::instance()->launchMode())) {
        const QString product = QStaticManager::instance()->productTitle(false);
        m_trayIcon->showBalloon(product, tr("%1已经最小化到托盘").arg(product), 800);
    }
    setProperty(kFirstHideProperty, false);
}

bool MainWindow::announcesHideToTray(bool firstHide, int launchMode)
{
    // The very first hide of a program started by autostart or by a silent
    // restart goes without the balloon; every other one tells the user.
    return !(firstHide && (launchMode == 1 || launchMode == 2));
}

void MainWindow::minimizeToTrayLater()
{
    QTimer::singleShot(10, this, &MainWindow::minimizeToTray);
}

QString MainWindow::updaterPath()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/updater"));
}

QStringList MainWindow::updaterArguments()
{
    QString folder =
        QDir::toNativeSeparators(platform::suiteFolder(platform::SuiteFolder::Cache) + QLatin1Char('/'));
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    if (makeDirectoryTree(folder) < 0)
        qCWarning(lcMainWindow) << "cannot create" << folder;
    const QString description = folder + QDir::toNativeSeparators(QStringLiteral("update_temp/updateconfig.xml"));
    return {QStringLiteral("/replace"), QStringLiteral("/config"), description,
            QStaticManager::instance()->version()};
}

QString MainWindow::updateRefusal()
{
    switch (platform::installFolderAccess()) {
    case platform::ProgramFolderAccess::Updatable: return QString();
    case platform::ProgramFolderAccess::PackageManaged:
        return tr("本机的诺沃宝盒由系统的软件包管理器安装，请通过软件包管理器（如 apt）更新。");
    case platform::ProgramFolderAccess::NotWritable: break;
    }
    return tr("程序目录没有写入权限，无法自动更新。请以有写入权限的用户更新，或至官网下载最新安装包！");
}

void MainWindow::launchUpdater()
{
    const QString refusal = updateRefusal();
    if (!refusal.isEmpty()) {
        // The updater would replace files it may not.
        MessageDialog::showMessage(this, refusal, tr("软件更新"), 0x40, tr("确定"));
        return;
    }
    const QString program = updaterPath();
    QString problem;
    if (!QFileInfo(program).isFile()) {
        problem = tr("更新器缺失，请至官网下载最新安装包！");
    } else if (!platform::startDetached(program, updaterArguments(), QCoreApplication::applicationDirPath())) {
        // Quitting now would leave the user with neither the old program nor
        // the new one running.
        qCWarning(lcMainWindow) << "could not start the updater" << program;
        problem = tr("更新器启动失败，请至官网下载最新安装包！");
    } else {
        // The updater closes the program itself if it is still running.
        quitApplication(false);
        return;
    }
    const int answer = MessageDialog::showMessage(this, problem, tr("软件更新"), 0x14, tr("访问官网"), tr("取消"));
    if (answer == 6)
        platform::shellOpen(QStaticManager::instance()->websiteUrl());
}

void MainWindow::slotTitlebarBtnClicked(int nBtnId)
{
    switch (nBtnId) {
    case 1:
    case 16:
        if (QSettingManager::instance()->quitWhenClose())
            quitApplication(true);
        else
            minimizeToTrayLater();
        break;
    case 2:
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        break;
    case 4: minimizeToTrayLater(); break;
    case 8: showMainMenu(false); break;
    default: break;
    }
}

void MainWindow::slotShowMaximized(bool bMaximized)
{
    const int margin = bMaximized ? 0 : ShadowMargin;
    m_rootLayout->setContentsMargins(margin, margin, margin, margin);
}
