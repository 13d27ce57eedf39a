// The quick-access panel's items: the add menu and the selection menus,
// opening items of every kind, renaming, removing, and entries that show no
// tile.

#include "tests/support/LauncherTrustAnswers.h"
#include "tests/tools/QuickAccessTestUtil.h"

#include "tools/QToolManager.h"
#include "tools/shutdown/QDialogToolShutdown.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QScrollArea>

using quickaccess::QQuickItem;

namespace {

// Adds menu and tile helpers to the shared quick-access fixture. The click helpers call settle()
// before they return, so that queued work has run and lastMenu() is the menu the click opened.
class QuickAccessItemsTest : public testsupport::QuickAccessFixture
{
protected:
    // A null menu gives an empty list, so a menu that failed to open shows up as a failed
    // comparison and not as a crash.
    static QStringList texts(const FacileMenu *menu)
    {
        QStringList list;
        if (menu)
            for (const FacileMenuItem *item : menu->items())
                list.append(item->text());
        return list;
    }
    // Finds the first entry with exactly this text, or null. Several tests call subMenu() or
    // click() on the result at once, so a changed menu text would hit a null pointer there.
    static FacileMenuItem *entry(const FacileMenu *menu, const QString &text)
    {
        if (menu)
            for (FacileMenuItem *item : menu->items())
                if (item->text() == text)
                    return item;
        return nullptr;
    }
    // A right click on a blank spot of the content, as the user makes it.
    FacileMenu *rightClickBlank(QDialogQuickAccess *panel)
    {
        QWidget *viewport = panel->scrollViewport();
        // The spot lies 20 pixels from the right edge and 10 from the bottom. It is blank only
        // while the tiles do not reach that corner, so the tests using it keep to a few items.
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(viewport->width() - 20, viewport->height() - 10));
        settle();
        return panel->lastMenu();
    }
    FacileMenu *rightClick(QDialogQuickAccess *panel, QQuickItem *tile)
    {
        Q_UNUSED(panel);
        QTest::mouseClick(tile, Qt::RightButton, {}, QPoint(40, 40));
        settle();
        return panel->lastMenu();
    }
    void closeMenu(QDialogQuickAccess *panel)
    {
        if (FacileMenu *menu = panel->lastMenu())
            menu->close();
        settle();
    }
    // Searches by the caption on show, so a renamed tile is found only under its new name. The
    // pointer is good only as long as the tile exists.
    QQuickItem *tileNamed(QDialogQuickAccess *panel, const QString &caption) const
    {
        for (QQuickItem *tile : panel->tiles())
            if (tile->captionText() == caption)
                return tile;
        return nullptr;
    }
    // The folders are stored before the panel is shown. The final 1 puts an item into the folder
    // section, where 0 stands for the applications.
    QDialogQuickAccess *panelWith(const QStringList &folders)
    {
        for (const QString &name : folders)
            QFrequentManager::instance()->addPathItem(QString(), makeFolder(name), 1);
        return showPanel();
    }
};

} // namespace

