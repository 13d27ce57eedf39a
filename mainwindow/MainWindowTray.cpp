// The tray icon, the two main menus (tray and title bar), the menu actions
// and the hot-key actions of the main window.
#include "MainWindow.h"

#include "account/QDialogFeedback.h"
#include "core/QLogWorker.h"
#include "core/QStaticManager.h"
#include "mainwindow/DialogQueue.h"
#include "mainwindow/QDialogAbout.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QViewSetting.h"
#include "platform/shell.h"
#include "tools/QToolManager.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"
#include "widgets/tabs/QTabWidgetKx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCursor>
#include <QTabWidget>

void MainWindow::slotTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        showAndActivate();
        break;
    case QSystemTrayIcon::Context:
        showMainMenu(true);
        break;
    default:
        break;
    }
}

void MainWindow::showMainMenu(bool fromTray)
{
    // The tray's menu has no owner window (the main window may be hidden).
    auto *menu = new FacileMenu(fromTray ? nullptr : this);
    menu->setFixedWidth(150);
    menu->itemPadding = 0;
    menu->textItemRightReserve = 0;
    const auto add = [this, menu](const QString &text, int action) {
        menu->addTextAction(text, [this, action] { Q_EMIT sigMenuActionClicked(action); });
    };
    if (fromTray)
        add(tr("偏好设置"), MenuPreferences);
    add(tr("检查更新"), MenuCheckUpdate);
    add(tr("帮助中心"), MenuHelp);
    add(tr("意见反馈"), MenuFeedback);
    add(tr("关于诺沃"), MenuAbout);
    menu->addSeparator();
    // The quit starts a little after the click, once the menu has gone.
    const int quitDelayMs = fromTray ? 100 : 200;
    FacileMenuItem *quit = menu->addTextAction(tr("退出"), [this, quitDelayMs] {
        QTimer::singleShot(quitDelayMs, this, [this] { Q_EMIT sigMenuActionClicked(MenuQuit); });
    });
    quit->setDangerStyle();
    menu->exec(QCursor::pos());
}

void MainWindow::slotMenuActionClicked(int nAction)
{
    switch (nAction) {
    case MenuCheckUpdate:
        Q_EMIT sigMainTask(QMainTask{QMainTask::UpdateCheck, 0, -1, -1});
        break;
    case MenuFeedback: {
        QDialogFeedback dialog(this);
        dialog.exec();
        break;
    }
    case MenuAbout: {
        QDialogAbout dialog(this);
        dialog.exec();
        break;
    }
    case MenuHelp:
        platform::shellOpen(QStaticManager::instance()->helpUrl());
        break;
    case MenuPreferences:
        openPreferencesPage();
        break;
    case MenuQuit:
        quitApplication(true);
        break;
    default:
        break;
    }
}

void MainWindow::openPreferencesPage()
{
    // Through the navigation bar, so that it reports the change as a click.
    if (QAbstractButton *button = m_naviBar->buttonGroup()->button(4))
        button->click();
    // Back to the page's first tab.
    QTabWidgetKx *tabs = m_settingsPage->tabWidget();
    if (tabs->count() > 0 && tabs->currentIndex() != 0)
        tabs->setCurrentIndex(0);
    showAndActivate();
}

void MainWindow::slotShortcutQuickSearch()
{
    QToolManager::instance()->startSearchProgram(QString());
    QLogWorker::logEvent(102001, QStringLiteral("快捷搜索-快捷键"));
}

void MainWindow::slotShortcutRegConflict(const QString &sText)
{
    // The conflict text separates its lines with "<br>"; the message box
    // shows plain text, one conflict a line.
    QString text = sText;
    text.replace(QLatin1String("<br>"), QLatin1String("\n"));
    // It comes with the post-start step: it waits for a box already shown.
    m_dialogQueue->post([this, text] {
        if (m_quitting)
            return;
        const int answer = MessageDialog::showMessage(this, text, tr("快捷键"), 0x34, tr("去设置"), tr("忽略"));
        if (answer == 6)
            openPreferencesPage();
    });
}
