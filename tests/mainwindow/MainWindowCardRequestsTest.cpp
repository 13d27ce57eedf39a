// What the cards ask of the main window: the skin dialog by the main task,
// and the partition settings (the desktop page's second tab, window shown).
#include "tests/mainwindow/MainWindowFixture.h"

#include "cards/CardMainWindow.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QViewDesktop.h"
#include "widgets/tabs/QTabWidgetKx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

using MainWindowCardRequests = MainWindowTest;

TEST_F(MainWindowCardRequests, TheWindowAnswersTheCardsWhileItLives)
{
    {
        MainWindow window;
        CardMainWindow *requests = cardMainWindow();
        ASSERT_NE(requests, nullptr);

        QSignalSpy tasks(&window, &MainWindow::sigMainTask);
        requests->requestSkinDialog();
        ASSERT_EQ(tasks.count(), 1);
        const QMainTask task = tasks.at(0).at(0).value<QMainTask>();
        EXPECT_EQ(task.taskId, int(QMainTask::SkinDialog));
        EXPECT_EQ(task.kind, 0);
        EXPECT_EQ(task.toolId, -1);
        EXPECT_EQ(task.extra, -1);

        window.hide();
        requests->showPartitionSettings();
        EXPECT_TRUE(window.naviBar()->buttonGroup()->button(1)->isChecked());
        EXPECT_EQ(window.pageStack()->currentWidget(), window.desktopPage());
        QTabWidgetKx *tabs = window.desktopPage()->tabWidget();
        if (tabs->count() > 1)
            EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_TRUE(window.isVisible());
        // Drain the main task before the window goes.
        settle();
    }
    EXPECT_EQ(cardMainWindow(), nullptr);
}

} // namespace
