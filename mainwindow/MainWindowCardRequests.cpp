/*
 * Turns calls made through the registered card interface into actions on the main window: a queued
 * task signal, or a simulated navigation click followed by a tab change.
 */
#include "mainwindow/MainWindowCardRequests.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/QMainNaviBar.h"
#include "widgets/tabs/QTabWidgetKx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QStackedWidget>

MainWindowCardRequests::MainWindowCardRequests(MainWindow *window)
    : m_window(window)
{
    setCardMainWindow(this);
}

MainWindowCardRequests::~MainWindowCardRequests()
{
    // Clears the registration only while it is still this object's, so a successor's stays in
    // place.
    if (cardMainWindow() == this)
        setCardMainWindow(nullptr);
}

void MainWindowCardRequests::requestSkinDialog()
{
    Q_EMIT m_window->sigMainTask(QMainTask{QMainTask::SkinDialog, 0, -1, -1});
}

void MainWindowCardRequests::showPartitionSettings()
{
    if (QAbstractButton *button = m_window->naviBar()->buttonGroup()->button(1))
        button->click();
    // Reads whichever page is current now, so the click must already have switched the stack.
    if (QWidget *page = m_window->pageStack()->currentWidget()) {
        auto *tabs = page->findChild<QTabWidgetKx *>();
        if (tabs && tabs->count() > 1 && tabs->currentIndex() != 1)
            tabs->setCurrentIndex(1);
    }
    m_window->showAndActivate();
}
