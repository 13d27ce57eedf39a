/*
 * Drives the complete main window: its compact and detail forms, messages from other starts, the
 * silent start, the saved geometry, the tray menu and quitting. The window and the tests share
 * their state through QSettingManager::instance(), so values set before the window is built shape
 * its start, and values read later show what it saved. Much of the work finishes in the event
 * loop; the tests poll for a state they expect and use fixed waits to give an unwanted change time
 * to show.
 */
#include "SearchAppFixture.h"

#include "search/app/MainWindow.h"
#include "search/app/QSystemTray.h"
#include "search/app/QTextSwitchKx.h"
#include "search/engine/IndexService.h"
#include "tests/support/Screenshots.h"
#include "widgets/QLineEditKx.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using searchapp::MainWindow;
using searchapp::QSettingManager;
using searchapp::QViewQuickSearch;

namespace {

class SearchMainWindow : public SearchAppTest
{
protected:
    static QRect primaryArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Where a frame of `size` is centred on the primary screen.
    static QPoint centred(const QSize &size)
    {
        const QRect a = primaryArea();
        // A frame larger than the area would give a negative offset. Clamping it to 0 keeps the
        // top left corner, and with it the title bar, on the screen.
        return QPoint(a.left() + std::max(0, (a.width() - size.width()) / 2),
                      a.top() + std::max(0, (a.height() - size.height()) / 2));
    }

    // Waits for three things at once: the query text, an idle view and a result to read. The last
    // makes it valid to dereference currentResult() afterwards, which is why callers assert on the
    // return value.
    static bool showsResults(MainWindow &window, const QString &query)
    {
        QViewQuickSearch *view = window.quickSearchView();
        return waitFor([&] { return view->queryText() == query && !view->isBusy() && view->currentResult(); });
    }
};

} // namespace

TEST_F(SearchMainWindow, AFirstStartWithNothingSavedIsCompactAndCentred)
{
    MainWindow window;
    EXPECT_EQ(searchapp::mainWindowPointer, &window);
    EXPECT_TRUE(window.isCompact());
    EXPECT_TRUE(window.trayIcon()->isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("诺沃搜索"));
    ASSERT_TRUE(window.helper()->titleLabel);
    EXPECT_EQ(window.helper()->titleLabel->text(), QStringLiteral("诺沃搜索"));
    EXPECT_EQ(window.titleBar()->height(), MainWindow::kTitleBarHeight);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window is 16 px wider and taller than the size kept in the settings, which is 640 x 520
    // by default. The same 16 px separate every pair of saved size and window size in these tests.
    EXPECT_EQ(window.size(), QSize(656, 536));
    EXPECT_EQ(window.pos(), centred(window.size()));
    // Compact: neither the maximise button nor resizing.
    EXPECT_FALSE(window.helper()->maximizeButton->isVisible());
    EXPECT_FALSE(window.helper()->doubleClickMaximize);
}

TEST_F(SearchMainWindow, OtherStartsBringTheWindowForwardAndSearchAfterTenMilliseconds)
{
    MainWindow window;
    // Neither message is a known command. The prefix is matched with its letter case, so
    // "Search:foo" is dropped just like "hello", while "search:" further down works.
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("hello"));
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("Search:foo"));
    QTest::qWait(40);
    EXPECT_FALSE(window.isVisible());

    window.slotReceiveMsgFromOtherInstance(QStringLiteral("Active"));
    EXPECT_FALSE(window.isVisible()); // not inside the channel's handler
    ASSERT_TRUE(waitFor([&] { return window.isVisible(); }));
    EXPECT_TRUE(window.quickSearchView()->isQueryEmpty());

    window.hide();
    // The blanks around the keyword are trimmed: the query box is expected to hold exactly "foo".
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("search: foo "));
    ASSERT_TRUE(waitFor([&] { return window.isVisible(); }));
    ASSERT_TRUE(showsResults(window, QStringLiteral("foo")));
    EXPECT_EQ(window.quickSearchView()->currentResult()->totalCount, 2u); // foo-report.txt, food.pdf
    // The compact window follows its content.
    const int content = MainWindow::kTitleBarHeight + window.quickSearchView()->compactContentHeight();
    // The content is capped at 720 px before the 16 px of the frame are added, so this height is
    // 736 at most. It is polled because the resize follows the result with a delay.
    ASSERT_TRUE(waitFor([&] { return window.height() == std::min(content, 720) + 16; }));
    EXPECT_EQ(window.width(), 656);

    // "search:Active" searches for Active; it does not only activate.
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("search:Active"));
    ASSERT_TRUE(showsResults(window, QStringLiteral("Active")));
    EXPECT_EQ(window.quickSearchView()->currentResult()->totalCount, 0u);
}

