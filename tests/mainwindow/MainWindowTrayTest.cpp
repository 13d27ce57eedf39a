// The window as built, the tray icon, the two menus and their actions, the
// hot keys, the tooltips, and the main-task dispatcher.
#include "tests/mainwindow/MainWindowFixture.h"

#include "account/QDialogLogin.h"
#include "account/QDialogUpdate.h"
#include "account/QUpdateManager.h"
#include "account/UpdateSegmentTabBar.h"
#include "cards/QDialogSkin.h"
#include "core/QStaticManager.h"
#include "mainwindow/QDialogAbout.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QSystemTray.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSkinChipItemKx.h"
#include "widgets/QTabButton.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/frameless/QProgressMessageDialog.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

using MainWindowTray = MainWindowTest;
using MainTaskDispatcher = MainWindowTest;

FacileMenu *openMenu()
{
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *w : topLevels) {
        auto *menu = qobject_cast<FacileMenu *>(w);
        if (menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

QStringList entries(FacileMenu *menu)
{
    QStringList texts;
    for (FacileMenuItem *item : menu->items())
        texts << item->text();
    return texts;
}

FacileMenuItem *entry(FacileMenu *menu, const QString &text)
{
    for (FacileMenuItem *item : menu->items()) {
        if (item->text() == text)
            return item;
    }
    return nullptr;
}

} // namespace

TEST_F(MainWindowTray, TheWindowIsFramelessAtItsFixedSizeWithNavigationAndPages)
{
    MainWindow window;
    window.show();
    settle();
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.size(), QSize(1076, 696));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("诺沃宝盒"));
    EXPECT_EQ(window.naviBar()->width(), 200);
    ASSERT_EQ(window.pageStack()->count(), 5);
    EXPECT_EQ(window.pageStack()->currentIndex(), 0);
    EXPECT_TRUE(window.trayIcon()->isVisible());
    EXPECT_EQ(window.trayIcon()->toolTip(), QStringLiteral("诺沃宝盒"));
    for (int i = 0; i < 5; ++i) {
        auto *page = qobject_cast<QRoundWidget *>(window.pageStack()->widget(i));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->backgroundColor(), QColor(QStringLiteral("#F5F7FB")));
        EXPECT_EQ(page->bottomRightRadius(), 8);
        EXPECT_EQ(page->topLeftRadius(), 0);
        EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("ScrollAreaWidget")), nullptr);
    }

    // A click on a page button selects its page; the group stays exclusive.
    QButtonGroup *group = window.naviBar()->buttonGroup();
    EXPECT_TRUE(group->button(0)->isChecked());
    group->button(2)->click();
    EXPECT_EQ(window.pageStack()->currentIndex(), 2);
    EXPECT_FALSE(group->button(0)->isChecked());
    EXPECT_EQ(window.naviBar()->versionButton()->text(), QStringLiteral("版本 V3.07"));
}

TEST_F(MainWindowTray, ClicksOnTheTrayIcon)
{
    MainWindow window;
    window.slotTrayIconActivated(QSystemTrayIcon::MiddleClick);
    window.slotTrayIconActivated(QSystemTrayIcon::Unknown);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(openMenu(), nullptr);
    window.slotTrayIconActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());
    window.hide();
    window.slotTrayIconActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTray, TheTwoMenusAndTheirQuitDelays)
{
    MainWindow window;
    window.slotTrayIconActivated(QSystemTrayIcon::Context);
    FacileMenu *tray = openMenu();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->parentWidget(), nullptr);
    EXPECT_EQ(tray->width(), 150);
    EXPECT_EQ(entries(tray),
              QStringList({QStringLiteral("偏好设置"), QStringLiteral("检查更新"), QStringLiteral("帮助中心"),
                           QStringLiteral("意见反馈"), QStringLiteral("关于诺沃"), QStringLiteral("退出")}));
    // "退出" quits even with the window hidden, 100 ms after the click.
    // The quit is watched until it starts rather than looked at after fixed
    // pauses, which a loaded machine can stretch past the delay; it must not
    // start before its delay is up.
    const auto msUntilQuitting = [](MainWindow &w, FacileMenuItem *quit) {
        QElapsedTimer t;
        t.start();
        quit->click();
        EXPECT_FALSE(w.isQuitting());
        while (!w.isQuitting() && t.elapsed() < 10000)
            settle(5);
        return t.elapsed();
    };
    ASSERT_FALSE(window.isVisible());
    EXPECT_GE(msUntilQuitting(window, entry(tray, QStringLiteral("退出"))), 100);
    EXPECT_TRUE(window.isQuitting());
    EXPECT_EQ(window.quitSteps().value(1), QStringLiteral("start watchdog"));

    MainWindow second;
    second.show();
    second.slotTitlebarBtnClicked(8);
    FacileMenu *title = openMenu();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->parentWidget(), &second);
    EXPECT_EQ(entries(title),
              QStringList({QStringLiteral("检查更新"), QStringLiteral("帮助中心"), QStringLiteral("意见反馈"),
                           QStringLiteral("关于诺沃"), QStringLiteral("退出")}));
    EXPECT_GE(msUntilQuitting(second, entry(title, QStringLiteral("退出"))), 200);
    EXPECT_TRUE(second.isQuitting());
}

