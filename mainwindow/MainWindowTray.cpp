// The tray icon, the two main menus (tray and title bar), the menu actions
// and the hot-key actions of the main window.
#include "MainWindow.h"

#include "account/QDialogFeedback.h"
#include "core/QLogWorker.h"
#include "core/QStaticManager.h"
#include "mainwindow/DialogQueue.h"
#include "mainwindow/QDialogAbout.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QSystemTray.h"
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
#include <QMenu>
#include <QTabWidget>

void MainWindow::slotTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick: showAndActivate(); break;
    case QSystemTrayIcon::Context:
        // A StatusNotifier host shows the exported QMenu itself.
        if (!m_trayIcon->isStatusNotifierItem())
            showMainMenu(true);
        break;
    default: break;
    }
}

void MainWindow::showMainMenu(bool fromTray)
{
    // The tray's menu has no owner window (the main window may be hidden).
    auto *menu = new FacileMenu(fromTray ? nullptr : this);
    menu->setFixedWidth(150);
    menu->itemPadding = 0;
    menu->textItemRightReserve = 0;
    for (const QPair<QString, int> &entry : mainMenuEntries(fromTray)) {
        const int action = entry.second;
        if (action != MenuQuit) {
            menu->addTextAction(entry.first, [this, action] { Q_EMIT sigMenuActionClicked(action); });
            continue;
        }
        menu->addSeparator();
        // The quit starts a little after the click, once the menu has gone.
        const int quitDelayMs = fromTray ? 100 : 200;
        FacileMenuItem *quit = menu->addTextAction(entry.first, [this, quitDelayMs] {
            QTimer::singleShot(quitDelayMs, this, [this] { Q_EMIT sigMenuActionClicked(MenuQuit); });
        });
        quit->setDangerStyle();
    }
    menu->exec(QCursor::pos());
}

QList<QPair<QString, int>> MainWindow::mainMenuEntries(bool fromTray) const
{
    QList<QPair<QString, int>> entries;
    if (fromTray)
        entries.append({tr("偏好设置"), MenuPreferences});
    entries.append({tr("检查更新"), MenuCheckUpdate});
    entries.append({tr("帮助中心"), MenuHelp});
    entries.append({tr("意见反馈"), MenuFeedback});
    entries.append({tr("关于诺沃"), MenuAbout});
    entries.append({tr("退出"), MenuQuit});
    return entries;
}

QMenu *MainWindow::createTrayContextMenu()
{
    auto *menu = new QMenu(this);
    for (const QPair<QString, int> &entry : mainMenuEntries(true)) {
        const int action = entry.second;
        if (action == MenuQuit)
            menu->addSeparator();
        // Queued, so that the host's menu has gone before a dialog opens;
        // the quit a little later, as from the program's own menu.
        const int delayMs = action == MenuQuit ? 100 : 0;
        menu->addAction(entry.first, this, [this, action, delayMs] {
            QTimer::singleShot(delayMs, this, [this, action] { Q_EMIT sigMenuActionClicked(action); });
        });
    }
    return menu;
}

void MainWindow::slotMenuActionClicked(int nAction)
{
    switch (nAction) {
    case MenuCheckUpdate: Q_EMIT sigMainTask(QMainTask{QMainTask::UpdateCheck, 0, -1, -1}); break;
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
    case MenuHelp: platform::shellOpen(QStaticManager::instance()->helpUrl()); break;
    case MenuPreferences: openPreferencesPage(); break;
    case MenuQuit: quitApplication(true); break;
    default: break;
    }
}

void MainWindow::openPreferencesPage()
{
    // Through the navigation bar, so that it reports the change as a click.
    if (QAbstractButton *button = m_naviBar->buttonGroup()->button(4))
        button->click();
    // Back to the page's first tab.
    QTabWidgetKx *tabs = settingsPage()->tabWidget();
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