TEST_F(SearchMainWindow, ASilentStartStaysHiddenBuildsTheIndexAndEndsWhenFirstShown)
{
    // The switch has to be in the settings before the window is built, as isHiddenStart() is
    // already true right after the constructor.
    QSettingManager::instance()->parseCommandLine({QStringLiteral("-silentinit")});
    MainWindow window;
    EXPECT_TRUE(window.isHiddenStart());
    EXPECT_FALSE(window.trayIcon()->isVisible());
    window.beginHiddenStart();

    const QString indexFile = window.quickSearchView()->indexService()->processIndexFilePath();
    EXPECT_TRUE(indexFile.startsWith(m_install.filePath(QStringLiteral("data/searchIndex"))));
    // Both the ready flag and the file are awaited, because the size check below needs the file to
    // exist on disk.
    ASSERT_TRUE(waitFor([&] { return window.quickSearchView()->isIndexReady() && QFileInfo::exists(indexFile); }));
    // Gives an unwanted show time to arrive: a finished index must bring up neither the window nor
    // the tray icon.
    QTest::qWait(50);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.trayIcon()->isVisible());
    EXPECT_GT(QFileInfo(indexFile).size(), 0);

    // The first real show ends the silent mode for good: the flag is cleared in the window and in
    // the settings, and the tray icon appears.
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("active"));
    ASSERT_TRUE(waitFor([&] { return window.isVisible(); }));
    EXPECT_FALSE(window.isHiddenStart());
    EXPECT_FALSE(QSettingManager::instance()->silentInit());
    EXPECT_TRUE(window.trayIcon()->isVisible());
}

TEST_F(SearchMainWindow, PositionSizeAndViewModeComeBackAtTheNextStart)
{
    {
        // The first window lives in its own block so that it is destroyed before the settings are
        // reset and the second window is built.
        MainWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.move(40, 30);
        // Still inside the 300 ms delay, so the default position has to be the stored one.
        QTest::qWait(100);
        EXPECT_EQ(QSettingManager::instance()->searchPos(), QPoint(0, 0)); // 300 ms after the last move
        ASSERT_TRUE(waitFor([] { return QSettingManager::instance()->searchPos() == QPoint(40, 30); }));

        // Resizing the compact window is never saved.
        emit window.helper()->sigResized(QSize(500, 400));
        // Longer than the delay used for positions, so a save started by the signal would have
        // shown by now.
        QTest::qWait(400);
        EXPECT_EQ(QSettingManager::instance()->searchSize(), QSize(640, 520));

        // The detail form: resizable, at the saved (default) size.
        QTextSwitchKx *modeSwitch = window.quickSearchView()->viewSwitch();
        // The switch is operated by index, so this makes sure that index 1 really is the detail
        // form before it is chosen.
        ASSERT_EQ(modeSwitch->options().value(1), QStringLiteral("详细"));
        modeSwitch->setCurrentIndex(1);
        EXPECT_FALSE(window.isCompact());
        EXPECT_EQ(QSettingManager::instance()->searchShowMode(), 1);
        EXPECT_EQ(window.size(), QSize(656, 536));
        EXPECT_TRUE(window.helper()->doubleClickMaximize);
        EXPECT_EQ(window.minimumSize(), QSize(656, 536));

        window.resize(720, 580);
        // The signal carries the size without the frame: 720 - 16 = 704 and 580 - 16 = 564. That
        // is the size to be stored.
        emit window.helper()->sigResized(QSize(704, 564));
        ASSERT_TRUE(waitFor([] { return QSettingManager::instance()->searchSize() == QSize(704, 564); }));
    }
    // Stands in for a new process: the second window can only know values that outlive this call.
    QSettingManager::resetInstanceForTests();
    MainWindow again;
    EXPECT_FALSE(again.isCompact());
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.size(), QSize(720, 580));
    // At the saved y of 30 the window would end at 610, so it is moved up by 10. The saved x needs
    // no change.
    EXPECT_EQ(again.pos(), QPoint(40, 20)); // kept inside the 600 px high screen
    EXPECT_EQ(again.quickSearchView()->viewMode(), 1);
}

TEST_F(SearchMainWindow, TheWindowStaysOnAScreen)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = primaryArea();

    // Reachable but sticking out: pushed inside its screen.
    window.move(area.right() - 300, area.top() + 10);
    window.ensureOnScreen(false);
    // At right() - 300 there are 301 px of the window left on the screen, enough to push it in
    // rather than centre it. QRect::right() is the last column inside the area, hence the + 1.
    EXPECT_EQ(window.pos(), QPoint(area.right() + 1 - window.width(), area.top() + 10));
    EXPECT_EQ(QSettingManager::instance()->searchPos(), window.pos());

    // The screen it stood on went away: it comes back centred on the screen
    // under the cursor (the only one here), once the screens settled.
    window.move(area.right() + 2000, area.bottom() + 1500);
    window.slotDisplayConfigurationChanged();
    ASSERT_TRUE(waitFor([&] { return window.pos() == centred(window.size()); }));
    EXPECT_EQ(QSettingManager::instance()->searchPos(), window.pos());

    // A little too far over the left edge: fewer than 160 of 656 px show.
    window.move(area.left() - 656 + 159, area.top() + 100);
    window.ensureOnScreen(false);
    // With 159 px showing, the window is one pixel short of the limit, so it is centred instead of
    // being pushed in from the left.
    EXPECT_EQ(window.pos(), centred(window.size()));

    // "Reset the window position" of the tray menu.
    window.move(area.left() + 1, area.top() + 1);
    FacileMenu *menu = window.openTrayMenu(QPoint(10, 10));
    QStringList texts;
    for (FacileMenuItem *item : menu->items())
        texts << item->text();
    // The order matters beyond the texts: entries are triggered by index, 1 for the reset here and
    // 2 for quitting in the quit test.
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("显示窗口"), QStringLiteral("重置窗口位置"), QStringLiteral("退出")}));
    EXPECT_TRUE(menu->items().at(2)->hasCustomTextColor());
    window.slotActionTriggered(menu->items().at(1));
    EXPECT_EQ(window.pos(), centred(window.size()));
    menu->close();
}

