// A card's context menus: the item menu with the quick menu while the
// shell's menu is late, the background menu of the desktop folder with the
// card's own paste, and the rename editor for the items made through it
// (deadlines on a fake clock).
#include "tests/cards/DesktopCardFixture.h"
#include "tests/support/FakeShellMenu.h"
#include "tests/support/Screenshots.h"

#include "cards/DesktopFileFallbackMenu.h"
#include "cards/NewItemRename.h"
#include "cards/views/QCardBottomBar.h"
#include "cards/views/QCardTitleBar.h"
#include "desktop/contextmenu/ShellMenuPrimitives.h"
#include "desktop/contextmenu/SysContextMenu.h"
#include "platform/fileclipboard.h"
#include "platform/fileicons.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QStandardPaths>
#include <QTimer>

namespace {

using testsupport::FakeMenuLog;
using testsupport::FakeShellMenu;
using testsupport::MenuGate;

// Runs the card's real menu code with its outside parts replaced: the tracker records a full menu
// and picks an entry, the builder stands in for the shell, and the clock moves only when a test
// moves it. These hooks are set through static functions, so they outlive a single test unless
// they are reset.
class CardMenuTest : public DesktopCardTest
{
protected:
    void SetUp() override
    {
        DesktopCardTest::SetUp();
        // The desktop folder is redirected through the user-dirs file, so that code asking
        // QStandardPaths gets the test's folder. The assertion after it stops the test when the
        // redirection failed, before files are made in some other desktop.
        ASSERT_TRUE(m_dir.writeFile(QStringLiteral("../home/.config/user-dirs.dirs"),
                                    "XDG_DESKTOP_DIR=\"" + QFile::encodeName(m_desktop) + "\"\n"));
        ASSERT_EQ(QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)), QDir(m_desktop));
        QSettingManager::instance()->setAutoCollect(true);
        SysContextMenu::resetForTests();
        // The lambda looks m_tracker up at call time, so a test can set the entry to choose at any
        // moment before the menu opens. The widget and position are ignored.
        ShellMenuPrimitives::setMenuTrackerForTests(
            [this](const platform::MenuModel &menu, QWidget *, const QPoint &) { return m_tracker(menu); });
        NewItemRename::setNewItemClockForTests([this] { return m_clock; });
        NewItemRename::clearExpectedFoldersForTests();
    }
    void TearDown() override
    {
        testsupport::endMenuSeams(m_gate);
        // The clock lambda captures this fixture, so it must be removed before the fixture is
        // destroyed.
        NewItemRename::setNewItemClockForTests({});
        DesktopCardTest::TearDown();
    }

    // A shell menu whose build waits for the test's gate.
    void holdShellMenus()
    {
        // Each call makes a new gate and a new log. The builder holds its own references to them,
        // so a build still waiting from an earlier call keeps the old pair alive and cannot write
        // into the new log.
        m_gate = std::make_shared<MenuGate>();
        m_log = std::make_shared<FakeMenuLog>();
        SysContextMenu::setItemMenuBuilderForTests(
            [gate = m_gate, log = m_log](const QStringList &paths) -> std::unique_ptr<ShellMenuObject> {
                {
                    // The lock covers only the note of the paths and is released before the wait.
                    // Held across gate->wait(), it would block whoever else locks the log until
                    // the gate opens.
                    std::lock_guard<std::mutex> lock(log->mutex);
                    log->builtFor = paths;
                }
                gate->wait();
                return std::make_unique<FakeShellMenu>(testsupport::standardEntries(), log);
            });
    }

    static DesktopFileFallbackMenu *quickMenu()
    {
        // A menu that was closed may remain among the top-level widgets until it is deleted, so
        // hidden ones are skipped.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *menu = qobject_cast<DesktopFileFallbackMenu *>(w); menu && menu->isVisible())
                return menu;
        }
        return nullptr;
    }
    static QStringList texts(FacileMenu *menu)
    {
        QStringList out;
        for (FacileMenuItem *item : menu->items())
            out << item->text();
        return out;
    }
    static FacileMenuItem *itemNamed(FacileMenu *menu, const QString &text)
    {
        // The text must match exactly, including any mnemonic such as (&O). The result is null
        // when no entry matches.
        for (FacileMenuItem *item : menu->items()) {
            if (item->text() == text)
                return item;
        }
        return nullptr;
    }
    DesktopFileRow *rowNamed(QDialogDesktopCard *card, const QString &baseName)
    {
        // The comparison uses the base name, so a.txt is found as "a". Rows exist once the listing
        // has been published, so call this after publish().
        for (DesktopFileRow *row : card->rows()) {
            if (row->fileData().baseName == baseName)
                return row;
        }
        return nullptr;
    }
    void select(QDialogDesktopCard *card, const QList<DesktopFileRow *> &rows)
    {
        // The layout is brought up to date before the selection is made. The old selection is
        // cleared first and each row is then added to it, so an empty list simply clears the
        // selection.
        card->slotUpdateLayout();
        DesktopFileView *view = card->listView();
        view->selectionModel()->clearSelection();
        for (DesktopFileRow *row : rows)
            view->selectionModel()->select(view->fileModel()->indexOf(row), QItemSelectionModel::Select);
    }
    // Runs `step` once the quick menu is shown (within 5 s).
    void whenQuickMenuShows(std::function<void(DesktopFileFallbackMenu *)> step)
    {
        // slotItemMenuContext() does not return while the quick menu is open, so the step must be
        // scheduled before that call and run from the menu's own event loop. The timer has no
        // parent and deletes itself after its one use.
        auto *timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, step] {
            if (DesktopFileFallbackMenu *menu = quickMenu()) {
                // Stopped before the step runs, because a step may wait in an event loop of its
                // own and the timer would then start the same step again.
                timer->stop();
                timer->deleteLater();
                step(menu);
            }
        });
        timer->start();
    }

    testsupport::Tracker m_tracker;
    std::shared_ptr<MenuGate> m_gate;
    std::shared_ptr<FakeMenuLog> m_log;
    // Milliseconds, fixed unless a test adds to them, so that a slow run cannot pass a new item's
    // deadline by itself.
    qint64 m_clock = 1700000000000;
};