// Walks through the add menu three times, because its check marks and its entries have to follow
// what is listed and installed when it opens.
TEST_F(QuickAccessItemsTest, TheAddMenuOffersWhatIsNotListedYet)
{
    QDialogQuickAccess *panel = panelWith({QStringLiteral("a")});
    FacileMenu *menu = rightClickBlank(panel);
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("添加系统项"), QStringLiteral("添加急救工具"),
                                        QStringLiteral("添加应用"), QStringLiteral("添加文件夹")}));
    FacileMenu *system = entry(menu, QStringLiteral("添加系统项"))->subMenu();
    EXPECT_EQ(texts(system), (QStringList{QStringLiteral("此电脑"), QStringLiteral("控制面板")}))
        << "no notes program here";
    FacileMenuItem *computer = entry(system, QStringLiteral("此电脑"));
    EXPECT_TRUE(computer->isCheckable());
    EXPECT_FALSE(computer->getState());
    computer->click();
    settle();
    // The click on the menu entry has to reach the store and the open panel, with no need to show
    // the panel again.
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionApps)), QStringList{QStringLiteral("此电脑")});
    closeMenu(panel);

    // Listed now: the entry carries its check mark and a second add is refused.
    menu = rightClickBlank(panel);
    computer = entry(entry(menu, QStringLiteral("添加系统项"))->subMenu(), QStringLiteral("此电脑"));
    EXPECT_TRUE(computer->getState());
    computer->click();
    settle();
    // Still one tile: clicking an entry that is already checked neither adds a second item nor
    // takes the first one away.
    EXPECT_EQ(panel->sectionTiles(FrequentSectionApps).size(), 1);
    closeMenu(panel);

    // With a notes program, and the tools of the tool box.
    installNotesProgram();
    // The shutdown tool is listed beforehand, so the tool menu has one checked entry to set
    // against the unchecked ones.
    QFrequentManager::instance()->addItem(100, -1, QStringLiteral("自动关机助手"), QString(), 0);
    menu = rightClickBlank(panel);
    EXPECT_EQ(texts(entry(menu, QStringLiteral("添加系统项"))->subMenu()),
              (QStringList{QStringLiteral("此电脑"), QStringLiteral("控制面板"), QStringLiteral("系统便签")}));
    FacileMenu *tools = entry(menu, QStringLiteral("添加急救工具"))->subMenu();
    // The expected names come from the tool manager itself, so the menu has to offer every tool in
    // the same order, and a new tool needs no change here.
    QStringList catalogue;
    for (const ToolInfo &row : QToolManager::instance()->toolList())
        catalogue.append(row.name);
    EXPECT_EQ(texts(tools), catalogue);
    FacileMenuItem *bigFiles = entry(tools, QStringLiteral("大文件查找"));
    ASSERT_TRUE(bigFiles);
    // The tool's id travels as a property on the menu entry, and containsClientId() below looks
    // for the same 3 after the click.
    EXPECT_EQ(bigFiles->property("clientid").toInt(), 3);
    EXPECT_FALSE(bigFiles->getState());
    EXPECT_TRUE(entry(tools, QStringLiteral("自动关机助手"))->getState());
    bigFiles->click();
    settle();
    EXPECT_TRUE(QFrequentManager::instance()->containsClientId(3));
    EXPECT_TRUE(tileNamed(panel, QStringLiteral("大文件查找")));
}

// What a right click offers depends on how many tiles are selected and on whether the clicked one
// is among them.
TEST_F(QuickAccessItemsTest, TheMenusOfASelection)
{
    QDialogQuickAccess *panel = panelWith({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QQuickItem *a = tileNamed(panel, QStringLiteral("a"));
    QQuickItem *b = tileNamed(panel, QStringLiteral("b"));
    QQuickItem *c = tileNamed(panel, QStringLiteral("c"));

    // One tile selected: a blank spot gives the add menu.
    a->setSelected(true);
    EXPECT_EQ(texts(rightClickBlank(panel)).first(), QStringLiteral("添加系统项"));
    closeMenu(panel);

    // Two selected: one entry that removes both, on the blank and on a selected tile.
    b->setSelected(true);
    EXPECT_EQ(texts(rightClickBlank(panel)), QStringList{QStringLiteral("移除（2项）")});
    closeMenu(panel);
    FacileMenu *menu = rightClick(panel, b);
    ASSERT_EQ(texts(menu), QStringList{QStringLiteral("移除（2项）")});
    menu->items().first()->click();
    // Directly after the click all three tiles are still there, and settle() lets the postponed
    // removal run. `a` and `b` must not be used after that, as their tiles have been removed.
    EXPECT_EQ(panel->tiles().size(), 3) << "the removal waits until the menu has gone";
    settle();
    EXPECT_EQ(captions(panel->tiles()), QStringList{QStringLiteral("c")});
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("c")});

    // An unselected tile clears the selection and gives the tile's menu.
    QFrequentManager::instance()->addPathItem(QString(), makeFolder(QStringLiteral("d")), 1);
    // Lets the open panel take in the folder just added, since tileNamed() below needs its tile.
    settle();
    c->setSelected(true);
    QQuickItem *d = tileNamed(panel, QStringLiteral("d"));
    menu = rightClick(panel, d);
    EXPECT_EQ(texts(menu),
              (QStringList{QStringLiteral("打开"), QStringLiteral("重命名"), QStringLiteral("移除")}));
    // The selection is dropped as the menu opens, so the entries act on `d` alone and `c` is not
    // removed along with it.
    EXPECT_FALSE(c->isSelected());
    // Opening the menu must not leave the tile looking hovered or pressed.
    EXPECT_EQ(d->pointerState(), QQuickItem::PointerNormal);
}