TEST_F(MainWindowTray, MenuActions)
{
    MainWindow window;
    // Help: the web site's help page in the browser.
    window.slotMenuActionClicked(MainWindow::MenuHelp);
    ASSERT_EQ(m_processes.starts.size(), 1);
    EXPECT_EQ(m_processes.starts.first().arguments, QStringList{QStaticManager::instance()->helpUrl()});
    EXPECT_TRUE(m_processes.starts.first().arguments.first().endsWith(QLatin1String("/help.html")));

    // Preferences: page 4 through the bar, window in front.
    window.slotMenuActionClicked(MainWindow::MenuPreferences);
    EXPECT_EQ(window.pageStack()->currentIndex(), 4);
    EXPECT_TRUE(window.naviBar()->buttonGroup()->button(4)->isChecked());
    EXPECT_TRUE(window.isVisible());

    // About: modal on the window.
    QString version;
    dialogAnswer = [&version](QDialogEx *dialog) {
        if (auto *about = qobject_cast<QDialogAbout *>(dialog))
            version = about->versionLabel()->text();
        return 0;
    };
    window.slotMenuActionClicked(MainWindow::MenuAbout);
    EXPECT_EQ(version, QStringLiteral("版本 V3.07.009"));

    // Update check: a main task, run later.
    QSignalSpy tasks(&window, &MainWindow::sigMainTask);
    window.slotMenuActionClicked(MainWindow::MenuCheckUpdate);
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.at(0).at(0).value<QMainTask>().taskId, 1);
    window.slotMenuActionClicked(42);
    EXPECT_FALSE(window.isQuitting());
}

TEST_F(MainWindowTray, HotKeysAndTheirConflicts)
{
    MainWindow window;
    window.slotShortcutQuickSearch();
    ASSERT_EQ(m_processes.starts.size(), 1);
    EXPECT_EQ(m_processes.starts.first().program,
              QCoreApplication::applicationDirPath() + QStringLiteral("/norvoSearch"));
    EXPECT_TRUE(m_processes.starts.first().arguments.isEmpty());

    messageAnswer = 7; // "忽略": nothing changes
    window.slotShortcutRegConflict(
        QStringLiteral("检测到以下快捷键冲突：<br>打开快捷搜索框（Alt+Space）<br>打开快捷访问面板（Alt+X）"));
    ASSERT_EQ(messages.size(), 1);
    // One conflict a line, never a literal "<br>".
    EXPECT_EQ(messages.first().text,
              QStringLiteral("检测到以下快捷键冲突：\n打开快捷搜索框（Alt+Space）\n打开快捷访问面板（Alt+X）"));
    EXPECT_EQ(messages.first().title, QStringLiteral("快捷键"));
    EXPECT_EQ(messages.first().flags, 0x34);
    EXPECT_EQ(window.pageStack()->currentIndex(), 0);
    messageAnswer = 6; // "去设置"
    window.slotShortcutRegConflict(QStringLiteral("x"));
    EXPECT_EQ(window.pageStack()->currentIndex(), 4);
}

TEST_F(MainWindowTray, EveryTooltipIsTheProgramsOwn)
{
    MainWindow window;
    window.show();
    QLabel plain(&window);
    QLabel tipped(&window);
    tipped.setToolTip(QStringLiteral("提示"));
    qApp->installEventFilter(&window);
    QHelpEvent onPlain(QEvent::ToolTip, QPoint(1, 1), QPoint(10, 10));
    QHelpEvent onTipped(QEvent::ToolTip, QPoint(1, 1), QPoint(10, 10));
    // Both are consumed: the standard tooltip never shows, not even empty.
    EXPECT_TRUE(QApplication::sendEvent(&plain, &onPlain));
    EXPECT_TRUE(QApplication::sendEvent(&tipped, &onTipped));
    EXPECT_EQ(QTooltipsEx::instance(0)->text(), QStringLiteral("提示"));
    qApp->removeEventFilter(&window);
}