TEST(NewItemNames, LookNewAsTheFileManagerNamesThem)
{
    // The cases show the rule: "新建" or "New " must open the name, in either letter case, or the
    // shortcut ending must close it, before any suffix. "NewFolder" fails for want of the space,
    // "Shortcut.txt" for want of the dash, and "我的新建文件夹" because the words come later in the name.
    const struct
    {
        const char *name;
        bool isNew;
    } cases[] = {{"新建文件夹", true},         {"新建文本文档 (2).txt", true},
                 {"New Folder", true},         {"new document.txt", true},
                 {"NewFolder", false},         {"报告 - 快捷方式", true},
                 {"app - Shortcut.lnk", true}, {"Shortcut.txt", false},
                 {"report.txt", false},        {"", false},
                 {"我的新建文件夹", false}};
    for (const auto &c : cases)
        EXPECT_EQ(NewItemRename::looksNewlyCreated(QString::fromUtf8(c.name)), c.isNew) << c.name;
}

TEST_F(CardMenuTest, TheQuickMenuActsAtOnceAndOpensTheFullMenuWhenItIsReady)
{
    const QString a = make(QStringLiteral("a.txt"));
    const QString b = make(QStringLiteral("b.txt"));
    QDialogDesktopCard *card = makeCard(CardFilterFiles);
    publish();
    ASSERT_EQ(card->rows().size(), 2);
    DesktopFileRow *rowA = rowNamed(card, QStringLiteral("a"));
    select(card, {rowA, rowNamed(card, QStringLiteral("b"))});
    // The builder is held before the menu is requested, so the quick menu is certain to appear
    // with its last entry still disabled.
    holdShellMenus();

    // Two items: no rename; the last entry waits for the shell's menu.
    QStringList shown;
    bool wasDisabled = false;
    whenQuickMenuShows([&](DesktopFileFallbackMenu *menu) {
        shown = texts(menu);
        wasDisabled = !menu->items().last()->isEnabled();
        testsupport::saveScreenshot(testsupport::renderWidget(menu, QColor(0x33, 0x55, 0x77)),
                                    "card_quick_menu_loading.png");
        QTest::mouseClick(itemNamed(menu, QStringLiteral("复制路径")), Qt::LeftButton);
    });
    card->slotItemMenuContext(rowA);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("复制路径"),
                                  QStringLiteral("删除"), QStringLiteral("正在加载完整系统菜单…")}));
    EXPECT_TRUE(wasDisabled);
    // The paths are joined by a carriage return and line feed, with none after the last one.
    EXPECT_EQ(QApplication::clipboard()->text(), a + QStringLiteral("\r\n") + b);
    EXPECT_EQ(m_tracker.shows, 0) << "a quick action abandons the shell's menu";
    EXPECT_FALSE(QDialogDesktopCard::isItemMenuOpen());
    // The abandoned build is still waiting at the gate. It is let go and awaited here so that the
    // next menu does not start while it runs.
    m_gate->release();
    QTRY_VERIFY_WITH_TIMEOUT(!SysContextMenu::isBuildRunning(), 5000);

    // One unselected row while others are selected: the menu is for it alone.
    holdShellMenus();
    DesktopFileRow *rowB = rowNamed(card, QStringLiteral("b"));
    select(card, {rowA});
    QString readyText;
    whenQuickMenuShows([&](DesktopFileFallbackMenu *menu) {
        shown = texts(menu);
        // Opening the gate while the quick menu is on screen lets the build finish, and the last
        // entry then changes its text and becomes enabled. The wait keeps events running, without
        // which that change could not arrive.
        m_gate->release();
        FacileMenuItem *full = menu->items().last();
        QTest::qWaitFor([&] { return full->isEnabled(); }, 5000);
        readyText = full->text();
        testsupport::saveScreenshot(testsupport::renderWidget(menu, QColor(0x33, 0x55, 0x77)),
                                    "card_quick_menu_ready.png");
        QTest::mouseClick(full, Qt::LeftButton);
    });
    // The tracker picks this entry in the full menu, which opens after the click on the quick
    // menu's last entry.
    m_tracker.choose = QStringLiteral("重命名");
    card->slotItemMenuContext(rowB);
    EXPECT_TRUE(shown.contains(QStringLiteral("重命名")));
    EXPECT_EQ(readyText, QStringLiteral("完整系统菜单"));
    // Row a was selected, but the click was on row b outside the selection, so b alone is passed
    // to the shell.
    EXPECT_EQ(m_log->builtFor, QStringList{b});
    ASSERT_EQ(m_tracker.shows, 1) << "the full menu after the quick one";
    EXPECT_EQ(m_tracker.shownTexts.mid(0, 2),
              (QStringList{QStringLiteral("打开(&O)"), QStringLiteral("打开路径")}));
    EXPECT_EQ(card->listView()->editingRow(), rowB) << "rename is the card's own";
    // The shell's menu was shown but none of its commands was invoked, because the card takes the
    // rename over and opens its own editor.
    EXPECT_TRUE(m_log->invokedNow().empty());
}