TEST_F(QuickAccessItemsTest, ClickingATileOpensItAndHidesAnUnpinnedPanel)
{
    const QString folder = makeFolder(QStringLiteral("Work"));
    QFrequentManager::instance()->addPathItem(QString(), folder, 1);
    QDialogQuickAccess *panel = showPanel();
    // The button toggles: this click pins the panel, and the second one below releases it again.
    panel->pinButton()->click();
    QQuickItem *tile = panel->tiles().first();
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(40, 40));
    settle();
    ASSERT_EQ(processes.starts.size(), 1);
    // Only the folder's name is looked for in the joined arguments, so the test does not depend on
    // which program opens folders or on how it is given the path.
    EXPECT_TRUE(processes.starts.first().arguments.join(QLatin1Char(' ')).contains(QStringLiteral("Work")));
    EXPECT_TRUE(panel->isVisible()) << "pinned";

    panel->pinButton()->click();
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(40, 40));
    settle();
    EXPECT_EQ(processes.starts.size(), 2);
    EXPECT_TRUE(panel->isHidden());
}

// The tiles stand in the order in which the items are added: 0 the program, 1 the launcher, 2 the
// computer, 3 the control panel, 4 the shutdown tool. The indexes below rely on it.
TEST_F(QuickAccessItemsTest, OpeningEachKindOfItem)
{
    const QString program = makeProgram(QStringLiteral("bin/backup"));
    const QString launcher = makeLauncher(QStringLiteral("editor.desktop"), QStringLiteral("Editor"));
    QFrequentManager *store = QFrequentManager::instance();
    store->addPathItem(QString(), program, 0);
    store->addPathItem(QString(), launcher, 0);
    store->addSpecialItem(FrequentSpecialComputer, QStringLiteral("此电脑"), 0);
    store->addSpecialItem(FrequentSpecialControlPanel, QStringLiteral("控制面板"), 0);
    // The scheduled shutdown of the tool box, with a stand-in for its dialog.
    store->addItem(100, -1, QStringLiteral("自动关机助手"), QString(), 0);
    // The tool manager is shared by all tests of the process, so this registration would outlive
    // the test. The real dialog is registered again under the same id further down.
    QToolManager::instance()->registerBuiltinTool(100, "QLabel", [](QWidget *parent) -> QWidget * {
        auto *label = new QLabel(parent);
        label->setObjectName(QStringLiteral("shutdown tool"));
        // The label deletes itself when closed, so the close() below is all the clean-up it needs.
        label->setAttribute(Qt::WA_DeleteOnClose);
        return label;
    });
    QDialogQuickAccess *panel = showPanel();
    ASSERT_EQ(panel->tiles().size(), 5);

    panel->openItem(panel->tiles().at(0));
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts.last().program, program);
    panel->openItem(panel->tiles().at(1));
    ASSERT_EQ(processes.starts.size(), 2);
    EXPECT_EQ(processes.starts.last().program, QStringLiteral("/bin/true")) << "the launcher's program";
    panel->openItem(panel->tiles().at(2));
    ASSERT_EQ(processes.starts.size(), 3);
    EXPECT_EQ(processes.starts.last().arguments, QStringList{QStringLiteral("/")})
        << "the root of the file systems";
    panel->openItem(panel->tiles().at(4));
    QWidget *toolWindow = nullptr;
    // openItem() does not hand back the window, so it is searched for among the top-level widgets
    // by the name given above.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("shutdown tool") && w->isVisible())
            toolWindow = w;
    EXPECT_TRUE(toolWindow) << "the tool box opened the tool";
    if (toolWindow)
        toolWindow->close();
    QToolManager::instance()->registerBuiltinTool<QDialogToolShutdown>(100);

    // No settings program here: the user is told.
    panel->openItem(panel->tiles().at(3));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.flags.last(), 0x10);
    // With one installed, it starts.
    const QString settingsEntry = QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")))
                                      .filePath(QStringLiteral("applications/org.gnome.Settings.desktop"));
    // QFile creates the file but not its folder, so the path is made first.
    QDir().mkpath(QFileInfo(settingsEntry).absolutePath());
    QFile file(settingsEntry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Settings\nExec=/usr/bin/settings-app\n");
    file.close();
    panel->openItem(panel->tiles().at(3));
    // Still the one message from the first attempt. The entry written meanwhile is found at the
    // second try, without a new panel.
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(processes.starts.last().program, QStringLiteral("/usr/bin/settings-app"));
}