TEST_F(SearchMainWindow, TitleBarButtonsHideAndMaximiseAndTheProgramKeepsRunning)
{
    // The compact form has no maximise button, so the detail form is stored before the window is
    // built.
    QSettingManager::instance()->setSearchShowMode(1);
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.slotTitlebarBtnClicked(QFramelessWindowHelper::MaxButton);
    // The same button maximises and restores. The new state may arrive later through the window
    // system, so it is awaited both times.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }, 10000));
    window.slotTitlebarBtnClicked(QFramelessWindowHelper::MaxButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized(); }, 10000));

    // Closing only hides the window. The search view is not shut down, so a double click on the
    // tray icon can show the window again at once.
    window.slotTitlebarBtnClicked(QFramelessWindowHelper::CloseButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.quickSearchView()->isShutDown());
    window.slotTrayIconActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isVisible());

    // Escape in the query box hides the window as well.
    QTest::keyClick(window.quickSearchView()->queryEdit(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SearchMainWindow, QuitSavesAPendingPositionAndEndsTheEventLoopWithZero)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.move(20, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pos() == QPoint(20, 10); }, 10000));
    FacileMenu *menu = window.openTrayMenu(QPoint(10, 10));
    // The menu is deleted some time after quitting. A QPointer turns null then, so waiting for it
    // never touches a dangling pointer.
    const QPointer<FacileMenu> watched(menu);
    // The delayed save of the move may still be waiting at this point; quitting has to store the
    // position all the same.
    window.slotActionTriggered(menu->items().at(2));

    QTimer stuck; // ends only this test's loop when the quit never comes
    stuck.setSingleShot(true);
    // Any code other than 0 fails the check on exec(), so a quit that never comes ends as a
    // failure and not as a hang.
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    stuck.start(15000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.trayIcon()->isVisible());
    // The view is gone after quitting although the window object still exists, so code running
    // this late has to expect null here.
    EXPECT_EQ(window.quickSearchView(), nullptr);
    EXPECT_EQ(QSettingManager::instance()->searchPos(), QPoint(20, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 10000)); // the menu closed and went
}

TEST_F(SearchMainWindow, TheDetailFormGrowsALowWindowForResultsAndAltSpaceReachesNoWidget)
{
    QSettingManager::instance()->setSearchShowMode(1);
    QSettingManager::instance()->setSearchSize(QSize(700, 540));
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(716, 556));

    window.quickSearchView()->applyKeyword(QStringLiteral("foo"));
    ASSERT_TRUE(showsResults(window, QStringLiteral("foo")));
    // 720 + 16 px: the height grows from 556 for the results, while the width stays as saved.
    ASSERT_TRUE(waitFor([&] { return window.height() == 736; }));
    EXPECT_EQ(window.width(), 716);

    // Alt+Space belongs to the window menu of the desktop, never to the query box.
    QLineEditKx *box = window.quickSearchView()->queryEdit();
    // With everything selected, a space that reached the box would replace "foo", so the check
    // below would notice it.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(box->text(), QStringLiteral("foo"));
}

TEST_F(SearchMainWindow, TheCompactWindowWithManyResultsStaysInsideItsScreen)
{
    // The files are there before the window starts, so that its index can include them.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(touch(QStringLiteral("many/many-%1.txt").arg(i)));
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = primaryArea();
    // Low on the screen, so that a window growing for its results would
    // reach past the bottom edge.
    window.move(area.left() + 20, area.bottom() - 560);
    ASSERT_TRUE(window.isCompact());

    window.quickSearchView()->applyKeyword(QStringLiteral("many"));
    ASSERT_TRUE(showsResults(window, QStringLiteral("many")));
    // On a low screen the window may be limited to the height of the area without ever passing 536
    // px, so filling the area counts as grown too.
    ASSERT_TRUE(waitFor([&] { return window.height() > 536 || window.height() == area.height(); }));
    QTest::qWait(50);
    EXPECT_LE(window.height(), area.height());
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().x() << ',' << window.frameGeometry().y() << ' ' << window.frameGeometry().width()
        << 'x' << window.frameGeometry().height();
    // Only the vertical position may be corrected; the window does not move sideways.
    EXPECT_EQ(window.x(), area.left() + 20);
    testsupport::saveScreenshot(testsupport::renderWidget(&window, QColor(0xC8, 0xCC, 0xD4)),
                                "search-compact-many-results.png");
}