TEST_F(CardMenuTest, AShellMenuInTimeIsShownDirectlyAndAFilteredRowGetsNone)
{
    make(QStringLiteral("alpha.txt"));
    make(QStringLiteral("beta.txt"));
    QDialogDesktopCard *card = makeCard(CardFilterFiles);
    publish();
    m_log = std::make_shared<FakeMenuLog>();
    // This builder returns without waiting, so the full menu is ready in time and the quick menu
    // is never needed.
    SysContextMenu::setItemMenuBuilderForTests(
        [log = m_log](const QStringList &) -> std::unique_ptr<ShellMenuObject> {
            return std::make_unique<FakeShellMenu>(testsupport::standardEntries(), log);
        });
    m_tracker.choose = QStringLiteral("属性");
    card->slotItemMenuContext(rowNamed(card, QStringLiteral("alpha")));
    EXPECT_EQ(m_tracker.shows, 1);
    // An entry that the card does not handle itself goes to the shell's menu, as exactly one
    // command.
    EXPECT_EQ(m_log->invokedNow(), std::vector<unsigned>{4});
    EXPECT_EQ(quickMenu(), nullptr);

    card->slotFilterTextChanged(QStringLiteral("alpha"));
    card->slotItemMenuContext(rowNamed(card, QStringLiteral("beta")));
    EXPECT_EQ(m_tracker.shows, 1) << "a row the filter hides gets no menu";
}

