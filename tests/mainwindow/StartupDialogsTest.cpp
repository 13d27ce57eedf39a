// What the program opens by itself at start-up: the first-run guide on the
// very first launch, the boxes of the post-start step one at a time, the
// guide never over a page another command asked for, and the update
// download that comes back instead of a new check.
#include "tests/mainwindow/MainWindowFixture.h"

#include "account/QDialogUpdate.h"
#include "account/QUpdateManager.h"
#include "cards/CardMainWindow.h"
#include "core/Manager/QUserManager.h"
#include "mainwindow/DialogQueue.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QViewGuide.h"
#include "mainwindow/QViewSetting.h"
#include "mainwindow/QViewWork.h"
#include "tests/support/WaitFor.h"
#include "widgets/frameless/QProgressMessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

namespace {

// Runs real main windows through the fixture and watches what they open, with a hook answering
// each dialog in place of a user. Conflict boxes, update prompts and the guide share the window's
// dialog queue, so the tests call the window's slots, let the event loop run and compare what was
// shown and what is still pending. The two fixtures here mark a first launch before the base
// set-up runs. The user, update and settings managers and the shell menu hooks outlive a single
// window, so tests set the state they depend on first.
class FirstLaunch : public MainWindowTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        m_firstLaunch = true;
        if (GetParam())
            m_extraSettings = "[Desktop]\nEnable=true\n";
        MainWindowTest::SetUp();
    }
};

class StartupDialogs : public MainWindowTest
{
protected:
    void SetUp() override
    {
        m_firstLaunch = true;
        MainWindowTest::SetUp();
    }

    // Every exec records the dialog (a message box by its title) and the
    // modal windows open beside it, and runs `during` once inside the first.
    void recordExecs(std::function<void()> during)
    {
        // The name is appended before `during` runs, so an exec nested inside it sees a size of 2
        // and cannot run it again. The returned value stands for the user closing the box.
        QDialogEx::setExecAnswer([this, during](QDialogEx *dialog) {
            QString name = QString::fromLatin1(dialog->metaObject()->className());
            if (auto *box = qobject_cast<MessageDialog *>(dialog))
                name = box->titleLabel()->text();
            shown << name;
            // Counts visible modal windows other than this one; 0 means the dialog is alone on
            // screen.
            int others = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                others += (w != dialog && w->isVisible() && w->isModal()) ? 1 : 0;
            modalBeside << others;
            if (shown.size() == 1 && during)
                during();
            return int(QDialogEx::ResultClosed);
        });
    }

    QStringList shown;
    QList<int> modalBeside;
};

} // namespace

TEST(DialogQueue, AJobWaitsForAModalDialogThatDidNotComeThroughTheQueue)
{
    QDialog other;
    other.setModal(true);
    other.show();
    // The dialog must really be the active modal widget before the job is posted, or the queue
    // would be free to run it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &other; }));
    DialogQueue queue;
    int ran = 0;
    queue.post([&] { ++ran; });
    QTest::qWait(350); // past a few of the queue's looks
    EXPECT_EQ(ran, 0) << "no job while the dialog is open";
    EXPECT_EQ(queue.pending(), 1);
    // Nothing tells the queue that the dialog has gone; it has to notice by itself.
    other.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran == 1; }));
    EXPECT_EQ(queue.pending(), 0);
}

TEST_P(FirstLaunch, TheGuideStartsOnlyWithTheOrganiserOff)
{
    const bool organiserOn = GetParam();
    {
        MainWindow window;
        window.show();
        settle(100);
        // The parameter is true with the organiser on, so the guide is expected for false and not
        // for true.
        EXPECT_EQ(window.guide()->isActive(), !organiserOn);
        // The file is read while the window still exists, so the flag has to be saved by the
        // launch itself and not by closing the window.
        const QByteArray ini = m_scope.dir.readFile(QStringLiteral("config/settings.ini"));
        EXPECT_TRUE(ini.contains("FirstClientLaunch=false")) << ini.constData();
        EXPECT_FALSE(ini.contains("FirstClientLaunch=true")) << ini.constData();
    }
    // The next launch never starts it.
    QSettingManager::resetInstanceForTests();
    // With the settings instance dropped, this window has to go by what the first one saved.
    MainWindow window;
    window.show();
    settle(100);
    EXPECT_FALSE(window.guide()->isActive());
}

