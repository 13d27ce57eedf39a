// What reaches the main window from outside: the messages of other instances
// of the program, other programs' window messages, the window system's close
// and the screens; and bringing the window to the front.
#include "MainWindow.h"
#include "mainwindow/MainWindowLog.h"

#include "core/Manager/QUserManager.h"
#include "core/QSettingManager.h"
#include "core/QtLocalPeer.h"
#include "desktop/DesktopHost.h"
#include "platform/windowmanager.h"
#include "platform/windowmessages.h"
#include "widgets/frameless/QDialogEx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

const char kNewCustomCard[] = "NewCustomCard=";
constexpr int kActDelayMs = 10;
constexpr int kScreenSettleMs = 1000;

// Window messages, with the numbers other programs send.
constexpr quint32 kWmCopyData = 0x004A;
constexpr quint32 kWmSysCommand = 0x0112;
constexpr quint64 kScClose = 0xF060;

bool desktopOrganiserOn()
{
    return QSettingManager::instance()->isDesktopManagerEnabled();
}

} // namespace

void MainWindow::slotReceiveMsgFromOtherInstance(const QString &msg)
{
    qCDebug(lcMainWindow) << "message from another instance:" << QtLocalPeer::messagePreview(msg);
    if (msg == QLatin1String("active")) {
        QTimer::singleShot(kActDelayMs, this, &MainWindow::showAndActivate);
    } else if (msg == QLatin1String("DesktopManager=Enable")) {
        QTimer::singleShot(kActDelayMs, this, [] { QSettingManager::instance()->setDesktopManagerEnabled(true); });
    } else if (msg == QLatin1String("DesktopManager=Disable")) {
        QTimer::singleShot(kActDelayMs, this,
                           [] { QSettingManager::instance()->setDesktopManagerEnabled(false); });
    } else if (msg.startsWith(QLatin1String(kNewCustomCard))) {
        // The path is used as received: no trimming, no unquoting, no test.
        const QString folder = msg.mid(int(sizeof(kNewCustomCard)) - 1);
        QTimer::singleShot(kActDelayMs, this, [folder] {
            DesktopHost *host = DesktopHost::instance();
            if (host && !folder.isEmpty() && desktopOrganiserOn())
                host->createCustomCard(folder);
        });
    }
}

void MainWindow::showAndActivate()
{
    // A quiet refresh of the account's profile when the window comes back
    // (nothing to refresh without a login).
    if (!isVisible() && !QUserManager::instance()->token().isEmpty())
        QUserManager::instance()->refreshUserInfo(false);
    showNormal();
    raise();
    activateWindow();
    // A modal dialog that blocks the window comes forward with it and stays
    // above it: the window takes no input while the dialog is open.
    QPointer<QWidget> front = blockingDialog();
    if (front) {
        front->raise();
        front->activateWindow();
    } else {
        front = this;
    }
    // Once above the windows that are kept on top, then back among the
    // normal ones.
    QTimer::singleShot(100, this, [front] {
        if (front && front->effectiveWinId() != 0)
            platform::setWindowKeepAbove(front->effectiveWinId(), true);
    });
    QTimer::singleShot(200, this, [front] {
        if (front && front->effectiveWinId() != 0)
            platform::setWindowKeepAbove(front->effectiveWinId(), false);
    });
}

QWidget *MainWindow::blockingDialog() const
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == this || !modal->isVisible())
        return nullptr;
    // Window-modal dialogs of other windows leave this one alone.
    if (modal->windowModality() == Qt::WindowModal) {
        const QWidget *owner = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
        while (owner && owner != this)
            owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
        if (owner != this && modal->parentWidget())
            return nullptr;
    }
    return modal;
}

qint64 MainWindow::handleWindowMessage(const platform::WindowMessage &message)
{
    switch (message.message) {
    case kWmCopyData:
        // The uninstaller's quit request: only the id counts, the data block
        // may be empty.
        if (message.copyDataId == QuitRequestCopyDataId) {
            qCDebug(lcMainWindow) << "quit requested by another program";
            quitApplication(true);
        }
        break;
    case kWmSysCommand:
        if (message.wParam == kScClose)
            quitApplication(true);
        break;
    default: break;
    }
    return 0;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!event->spontaneous()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The window system's close (the task bar, the window menu, Alt+F4)
    // quits, whatever Generals/QuitWhenClose says; the quit hides the window.
    event->ignore();
    quitApplication(true);
}

void MainWindow::slotScreenStateChanged(QScreen *screen)
{
    Q_UNUSED(screen);
    DesktopHost *host = DesktopHost::instance();
    if (host && desktopOrganiserOn())
        host->relayoutForScreens();
}

void MainWindow::slotAddScreenStateChanged(QScreen *screen)
{
    screensChanged(screen);
}

void MainWindow::slotRemoveScreenStateChanged(QScreen *screen)
{
    screensChanged(screen);
}

void MainWindow::screensChanged(QScreen *screen)
{
    slotScreenStateChanged(screen);
    if (!m_framelessHelper || !isVisible() || !this->screen() || !screen)
        return;
    if (this->screen()->devicePixelRatio() == screen->devicePixelRatio())
        return;
    // Another scale came or went: give the window system a second to settle,
    // then build the window anew at its fixed size, centred.
    QTimer::singleShot(kScreenSettleMs, this, [this] {
        recreateNativeWindow(this);
        if (m_framelessHelper->window()) {
            m_framelessHelper->setFixedContentSize(ContentWidth, ContentHeight);
            setFixedSize(ContentWidth + 2 * ShadowMargin, ContentHeight + 2 * ShadowMargin);
        }
        m_framelessHelper->centerOnPrimaryScreen();
    });
}

void MainWindow::recreateNativeWindow(QWidget *widget)
{
    if (!widget)
        return;
    const QList<QDialogEx *> dialogs = widget->findChildren<QDialogEx *>();
    for (QDialogEx *dialog : dialogs) {
        dialog->result = 7;
        dialog->close();
    }
    const QPoint pos = widget->pos();
    const QSize size = widget->geometry().size();
    widget->hide();
    if (QWindow *window = widget->windowHandle())
        window->destroy();
    widget->setAttribute(Qt::WA_NativeWindow, false);
    widget->setAttribute(Qt::WA_DontCreateNativeAncestors, true);
    QCoreApplication::processEvents();
    widget->setAttribute(Qt::WA_NativeWindow, true);
    widget->setAttribute(Qt::WA_DontCreateNativeAncestors, false);
    widget->winId();
    widget->move(pos);
    widget->resize(size);
    widget->show();
    widget->update();
}