TEST_F(CardMenuTest, SpecialRowsGetTheirOwnMenusOrNoneAndMixWithFilesAsFilesOnly)
{
    const QString a = make(QStringLiteral("a-tool"), "#!/bin/sh\n", true);
    const QString b = make(QStringLiteral("b-tool"), "#!/bin/sh\n", true);
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    publish();
    DesktopFileRow *recycle = nullptr, *control = nullptr;
    for (DesktopFileRow *row : apps->rows()) {
        if (row->specialId() == DesktopFileRow::RecycleBin)
            recycle = row;
        if (row->specialId() == DesktopFileRow::ControlPanel)
            control = row;
    }
    ASSERT_TRUE(recycle && control);
    m_log = std::make_shared<FakeMenuLog>();
    // Records the paths and then calls the default builder, so the entries checked below are those
    // of the application's own menu and not the fake's fixed list.
    SysContextMenu::setItemMenuBuilderForTests(
        [log = m_log](const QStringList &paths) -> std::unique_ptr<ShellMenuObject> {
            {
                std::lock_guard<std::mutex> lock(log->mutex);
                log->builtFor = paths;
            }
            return SysContextMenu::defaultItemMenu(paths);
        });

    // Two programs and the recycle bin: the menu of the two programs.
    select(apps, {rowNamed(apps, QStringLiteral("a-tool")), rowNamed(apps, QStringLiteral("b-tool")), recycle});
    apps->slotItemMenuContext(recycle);
    // The recycle bin was clicked and is part of the selection, yet only the two file paths are
    // passed on, because a special row cannot share a menu with files.
    EXPECT_EQ(m_log->builtFor, (QStringList{a, b}));
    EXPECT_TRUE(m_tracker.shownTexts.contains(QStringLiteral("打开路径")));

    // The recycle bin alone: its own menu without shortcut, delete and rename.
    select(apps, {});
    apps->slotItemMenuContext(recycle);
    // Alone, the recycle bin is passed by its parsing name, since it has no file path of its own
    // to give.
    EXPECT_EQ(m_log->builtFor, QStringList{platform::specialItemParsingName(platform::SpecialItem::Trash)});
    EXPECT_EQ(m_tracker.shownTexts, (QStringList{QStringLiteral("打开(&O)"), QStringLiteral("属性(&R)")}));

    // The control panel alone: no menu.
    const int shows = m_tracker.shows;
    apps->slotItemMenuContext(control);
    EXPECT_EQ(m_tracker.shows, shows);
}

TEST_F(CardMenuTest, ARightClickOnARowOrOnEmptySpaceOpensItsMenu)
{
    make(QStringLiteral("one.txt"));
    QDialogDesktopCard *card = makeCard(CardFilterFiles);
    publish();
    card->slotUpdateLayout();
    m_log = std::make_shared<FakeMenuLog>();
    SysContextMenu::setItemMenuBuilderForTests(
        [log = m_log](const QStringList &paths) -> std::unique_ptr<ShellMenuObject> {
            {
                std::lock_guard<std::mutex> lock(log->mutex);
                log->builtFor = paths;
            }
            return std::make_unique<FakeShellMenu>(testsupport::standardEntries(), log);
        });
    DesktopFileView *view = card->listView();
    DesktopFileRow *row = card->rows().first();
    const QPoint onRow = view->visualRect(view->fileModel()->indexOf(row)).center();
    // The simulated click sends events to the viewport but does not move the real cursor. Moving
    // it as well makes code that reads QCursor::pos() see the same point.
    QCursor::setPos(view->viewport()->mapToGlobal(onRow));
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, onRow);
    ASSERT_EQ(m_tracker.shows, 1);
    EXPECT_EQ(m_log->builtFor, QStringList{row->fileData().path});
    EXPECT_EQ(m_tracker.shownTexts.first(), QStringLiteral("打开(&O)")) << "the item menu";

    const QPoint empty(view->viewport()->width() / 2, view->viewport()->height() - 10);
    // Guards the choice of point: if a row reached this far down, the click would open the item
    // menu and the check below would fail for the wrong reason.
    ASSERT_FALSE(view->indexAt(empty).isValid());
    QCursor::setPos(view->viewport()->mapToGlobal(empty));
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, empty);
    ASSERT_EQ(m_tracker.shows, 2);
    EXPECT_TRUE(m_tracker.allTexts.contains(QStringLiteral("新建(&W)/文件夹(&F)"))) << "the background menu";
}