TEST_F(MainTaskDispatcher, UnknownTasksOnlyBringTheWindowForward)
{
    MainWindow window;
    for (int id : {0, 4, 99}) {
        SCOPED_TRACE(testing::Message() << id);
        window.hide();
        Q_EMIT window.sigMainTask(QMainTask{id, 0, -1, -1});
        EXPECT_FALSE(window.isVisible()); // queued
        settle();
        EXPECT_TRUE(window.isVisible()) << id;
    }
    EXPECT_EQ(window.checkProgressDialog(), nullptr);
    EXPECT_TRUE(m_host.calls.isEmpty());
}

TEST_F(MainTaskDispatcher, TheLoginTaskOpensTheLoginDialogOnTheWindow)
{
    MainWindow window;
    QWidget *parent = nullptr;
    dialogAnswer = [&parent](QDialogEx *dialog) {
        if (qobject_cast<QDialogLogin *>(dialog))
            parent = dialog->parentWidget();
        return int(QDialogEx::ResultClosed);
    };
    Q_EMIT window.sigMainTask(QMainTask{2, 0, -1, -1});
    settle();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(parent, &window);
}

TEST_F(MainTaskDispatcher, AUserUpdateCheckShowsOneDialogAndItsOutcome)
{
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    // Both requests arrive while the check runs, however slow the machine.
    m_holdUpdateCheck = true;
    Q_EMIT window.sigMainTask(QMainTask{1, 0, -1, -1});
    Q_EMIT window.sigMainTask(QMainTask{1, 0, -1, -1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.checkProgressDialog() != nullptr; }, 20000));
    QApplication::processEvents();
    EXPECT_TRUE(updates->checking);
    // The check runs on its own thread; meanwhile one dialog.
    const auto dialogs = window.findChildren<QProgressMessageDialog *>();
    EXPECT_LE(dialogs.size(), 1);
    m_holdUpdateCheck = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updates->checking && !messages.isEmpty(); }, 20000));
    settle();
    EXPECT_EQ(window.checkProgressDialog(), nullptr);
    EXPECT_EQ(updates->mode, 1);
    EXPECT_FALSE(updates->checking);
    ASSERT_EQ(messages.size(), 1) << messages.value(1).text.toStdString() << " mode "
                                  << updates->mode; // one answer for both requests
    EXPECT_EQ(messages.first().text, QStringLiteral("检查更新失败，错误码：-1。"));
    EXPECT_EQ(messages.first().flags, 0x10);

    // The user closes the progress dialog: the check's outcome is not shown.
    messages.clear();
    window.slotMainTask(QMainTask{1, 0, -1, -1});
    ASSERT_NE(window.checkProgressDialog(), nullptr);
    window.checkProgressDialog()->cancelButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updates->checking; }, 20000));
    settle();
    EXPECT_TRUE(messages.isEmpty());

    // Automatic checks fail silently.
    updates->startCheck(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updates->checking; }, 20000));
    settle();
    EXPECT_TRUE(messages.isEmpty());

    // A package that is there already is reported at once, without a check:
    // up to date, a box says so, and its "更新历史" opens the update window
    // with the release history.
    updates->downloadDone = true;
    updates->updateState = 0;
    UpdateRecord earlier;
    earlier.title = QStringLiteral("版本:3.07.008");
    earlier.changes = QStringList{QStringLiteral("修复托盘图标")};
    updates->historyRecords = {earlier};
    QStringList history;
    dialogAnswer = [&](QDialogEx *dialog) {
        if (auto *update = qobject_cast<QDialogUpdate *>(dialog)) {
            EXPECT_FALSE(update->tabBar()->isVisibleTo(update));
            EXPECT_FALSE(update->bottomPanel()->isVisibleTo(update));
            EXPECT_TRUE(update->historyPage()->isVisibleTo(update));
            EXPECT_EQ(update->titleLabel()->text(), QStringLiteral("3.07.009"));
            EXPECT_TRUE(update->subtitleLabel()->text().isEmpty());
            for (const UpdateRecord &r : update->historyRecords)
                history << r.title;
        }
        return -1;
    };
    messageAnswer = 7; // "更新历史"
    window.slotMainTask(QMainTask{1, 0, -1, -1});
    EXPECT_FALSE(updates->checking);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().title, QStringLiteral("检查更新"));
    EXPECT_EQ(messages.first().text, QStringLiteral("当前已经是最新版本！"));
    EXPECT_EQ(messages.first().flags, 0x44);
    EXPECT_EQ(history, QStringList{QStringLiteral("版本:3.07.008")});
    // "确定" only closes the box.
    history.clear();
    messageAnswer = 6;
    window.slotMainTask(QMainTask{1, 0, -1, -1});
    dialogAnswer = nullptr;
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(history.isEmpty());
    updates->historyRecords.clear();
    updates->downloadDone = false;
}

