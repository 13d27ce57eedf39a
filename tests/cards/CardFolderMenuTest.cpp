// The folder quick-open menu: what it lists, lazy sub-menus down to the set
// depth, the "显示更多" end of a full menu, and opening entries (a recording
// process backend sees the starts).
#include "tests/cards/DesktopCardFixture.h"

#include "tests/support/RecordingProcesses.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QStyleHints>

namespace {

// Checks the quick-open menu by filling a FacileMenu from a small folder tree and reading its
// entries back as text. fillFolderMenu fills one level; deeper levels are filled when a sub-menu
// announces that it is about to show, which the tests trigger by emitting that signal themselves.
// The last test goes through real mouse clicks instead. Started programs go to the recorder, so
// clicking an entry can be checked by program and arguments.
class CardFolderMenuTest : public DesktopCardTest
{
protected:
    // A folder on the desktop with a sub-folder holding a file, an empty
    // sub-folder, a picture, a document and a hidden file.
    QString makeTree()
    {
        make(QStringLiteral("Projects/"));
        make(QStringLiteral("Projects/alpha/"));
        make(QStringLiteral("Projects/alpha/deeper/"));
        // Without a file inside, "deeper" would be an empty folder and so a plain entry instead of
        // a sub-menu of alpha.
        make(QStringLiteral("Projects/alpha/deeper/x.txt"));
        make(QStringLiteral("Projects/empty/"));
        make(QStringLiteral("Projects/note #1.txt"));
        make(QStringLiteral("Projects/.hidden"));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // A real image is saved because the test expects a thumbnail for this entry.
        picture.save(m_desktop + QStringLiteral("/Projects/pic.png"));
        return m_desktop + QStringLiteral("/Projects");
    }
    static QStringList texts(const FacileMenu *menu)
    {
        QStringList out;
        // Marks entries that carry a sub-menu with ">", so one list comparison covers names, order
        // and kind: "alpha>" has a sub-menu, "empty" has none.
        for (FacileMenuItem *item : menu->items())
            out << item->text() + (item->subMenu() ? QStringLiteral(">") : QString());
        return out;
    }

    testsupport::ProcessRecorder processes;
};

TEST_F(CardFolderMenuTest, TheMenuListsFoldersFirstAndFillsSubMenusWhenTheyOpen)
{
    const QString projects = makeTree();
    QDialogDesktopCard *folders = makeCard(CardFilterFolders);
    publish();
    FacileMenu menu(folders);
    ASSERT_TRUE(folders->fillFolderMenu(projects, &menu, 0));
    EXPECT_EQ(texts(&menu), (QStringList{"alpha>", "empty", "note #1.txt", "pic.png"}))
        << "an empty folder is a plain entry, hidden files stay out";
    EXPECT_FALSE(menu.items().at(3)->icon().isNull()) << "the picture's own thumbnail";

    FacileMenu *alpha = menu.items().at(0)->subMenu();
    // The sub-menu carries its folder and depth as properties, which is what a later fill needs.
    // The top menu was filled at level 0, so this one is at level 1.
    EXPECT_EQ(alpha->property("path").toString(), projects + QStringLiteral("/alpha"));
    EXPECT_EQ(alpha->property("level").toInt(), 1);
    EXPECT_TRUE(alpha->items().isEmpty()) << "filled only when it opens";
    // Stands in for opening the sub-menu on screen; the entries are filled in response to this
    // signal.
    emit alpha->signalShowPrepare(&menu, menu.items().at(0));
    EXPECT_EQ(texts(alpha), QStringList{"deeper>"});

    // Clicking an entry opens it through the shell, by its path.
    menuEntry(&menu, QStringLiteral("note #1.txt"))->click();
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts[0].program, QStringLiteral("xdg-open"));
    // The path is passed as one plain argument, so the space and "#" in the name stay as they are.
    EXPECT_EQ(processes.starts[0].arguments, QStringList{projects + QStringLiteral("/note #1.txt")});

    // A null menu asks the card to make its own. For an empty folder the result is false and
    // lastFolderMenu stays null.
    EXPECT_FALSE(folders->fillFolderMenu(projects + QStringLiteral("/empty"), nullptr, 0))
        << "no menu for nothing";
    EXPECT_EQ(folders->lastFolderMenu(), nullptr);
}