TEST_F(CardMenuTest, ANewFolderFromTheBackgroundMenuGetsItsRenameEditor)
{
    make(QStringLiteral("old/"));
    QDialogDesktopCard *card = makeCard(CardFilterFolders);
    publish();
    card->slotUpdateLayout();
    ASSERT_EQ(card->rows().size(), 1);

    // Not on a row: the tile's own point is refused.
    DesktopFileRow *old = card->rows().first();
    // showBackgroundMenu() takes a point in the card's coordinates, while visualRect() is relative
    // to the viewport, so the point goes through global coordinates.
    const QPoint onRow = card->mapFromGlobal(card->listView()->viewport()->mapToGlobal(
        card->listView()->visualRect(card->listView()->fileModel()->indexOf(old)).center()));
    EXPECT_FALSE(card->showBackgroundMenu(onRow));
    EXPECT_EQ(m_tracker.shows, 0);

    // 80 px above the lower edge keeps the point clear of the bottom bar, which gets no menu, and
    // below the single row of tiles.
    const QPoint empty(card->width() / 2, card->height() - 80);
    m_tracker.choose = QStringLiteral("新建(&W)/文件夹");
    ASSERT_TRUE(card->showBackgroundMenu(empty));
    ASSERT_EQ(m_tracker.shows, 1);
    const QString made = m_desktop + QStringLiteral("/新建文件夹");
    ASSERT_TRUE(QFileInfo(made).isDir());
    // Using the menu leaves two notes: the folder expects new items, and the folder just made is
    // pending. No row exists for it yet, so the editor has to wait for the listing.
    EXPECT_TRUE(NewItemRename::isExpectingNewItems(NewItemRename::pathKey(m_desktop)));
    EXPECT_TRUE(card->pendingNewItems().contains(NewItemRename::pathKey(made)));

    // The monitor's listing brings the row; its editor opens 220 ms later.
    publish();
    DesktopFileRow *row = rowNamed(card, QStringLiteral("新建文件夹"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->listView()->editingRow() == row; }, 2000));
    EXPECT_TRUE(card->renameStartedItems().contains(NewItemRename::pathKey(made)));
    EXPECT_FALSE(NewItemRename::isExpectingNewItems(NewItemRename::pathKey(m_desktop))) << "one item per menu use";
}

TEST_F(CardMenuTest, NewItemsGetNoEditorAfterTheirDeadlineOrWithoutANewName)
{
    QDialogDesktopCard *card = makeCard(CardFilterFiles);
    publish();
    // The snapshot is taken before the files are made, because scanNewItems() treats as candidates
    // the entries missing from it. Both files are candidates here, and the name then decides.
    const QSet<QString> snapshot = NewItemRename::folderEntrySnapshot(m_desktop);
    const QString late = make(QStringLiteral("新建文本文档.txt"));
    make(QStringLiteral("report.txt"));
    card->scanNewItems(m_desktop, snapshot);
    EXPECT_EQ(card->pendingNewItems().keys(), QStringList{NewItemRename::pathKey(late)})
        << "a file saved under its usual name is not new";

    // Its row comes after the 12 s.
    m_clock += NewItemRename::kNewItemDeadlineMs + 1;
    publish();
    ASSERT_TRUE(rowNamed(card, QStringLiteral("新建文本文档")));
    // An editor opens 220 ms after its row appears, so 400 ms is long enough to show that none is
    // coming.
    QTest::qWait(400);
    EXPECT_EQ(card->listView()->editingRow(), nullptr);
    EXPECT_TRUE(card->pendingNewItems().isEmpty());

    // A new-looking file in a folder no menu was used on.
    make(QStringLiteral("新建 Report.odt"));
    publish();
    QTest::qWait(400);
    EXPECT_EQ(card->listView()->editingRow(), nullptr);
    EXPECT_TRUE(card->pendingNewItems().isEmpty());

    // Two new items of one menu use: the second gets its editor once the
    // first one's editor closed.
    const QSet<QString> before = NewItemRename::folderEntrySnapshot(m_desktop);
    const QString first = make(QStringLiteral("新建文本文档 (2).txt"));
    const QString second = make(QStringLiteral("新建文本文档 (3).txt"));
    // Done by hand because this test opens no menu, which would otherwise register the folder.
    NewItemRename::expectNewItemsIn(NewItemRename::pathKey(m_desktop));
    card->scanNewItems(m_desktop, before);
    EXPECT_EQ(card->pendingNewItems().size(), 2);
    publish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->listView()->editingRow() != nullptr; }, 2000));
    DesktopFileRow *editing = card->listView()->editingRow();
    // The folder stops expecting items as soon as the first editor opens. The second item still
    // gets its editor because it is already pending by its own path.
    EXPECT_FALSE(NewItemRename::isExpectingNewItems(NewItemRename::pathKey(m_desktop)));
    // Which of the two opens first is not fixed, so the test looks at the row being edited and
    // expects the other one next.
    const QString other = editing->fileData().path == first ? second : first;
    QWidget *editor = card->listView()->indexWidget(card->listView()->fileModel()->indexOf(editing));
    ASSERT_TRUE(editor);
    // Escape closes the editor and leaves the name alone, so both paths stay valid for the
    // comparison that follows.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return card->listView()->editingRow() && card->listView()->editingRow()->fileData().path == other; },
        2000));
}