INSTANTIATE_TEST_SUITE_P(OrganiserOffAndOn, FirstLaunch, ::testing::Bool());

TEST_F(MainWindowTest, AHiddenWindowBuildsItsPagesInThePostStartStepAShownOneBeforeItShows)
{
    {
        MainWindow window;
        // Checked before any event runs: the constructor alone builds no pages.
        EXPECT_EQ(window.findChild<QViewWork *>(), nullptr);
        EXPECT_EQ(window.findChild<QViewSetting *>(), nullptr);
        ASSERT_TRUE(waitFor([&] { return window.findChild<QViewWork *>() != nullptr; }));
        EXPECT_NE(window.findChild<QViewSetting *>(), nullptr);
        EXPECT_FALSE(window.isVisible());
    }
    {
        // Minimised to the task bar (no notification area), until restored.
        MainWindow window;
        window.showMinimized();
        EXPECT_EQ(window.findChild<QViewWork *>(), nullptr);
        // The pages have to exist as soon as showNormal() returns, since no event loop runs before
        // the check.
        window.showNormal();
        EXPECT_NE(window.findChild<QViewWork *>(), nullptr);
        settle();
        EXPECT_TRUE(window.workPage()->isVisible());
    }
    MainWindow window;
    window.show();
    // Again no events run in between, so the pages are built within show() and the window does not
    // appear empty.
    EXPECT_NE(window.findChild<QViewWork *>(), nullptr);
    EXPECT_EQ(window.findChild<QStackedWidget *>()->count(), 5);
    EXPECT_EQ(window.pageStack()->currentWidget(), window.workPage());
}

TEST_F(MainWindowTest, PagesBuiltAfterTheAutomaticLoginBeganShowIt)
{
    // The status is set before the window exists, so no change signal can reach its pages; they
    // have to read the current status when they are built.
    QUserManager::instance()->setUserStatus(1);
    MainWindow window;
    window.show();
    bool connecting = false;
    for (const QLabel *label : window.workPage()->findChildren<QLabel *>())
        connecting = connecting || label->text() == QStringLiteral("正在连接...");
    EXPECT_TRUE(connecting);
    // The user manager is shared by the whole process, so the status must not stay at 1 for later
    // tests.
    QUserManager::instance()->setUserStatus(4);
}

TEST_F(MainWindowTest, TheGuideBringsAHiddenWindowForward)
{
    MainWindow window;
    ASSERT_FALSE(window.isVisible());
    // The guide is started directly here, without the queue or the first-launch flag, and has to
    // show the window and select page 0 itself.
    window.guide()->start();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.guide()->isActive());
    EXPECT_EQ(window.pageStack()->currentIndex(), 0);
}

TEST_F(StartupDialogs, TheConflictBoxTheUpdatePromptAndTheGuideTakeTurns)
{
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    // Mode 0 with update state 1 is an automatic check that found a release, the case that prompts
    // by itself.
    updates->mode = 0;
    updates->updateState = 1;
    updates->currentRecord.title = QStringLiteral("3.08.001");
    // The update is found while the conflict box is open, and the window is
    // shown (the guide's turn comes) behind it too.
    recordExecs([&] {
        // This runs inside the first box's exec, so the prompt and the guide are both requested
        // while that box counts as open.
        window.slotUpdateCheckResult(0);
        window.show();
        settle(100);
        EXPECT_FALSE(window.guide()->isActive()) << "the guide waits for the open box";
    });
    window.slotShortcutRegConflict(QStringLiteral("快捷键 Ctrl+Space 已被占用"));
    // The order is conflict box, update prompt, guide: two execs are recorded first, and the guide
    // becomes active after them.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window.guide()->isActive(), 10000);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("快捷键"), QStringLiteral("QDialogUpdate")}));
    EXPECT_EQ(modalBeside, (QList<int>{0, 0})) << "one box at a time";
    EXPECT_EQ(window.dialogQueue()->pending(), 0);

    // While the tour runs, a box waits for its end.
    window.slotShortcutRegConflict(QStringLiteral("快捷键 Alt+X 已被占用"));
    // A pause long enough for a wrongly released job to show up as a third exec.
    settle(300);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(window.dialogQueue()->pending(), 1);
    window.guide()->finish();
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, 10000);
    EXPECT_EQ(shown.last(), QStringLiteral("快捷键"));
}