TEST_F(CardFolderMenuTest, SubMenusStopAtTheSetDepth)
{
    const QString projects = makeTree();
    // With a depth of 1 only level 0 may be filled: alpha is still listed as a sub-menu, but
    // filling at level 1 is refused, as the last check shows directly.
    QSettingManager::instance()->setFastOpenDeep(1);
    QDialogDesktopCard *folders = makeCard(CardFilterFolders);
    FacileMenu menu(folders);
    ASSERT_TRUE(folders->fillFolderMenu(projects, &menu, 0));
    FacileMenu *alpha = menu.items().at(0)->subMenu();
    ASSERT_NE(alpha, nullptr) << "the entry of a folder with entries is a sub-menu";
    emit alpha->signalShowPrepare(&menu, menu.items().at(0));
    EXPECT_TRUE(alpha->items().isEmpty()) << "but it never opens";
    EXPECT_FALSE(folders->fillFolderMenu(projects, &menu, 1));
}

TEST_F(CardFolderMenuTest, AFullMenuEndsWithShowMoreWhichOpensTheFolder)
{
    make(QStringLiteral("Many/"));
    // Numbers are padded to two digits, giving file00.txt to file39.txt, so order by name equals
    // order by number.
    for (int i = 0; i < 40; ++i)
        make(QStringLiteral("Many/file%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    QDialogDesktopCard *folders = makeCard(CardFilterFolders);
    auto *menu = new FacileMenu(folders);
    // Set before filling, because the screen height limits how many entries are added.
    menu->setScreenHeight(400);
    ASSERT_TRUE(folders->fillFolderMenu(m_desktop + QStringLiteral("/Many"), menu, 0));
    const QStringList shownTexts = texts(menu);
    ASSERT_GT(shownTexts.size(), 2);
    // All 40 files plus the closing entry would make 41, so a smaller count proves that the list
    // was cut.
    EXPECT_LT(shownTexts.size(), 41);
    EXPECT_EQ(shownTexts.last(), QStringLiteral("显示更多"));
    EXPECT_EQ(shownTexts.first(), QStringLiteral("file00.txt"));
    menuEntry(menu, QStringLiteral("显示更多"))->click();
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts[0].arguments, QStringList{m_desktop + QStringLiteral("/Many")});
    delete menu;
}

TEST_F(CardFolderMenuTest, ASingleClickOnAFolderRowOpensItsMenuUnlessSwitchedOff)
{
    const QString projects = makeTree();
    make(QStringLiteral("Other/"));
    QDialogDesktopCard *folders = makeCard(CardFilterFolders);
    publish();
    ASSERT_EQ(shown(folders), (QStringList{"Other", "Projects"}));
    DesktopFileView *view = folders->listView();
    auto clickRow = [&](int i) {
        const QRect rect = view->visualRect(view->fileModel()->index(i, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        // A single click acts only once the double-click interval has passed without a second one.
        // The wait also keeps the next clickRow from being taken as the second half of a double
        // click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    };

    // The switched-off case runs first, while no menu has been opened yet, so the null check
    // cannot be confused by an earlier one.
    QSettingManager::instance()->setFastOpenDir(false);
    clickRow(1);
    EXPECT_EQ(folders->lastFolderMenu(), nullptr) << "only selected";
    EXPECT_TRUE(view->selectionModel()->isSelected(view->fileModel()->index(1, 0)));

    QSettingManager::instance()->setFastOpenDir(true);
    clickRow(1);
    // A loaded machine may run the click's timer late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return folders->lastFolderMenu() != nullptr; }, 5000));
    FacileMenu *menu = folders->lastFolderMenu();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(texts(menu).first(), QStringLiteral("alpha>"));
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return folders->lastFolderMenu() == nullptr; }, 2000)) << "deletes itself";

    // Row 0 is "Other", which has no entries, so no menu appears even with the setting on.
    clickRow(0);
    EXPECT_EQ(folders->lastFolderMenu(), nullptr) << "an empty folder has no menu";
}

} // namespace