TEST_F(CardMenuTest, TheBarsOnlyTheTitleBarsBlankPartAndACustomCardsFolderGetTheMenu)
{
    QDialogDesktopCard *card = makeCard(CardFilterFiles);
    publish();
    card->slotUpdateLayout();
    const auto at = [card](QWidget *w, const QPoint &p) { return card->mapFromGlobal(w->mapToGlobal(p)); };
    QCardTitleBar *title = card->titleBar();
    EXPECT_FALSE(card->showBackgroundMenu(at(title->menuButton(), title->menuButton()->rect().center())));
    EXPECT_FALSE(card->showBackgroundMenu(at(card->bottomBar(), card->bottomBar()->rect().center())));
    EXPECT_EQ(m_tracker.shows, 0);
    const QPoint blank(title->width() - 120, title->height() / 2);
    // Confirms that the point, 120 px from the right edge, lies on the blank part of the title bar
    // and not on a button, where the menu is refused as above.
    ASSERT_TRUE(title->isDragArea(blank));
    EXPECT_TRUE(card->showBackgroundMenu(at(title, blank)));
    EXPECT_EQ(m_tracker.shows, 1);

    // A custom card: the menu of its folder, whose paste the shell does.
    const QString folder = m_dir.scratchPath() + QStringLiteral("/Organised");
    ASSERT_TRUE(QDir().mkpath(folder));
    // This folder lies outside the desktop, so a paste that ended up in the wrong place would show
    // as a file on the desktop.
    QDialogDesktopCard *custom = makeCustomCard(folder);
    custom->slotUpdateLayout();
    const QString source = m_dir.scratchPath() + QStringLiteral("/kept.txt");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(platform::setClipboardFiles({source}, platform::FileTransferMode::Copy));
    m_tracker.choose = QStringLiteral("粘贴(&P)");
    ASSERT_TRUE(custom->showBackgroundMenu(QPoint(custom->width() / 2, custom->height() - 80)));
    // The paste may finish after the menu call has returned, so the test waits for the file and
    // keeps events running meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder + QStringLiteral("/kept.txt")); }, 5000));
    EXPECT_FALSE(QFile::exists(m_desktop + QStringLiteral("/kept.txt")));

    // Its folder gone: no menu.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The count is remembered because menus were shown earlier in this test; a folder that no
    // longer exists must not add one.
    const int shows = m_tracker.shows;
    EXPECT_FALSE(custom->showBackgroundMenu(QPoint(custom->width() / 2, custom->height() - 80)));
    EXPECT_EQ(m_tracker.shows, shows);
}

TEST_F(CardMenuTest, PasteFromTheBackgroundMenuIsTheCardsOwn)
{
    const QString source = m_dir.scratchPath() + QStringLiteral("/elsewhere.txt");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The source lies outside the desktop and the clipboard asks for a copy, so a move would show
    // as a missing source and a link as a file with the shortcut ending.
    ASSERT_TRUE(platform::setClipboardFiles({source}, platform::FileTransferMode::Copy));
    QDialogDesktopCard *card = makeCard(CardFilterFiles);
    publish();
    m_tracker.choose = QStringLiteral("粘贴(&P)");
    ASSERT_TRUE(card->showBackgroundMenu(QPoint(card->width() / 2, card->height() - 80)));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(m_desktop + QStringLiteral("/elsewhere.txt")); }, 5000));
    EXPECT_TRUE(QFile::exists(source)) << "copied, as the clipboard asked";
    EXPECT_FALSE(QFile::exists(m_desktop + QStringLiteral("/elsewhere.txt - 快捷方式")));
}

} // namespace
