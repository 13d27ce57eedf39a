/*
 * Serves the to-do card by driving the main window. The constructor registers the object with
 * setTodoCardHost, and the card's calls then arrive here. The skin request leaves as a sigMainTask
 * signal, while the settings page and the sync act directly.
 */
#include "mainwindow/MainWindowTodoHost.h"

#include "account/QDialogLogin.h"
#include "core/Manager/QUserManager.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QViewDesktop.h"
#include "todo/data/QTodoManager.h"
#include "widgets/tabs/QTabWidgetKx.h"

#include <QAbstractButton>
#include <QButtonGroup>

MainWindowTodoHost::MainWindowTodoHost(MainWindow *window)
    : QObject(window)
    , m_window(window)
{
    setTodoCardHost(this);
}

MainWindowTodoHost::~MainWindowTodoHost()
{
    // Another host may have been registered since; that one must stay.
    if (todoCardHost() == this)
        setTodoCardHost(nullptr);
}

void MainWindowTodoHost::openSkinDialog()
{
    QMainTask task;
    task.taskId = QMainTask::SkinDialog;
    emit m_window->sigMainTask(task);
}

void MainWindowTodoHost::openDesktopSettings()
{
    // Through the navigation bar, so that it reports the change as a click.
    if (QAbstractButton *button = m_window->naviBar()->buttonGroup()->button(1))
        button->click();
    QTabWidgetKx *tabs = m_window->desktopPage()->tabWidget();
    if (tabs->count() > 1 && tabs->currentIndex() != 1)
        tabs->setCurrentIndex(1);
    m_window->showAndActivate();
}

void MainWindowTodoHost::requestTodoSync()
{
    if (!QUserManager::instance()->isLoggedIn()) {
        m_window->showAndActivate();
        QDialogLogin::execLogin(m_window);
    }
    QTodoManager *manager = QTodoManager::instance();
    // Asked again because the login dialog can end without a login; a sync already running is not
    // started twice.
    if (QUserManager::instance()->isLoggedIn() && !manager->syncing)
        manager->startSyncTask(2);
}