TEST_F(StartupDialogs, TheGuideNeverReplacesAPageAnotherCommandAskedFor)
{
    MainWindow window;
    // A card's "分区设置" shows the window on the desktop page.
    ASSERT_NE(cardMainWindow(), nullptr);
    // This request selects page 1 before the guide's turn comes, which is what has to hold the
    // guide back.
    cardMainWindow()->showPartitionSettings();
    settle(300);
    EXPECT_EQ(window.pageStack()->currentIndex(), 1);
    EXPECT_FALSE(window.guide()->isActive());
    // Once the user goes to the workbench, the tour starts there.
    window.naviBar()->buttonGroup()->button(0)->click();
    // The waiting guide was postponed, not dropped: going to page 0 is enough to let it start.
    QTRY_VERIFY_WITH_TIMEOUT(window.guide()->isActive(), 10000);
    EXPECT_EQ(window.pageStack()->currentIndex(), 0);
}

TEST_F(MainWindowTest, ACheckAfterBackgroundDownloadBringsTheDownloadBack)
{
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    window.showUpdateDownloadProgress();
    QPointer<QProgressMessageDialog> download = window.findChild<QProgressMessageDialog *>();
    ASSERT_TRUE(download);
    // Emitting the signal stands for a click on the background button; the dialog is hidden but
    // must stay alive to be shown again.
    emit download->signalBackgroundBtnClicked();
    EXPECT_TRUE(updates->backgroundDownload);
    EXPECT_FALSE(download->isVisible());
    // Set to 0 so that the 1 expected below can come only from the task.
    updates->mode = 0;

    Q_EMIT window.sigMainTask(QMainTask{QMainTask::UpdateCheck, 0, -1, -1});
    settle();
    // The guarded pointer would be null had the dialog been deleted, so this proves the same
    // dialog returns.
    ASSERT_TRUE(download);
    EXPECT_TRUE(download->isVisible());
    EXPECT_FALSE(updates->backgroundDownload);
    EXPECT_EQ(updates->mode, 1);
    EXPECT_TRUE(updates->showProgress);
    EXPECT_FALSE(updates->checking) << "no new check";
    EXPECT_EQ(window.checkProgressDialog(), nullptr);
}

TEST_F(MainWindowTest, ThePostStepRegistersTheMenuAgainAndTheHourlyCheckWaitsForTheDownload)
{
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        QList<bool> calls;
        // The first function answers whether the menu is registered, the second records each
        // request to change it.
        QViewSetting::setShellMenu({[registered] { return registered; }, [&calls](bool on) { calls << on; }});
        MainWindow window;
        QTRY_VERIFY_WITH_TIMEOUT(window.updateTimer() != nullptr, 10000);
        // An existing registration is renewed with one call of true; without one the step must not
        // add the menu.
        EXPECT_EQ(calls, registered ? QList<bool>{true} : QList<bool>{});

        QUpdateManager *updates = QUpdateManager::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!updates->checking, 20000); // the post-step's own check
        window.showUpdateDownloadProgress();
        // Firing the timer's signal by name spares the test the real interval.
        QMetaObject::invokeMethod(window.updateTimer(), "timeout");
        EXPECT_FALSE(updates->checking) << "skipped while the download shows";
        // With the download dialog closed the same timer signal has to start a check, which shows
        // that the dialog caused the skip.
        window.findChild<QProgressMessageDialog *>()->close();
        settle();
        QMetaObject::invokeMethod(window.updateTimer(), "timeout");
        EXPECT_TRUE(updates->checking);
        QTRY_VERIFY_WITH_TIMEOUT(!updates->checking, 20000);
    }
    // The last recording function refers to a list that ended with the loop, so it is replaced by
    // one that touches nothing.
    QViewSetting::setShellMenu({[] { return false; }, [](bool) {}});
}