TEST_F(MainTaskDispatcher, TheSkinDialogAppliesOrUndoesItsPreview)
{
    MainWindow window;
    QSettingManager *settings = QSettingManager::instance();
    const int before = settings->cardSkinId();
    QSignalSpy skins(settings, &QSettingManager::sigDesktopCardSkinStateChanged);

    // Closed without applying: the stored skin is announced again (undoing
    // a preview) and the host hears that nothing changed.
    dialogAnswer = [](QDialogEx *dialog) {
        auto *skin = qobject_cast<QDialogSkin *>(dialog);
        if (skin && skin->chips().size() > 1)
            skin->chips().at(1)->setChecked(true); // a preview
        return -1;
    };
    window.slotMainTask(QMainTask{3, 0, -1, -1});
    EXPECT_FALSE(window.isVisible()); // the skin dialog leaves the window where it is
    EXPECT_EQ(settings->cardSkinId(), before);
    ASSERT_GE(skins.size(), 2);
    EXPECT_EQ(skins.last().at(0).toInt(), before);
    EXPECT_FALSE(skins.last().at(1).toBool());
    EXPECT_EQ(m_host.calls,
              QStringList({QStringLiteral("suspendForSkinDialog"), QStringLiteral("updateWallpaperSkin(0,0)")}));

    // Applied: the new skin is stored and the host hears of the change.
    m_host.calls.clear();
    int chosen = -1;
    dialogAnswer = [&chosen](QDialogEx *dialog) {
        auto *skin = qobject_cast<QDialogSkin *>(dialog);
        skin->chips().at(2)->setChecked(true);
        chosen = skin->chips().at(2)->skinId();
        skin->okButton()->click();
        return -1; // not used: the button closed the dialog with 0
    };
    window.slotMainTask(QMainTask{3, 0, -1, -1});
    EXPECT_EQ(settings->cardSkinId(), chosen);
    EXPECT_EQ(m_host.calls,
              QStringList({QStringLiteral("suspendForSkinDialog"), QStringLiteral("updateWallpaperSkin(0,1)")}));

    // With a skin dialog open, a new request only brings it forward.
    m_host.calls.clear();
    QDialogSkin open;
    open.show();
    skins.clear();
    window.slotMainTask(QMainTask{3, 0, -1, -1});
    EXPECT_TRUE(open.isVisible());
    EXPECT_TRUE(m_host.calls.isEmpty());
    EXPECT_TRUE(skins.isEmpty());
    EXPECT_EQ(findSkinDialog(), &open);
}

TEST_F(MainWindowTray, ASilentStartGoesToTheTrayAndThePostStepRunsASecondLater)
{
    QSettingManager *settings = QSettingManager::instance();
    settings->setAutoInitSearchIndex(true);
    settings->parseCommandLine({QStringLiteral("norvo"), QStringLiteral("DesktopManager=Enable")});
    QUpdateManager *updates = QUpdateManager::instance();
    updates->mode = -1;
    QElapsedTimer sinceStart;
    sinceStart.start();
    MainWindow window;
    EXPECT_EQ(m_host.calls, QStringList{QStringLiteral("setManagerEnabled(1)")}) << "the host attaches at once";
    settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.property("FirstShowMinMainWindow"), QVariant(false));

    // The post step is watched until it runs instead of being looked at
    // after fixed pauses: on a loaded machine the pauses themselves can
    // outlast its second. It must not run before that second.
    while (updates->mode == -1 && m_processes.starts.isEmpty() && sinceStart.elapsed() < 10000)
        settle(10);
    EXPECT_GE(sinceStart.elapsed(), 900) << "the post step ran before its second was up";
    // The automatic update check, then the search program builds its index.
    EXPECT_EQ(updates->mode, 0);
    ASSERT_EQ(m_processes.starts.size(), 1);
    EXPECT_EQ(m_processes.starts.first().program,
              QCoreApplication::applicationDirPath() + QStringLiteral("/norvoSearch"));
    EXPECT_EQ(m_processes.starts.first().arguments, QStringList{QStringLiteral("-silentinit")});
}

TEST_F(MainWindowTray, TheCrossDayEventIsLoggedOncePerDay)
{
    MainWindow window;
    // The usage events only (the window fetches the notices as well).
    const auto requests = [this] {
        int n = 0;
        for (const testsupport::RecordedRequest &r : m_server.requests())
            n += r.path == "/client/postLog" ? 1 : 0;
        return n;
    };
    QElapsedTimer t;
    t.start();
    while (requests() < 1 && t.elapsed() < 10000)
        settle(20); // the start event
    ASSERT_EQ(requests(), 1);
    window.slotLogTimeout();
    window.slotLogTimeout(); // the same day: nothing more
    t.restart();
    while (requests() < 2 && t.elapsed() < 10000)
        settle(20);
    settle(300);
    EXPECT_EQ(requests(), 2);
}