// Opens the same launcher three times: declined, accepted, and then started without another
// question.
TEST_F(QuickAccessItemsTest, ADownloadedLauncherStartsOnlyOnceTheUserTrustsIt)
{
    const QString launcher =
        makeFile(QStringLiteral("free.desktop"), "[Desktop Entry]\nType=Application\nName=Free\nExec=/bin/true\n");
    QFrequentManager::instance()->addPathItem(QString(), launcher, 0);
    QDialogQuickAccess *panel = showPanel();
    ASSERT_EQ(panel->tiles().size(), 1);
    {
        // The block limits the declining answers to the first attempt, so they are gone before the
        // accepting ones are set up below.
        testsupport::LauncherTrustAnswers answers(false);
        panel->openItem(panel->tiles().at(0));
        EXPECT_EQ(answers.asked, QStringList{launcher});
        EXPECT_TRUE(processes.starts.isEmpty()) << "neither the launcher nor its program";
        EXPECT_TRUE(boxes.texts.isEmpty()) << "declining is no failure to report";
    }
    testsupport::LauncherTrustAnswers answers(true);
    panel->openItem(panel->tiles().at(0));
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts.last().program, QStringLiteral("/bin/true"));
    panel->openItem(panel->tiles().at(0));
    // Two opens but one question: the consent given at the first is remembered for the second,
    // while the program is started both times.
    EXPECT_EQ(answers.asked.size(), 1) << "trusted from now on";
    EXPECT_EQ(processes.starts.size(), 2);
}

// Tells two failures apart: a file that exists but does not open is only reported, while one that
// is gone can also be taken off the list.
TEST_F(QuickAccessItemsTest, AFileThatCannotBeOpened)
{
    const QString program = makeProgram(QStringLiteral("bin/tool"));
    const QString report = makeFile(QStringLiteral("report.txt"));
    QFrequentManager::instance()->addPathItem(QString(), program, 0);
    QFrequentManager::instance()->addPathItem(QString(), report, 0);
    QDialogQuickAccess *panel = showPanel();

    // It is there but does not open: the error and its code.
    processes.failuresLeft = 1;
    panel->openItem(tileNamed(panel, QStringLiteral("report")));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("打开「 report 」失败。"));
    EXPECT_EQ(boxes.details.last(), QStringLiteral("错误码：1155"));
    EXPECT_EQ(boxes.titles.last(), QStringLiteral("快捷访问"));

    // It was deleted: the user may keep it ("取消") or remove it ("移除").
    QFile::remove(program);
    boxes.answer = 7;
    // The file is gone, so the panel asks a question instead of giving an error code. With the
    // answer 7 both tiles stay; the same question answered with 6 leaves only "report".
    panel->openItem(tileNamed(panel, QStringLiteral("tool")));
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("打开「 tool 」失败,原文件已被删除，是否从快捷访问中移除？"));
    EXPECT_EQ(boxes.flags.last(), 0x14);
    EXPECT_EQ(panel->tiles().size(), 2);
    boxes.answer = 6;
    panel->openItem(tileNamed(panel, QStringLiteral("tool")));
    EXPECT_EQ(captions(panel->tiles()), QStringList{QStringLiteral("report")});
    // Both items are in the application section, so its count has to fall from two to one together
    // with the tile.
    EXPECT_EQ(panel->applicationCountLabel()->text(), QStringLiteral("1 项"));
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("report")});
}

// Covers an item with a path, a special item and a tool, since the new name has to be stored for
// each of these kinds.
TEST_F(QuickAccessItemsTest, RenamingChangesOnlyTheNameShown)
{
    const QString folder = makeFolder(QStringLiteral("Projects"));
    QFrequentManager *store = QFrequentManager::instance();
    store->addPathItem(QString(), folder, 1);
    store->addSpecialItem(FrequentSpecialComputer, QStringLiteral("此电脑"), 0);
    store->addItem(7, -1, QStringLiteral("工具"), QString(), 0);
    QDialogQuickAccess *panel = showPanel();

    struct Case
    {
        QString caption;
        QString newName;
    };
    for (const Case &c : {Case{QStringLiteral("Projects"), QStringLiteral("工程")},
                          Case{QStringLiteral("此电脑"), QStringLiteral("我的电脑")},
                          Case{QStringLiteral("工具"), QStringLiteral("我的工具")}}) {
        SCOPED_TRACE(c.caption.toStdString());
        // Looked up by the old caption, so the captions and new names of the cases must not
        // overlap.
        QQuickItem *tile = tileNamed(panel, c.caption);
        ASSERT_TRUE(tile) << qPrintable(c.caption);
        // The signal is sent directly, which starts the renaming without going through a menu.
        emit panel->sigMenuActionClicked(QDialogQuickAccess::ActionRename, tile);
        ASSERT_TRUE(tile->isRenaming());
        tile->renameEditor()->setText(c.newName);
        // Return ends the editing and takes over the text; setText() alone would leave the tile in
        // its editing state.
        QTest::keyClick(tile->renameEditor(), Qt::Key_Return);
        EXPECT_EQ(tile->captionText(), c.newName);
    }
    EXPECT_EQ(storedNames(),
              (QStringList{QStringLiteral("工程"), QStringLiteral("我的电脑"), QStringLiteral("我的工具")}));
    // The folder on the disk keeps its name, and none appears under the new one: the rename
    // touches the stored caption only.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(scratch(QStringLiteral("工程"))));
}

// Each section has its own stack, where index 1 shows the tiles and 0 the placeholder. The empty
// page takes over only when neither section has a tile left.
TEST_F(QuickAccessItemsTest, RemovingTheLastTileShowsTheEmptyPage)
{
    QDialogQuickAccess *panel = panelWith({QStringLiteral("only")});
    EXPECT_EQ(panel->folderStack()->currentIndex(), 1);
    EXPECT_EQ(panel->applicationStack()->currentIndex(), 0) << "the placeholder of the empty section";
    FacileMenu *menu = rightClick(panel, panel->tiles().first());
    entry(menu, QStringLiteral("移除"))->click();
    // The removal runs after the menu has closed, so the checks would still see the tile without
    // this.
    settle();
    EXPECT_TRUE(panel->tiles().isEmpty());
    EXPECT_EQ(panel->pageStack()->currentIndex(), QDialogQuickAccess::PageEmpty);
    EXPECT_EQ(panel->folderCountLabel()->text(), QStringLiteral("暂无"));
    EXPECT_EQ(QFrequentManager::instance()->count(), 0);
}

TEST_F(QuickAccessItemsTest, EntriesWithoutATileStayInTheList)
{
    // A notes item where no notes program is installed, and an entry whose
    // order key repeats another's: neither shows, both survive the panel.
    QFrequentManager *store = QFrequentManager::instance();
    store->addSpecialItem(FrequentSpecialStickyNotes, QStringLiteral("系统便签"), 0);
    store->addPathItem(QString(), makeFolder(QStringLiteral("a")), 1);
    store->addPathItem(QString(), makeFolder(QStringLiteral("b")), 1);
    QJsonArray list = storedList();
    QJsonObject repeated = list.at(2).toObject();
    repeated.insert(QStringLiteral("index"), 2);
    list.replace(2, repeated);
    // The edited list is written to the file, and only then is the store reset and loaded.
    // Changing the file alone would not reach the entries the store already holds.
    install.writeFile(QStringLiteral("config/frequent.json"), QJsonDocument(list).toJson());
    store->resetForTests();
    store->load();

    QDialogQuickAccess *panel = showPanel();
    EXPECT_EQ(captions(panel->tiles()), QStringList{QStringLiteral("a")});
    // The panel is hidden before the stored list is read, so the check also covers what closing
    // the panel might write.
    panel->hidePanel();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("a"), QStringLiteral("系统便签"), QStringLiteral("b")}));
    const QJsonArray written = storedList();
    ASSERT_EQ(written.size(), 3);
    // The keys come back as 0, 1, 2 in list order, so the repeated one is gone. That is why "b"
    // has a tile again in the last step.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(written.at(i).toObject().value(QStringLiteral("index")).toInt(), i);

    // Where a notes program is installed, the item has its tile again.
    installNotesProgram();
    // Panel and store are both single instances that keep their state, so both are dropped here.
    // The new panel is built from the file as the first one left it.
    QDialogQuickAccess::resetInstanceForTests();
    store->resetForTests();
    store->load();
    EXPECT_EQ(captions(showPanel()->tiles()),
              (QStringList{QStringLiteral("a"), QStringLiteral("系统便签"), QStringLiteral("b")}));
}
