// The partition menu of a card and the bars' operations: which entries a
// card shows for its kind and the state of all cards, and whom they call.
#include "tests/cards/DesktopCardFixture.h"

#include "cards/CardMainWindow.h"
#include "cards/views/QCardBottomBar.h"
#include "cards/views/QCardTitleBar.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QSignalSpy>

namespace {

// Builds the partition menu of real cards, reads its entries as one joined text, and clicks
// entries to see who is called. Calls leave a card by three routes: the host window creates,
// edits, deletes, merges and splits partitions, the main window opens the settings and the skin
// dialog, and signals carry what concerns every card. The two windows are replaced by recorders
// that append to a list, and the signals are watched by spies. A menu shows the state at the time
// it was built, so after a change the tests build a new one.
class RecordingMainWindow : public CardMainWindow
{
public:
    // Registers itself as the main window that the cards find, so their requests land in this
    // object's list.
    RecordingMainWindow() { setCardMainWindow(this); }
    void requestSkinDialog() override { calls << QStringLiteral("skin"); }
    void showPartitionSettings() override { calls << QStringLiteral("settings"); }
    QStringList calls;
};

// The host's side of the partition set, recorded.
class RecordingHost : public PlainHost
{
public:
    // Writes the card's type and the folder with a blank between them; a missing card counts as 0.
    // An empty folder leaves the blank at the end, as in "create 32 ".
    void createCustomCard(QDialogSkinBase *anchor, const QString &folder) override
    {
        calls << QStringLiteral("create %1 %2").arg(anchor ? anchor->partitionType() : 0).arg(folder);
    }
    void editCustomCard(QDialogSkinBase *card) override
    {
        calls << QStringLiteral("edit %1").arg(card->partitionType());
    }
    void deleteCustomCard(QDialogSkinBase *card) override
    {
        calls << QStringLiteral("delete %1").arg(card->partitionType());
    }
    void mergeFolderFileCards() override { calls << QStringLiteral("merge"); }
    void splitDocsCard() override { calls << QStringLiteral("split"); }
    QStringList calls;
};

class CardPartitionMenuTest : public DesktopCardTest
{
protected:
    void SetUp() override
    {
        DesktopCardTest::SetUp();
        // Takes the place of the plain host made by the base. This has to happen before the first
        // card is created, because cards receive the host as their parent.
        host = std::make_unique<RecordingHost>();
        host->setGeometry(QGuiApplication::primaryScreen()->geometry());
        host->show();
    }
    RecordingHost *recorder() const { return static_cast<RecordingHost *>(host.get()); }

    // The menu's rows in order, separators as "-", disabled rows marked "(off)".
    static QStringList entries(FacileMenu *menu)
    {
        QStringList out;
        // The children come in the order they were added, which gives the order of the rows, and
        // they include the separators that the menu's own item list leaves out.
        for (QObject *child : menu->children()) {
            auto *item = qobject_cast<FacileMenuItem *>(child);
            if (!item)
                continue;
            // All three signs are required for a separator, so a real entry that has lost its text
            // still shows up as an empty row instead of passing for a line.
            if (item->text().isEmpty() && item->height() <= 1 && !menu->items().contains(item))
                out << QStringLiteral("-");
            else
                out << item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        return out;
    }
    QStringList menuOf(QDialogDesktopCard *card)
    {
        // The caller owns the menu, so the texts are copied out before it is deleted.
        FacileMenu *menu = card->buildPartitionMenu();
        const QStringList out = entries(menu);
        delete menu;
        return out;
    }
    QDialogDesktopCard *customCard(const QString &folder) { return makeCustomCard(folder); }

    RecordingMainWindow mainWindow;
};

// The common end of the menus while every card is expanded and unlocked: just collapsing and
// locking have something to do. Once the states are mixed, more entries appear.
const QString kTail = QStringLiteral("-|收起所有分区|-|锁定所有分区|-|分区设置");

TEST_F(CardPartitionMenuTest, EntriesFollowTheCardsKind)
{
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    QDialogDesktopCard *docs = makeCard(CardFilterDocuments, QPoint(300, 20));
    QDialogDesktopCard *uncategorised = makeCard(CardFilterUncollected);
    // makeCard hides a card of this kind, so it is shown by hand before its menu is read.
    uncategorised->show();
    QDialogDesktopCard *custom = customCard(m_desktop);
    publish();
    EXPECT_EQ(menuOf(apps).join('|'), QStringLiteral("新建分区|") + kTail);
    EXPECT_EQ(menuOf(docs).join('|'), QStringLiteral("拆分为文件夹与文件分区|-|新建分区|") + kTail);
    EXPECT_EQ(menuOf(uncategorised).join('|'), QStringLiteral("一键整理|新建分区|") + kTail);
    EXPECT_EQ(menuOf(custom).join('|'), QStringLiteral("打开整理目录|编辑分区|删除分区|新建分区|") + kTail);
}

TEST_F(CardPartitionMenuTest, MergeIsOfferedOnlyWhileTheFoldersAndFilesCardsAreBothShown)
{
    QDialogDesktopCard *folders = makeCard(CardFilterFolders);
    QDialogDesktopCard *files = makeCard(CardFilterFiles, QPoint(300, 20));
    publish();
    folders->show();
    const QString merged = QStringLiteral("合并文件夹与文件分区|-|新建分区|") + kTail;
    EXPECT_EQ(menuOf(files).join('|'), merged);
    EXPECT_EQ(menuOf(folders).join('|'), merged);
    FacileMenu *menu = files->buildPartitionMenu();
    menuEntry(menu, QStringLiteral("合并文件夹与文件分区"))->click();
    delete menu;
    EXPECT_EQ(recorder()->calls, QStringList{"merge"});

    // The card still exists and is merely hidden, so it is visibility that decides about the
    // entry.
    folders->hide();
    EXPECT_EQ(menuOf(files).join('|'), QStringLiteral("新建分区|-|收起所有分区|-|锁定所有分区|-|分区设置"));
}

TEST_F(CardPartitionMenuTest, TheAllCardsPairsFollowTheStateOfEveryCard)
{
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    QDialogDesktopCard *docs = makeCard(CardFilterDocuments, QPoint(300, 20));
    publish();
    // One card is now collapsed and locked and the other is not, so both directions of each pair
    // have something to change. The menu is read from the card that was left alone, which shows
    // that the others count too.
    docs->deskSettings().setExpanded(false);
    docs->deskSettings().setFixed(true);
    EXPECT_EQ(menuOf(apps).join('|'),
              QStringLiteral("新建分区|-|展开所有分区|收起所有分区|-|解锁所有分区|锁定所有分区|-|分区设置"));
    // Now both cards are locked. Locking has nothing left to do and its entry goes, while the
    // expansion is still mixed and keeps both.
    apps->deskSettings().setFixed(true);
    EXPECT_EQ(menuOf(apps).join('|'),
              QStringLiteral("新建分区|-|展开所有分区|收起所有分区|-|解锁所有分区|-|分区设置"));

    QSignalSpy expand(apps, &QDialogDesktopCard::sigExpandAllCards);
    QSignalSpy fix(apps, &QDialogDesktopCard::sigFixAllCards);
    const struct
    {
        const char *text;
        QSignalSpy *spy;
        bool value;
    } cases[] = {{"展开所有分区", &expand, true}, {"收起所有分区", &expand, false}, {"解锁所有分区", &fix, false}};
    // Two of the cases share the expand spy. Taking the signal out brings its count back to zero;
    // otherwise the second case would find 2 instead of 1.
    for (const auto &c : cases) {
        FacileMenu *menu = apps->buildPartitionMenu();
        menuEntry(menu, QString::fromUtf8(c.text))->click();
        delete menu;
        ASSERT_EQ(c.spy->count(), 1) << c.text;
        EXPECT_EQ(c.spy->takeFirst().at(0).toBool(), c.value) << c.text;
    }
}

// "打开整理目录" greys out when the card's folder is marked unavailable, not
// the moment the folder is missing.
TEST_F(CardPartitionMenuTest, OpeningTheOrganiseFolderIsOffOnlyOnceTheFolderIsMarkedUnavailable)
{
    const QString folder = m_desktop + QStringLiteral("/整理");
    ASSERT_TRUE(QDir().mkpath(folder));
    QDialogDesktopCard *custom = customCard(folder);
    EXPECT_EQ(menuOf(custom).first(), QStringLiteral("打开整理目录"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The mark follows the removal with a delay of unknown length and may already be set here, so
    // this expectation applies only while it is not.
    if (!custom->isOrganiseDirUnavailable())
        EXPECT_EQ(menuOf(custom).first(), QStringLiteral("打开整理目录")) << "missing, but not marked yet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return custom->isOrganiseDirUnavailable(); }, 10000));
    EXPECT_EQ(menuOf(custom).first(), QStringLiteral("打开整理目录 (off)"));
}

TEST_F(CardPartitionMenuTest, ACustomCardsEntriesActOnThatCardAndNothingOnceItIsGone)
{
    QDialogDesktopCard *custom = customCard(m_desktop + QStringLiteral("/gone"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return custom->isOrganiseDirUnavailable(); }, 5000));
    EXPECT_EQ(menuOf(custom).first(), QStringLiteral("打开整理目录 (off)")) << "its folder does not exist";

    FacileMenu *menu = custom->buildPartitionMenu();
    menuEntry(menu, QStringLiteral("编辑分区"))->click();
    menuEntry(menu, QStringLiteral("新建分区"))->click();
    menuEntry(menu, QStringLiteral("分区设置"))->click();
    // 32 is the type the recorder read from the custom card. The blank at the end shows that a new
    // partition is requested next to this card but without a folder.
    EXPECT_EQ(recorder()->calls, (QStringList{"edit 32", "create 32 "}));
    EXPECT_EQ(mainWindow.calls, QStringList{"settings"});

    // The card closes while the menu is open: its entries do nothing.
    FacileMenuItem *remove = menuEntry(menu, QStringLiteral("删除分区"));
    // Taken away from its parent, the menu is not deleted along with the card's widgets, so the
    // entry can still be clicked. The test deletes the menu itself at the end.
    menu->setParent(nullptr);
    custom->releaseResources();
    remove->click();
    // The two earlier calls are still the only ones: no "delete 32" has been added.
    EXPECT_EQ(recorder()->calls.size(), 2);
    delete menu;
}

TEST_F(CardPartitionMenuTest, TheTitleBarsButtonsAndTheBottomBarsStyleSwitch)
{
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    publish();
    QCardTitleBar *bar = apps->titleBar();
    const bool fixed = apps->deskSettings().fixed();
    // The signals are emitted directly, without going through the buttons. 2 flips the card's lock
    // and 3 asks the main window for the skin dialog.
    emit bar->sigOperation(2);
    EXPECT_EQ(apps->deskSettings().fixed(), !fixed);
    emit bar->sigOperation(3);
    EXPECT_EQ(mainWindow.calls, QStringList{"skin"});
    emit bar->sigOperation(9);
    EXPECT_EQ(mainWindow.calls.size(), 1) << "other numbers do nothing";

    // The switch goes between two styles: from 0 it leads to 1, which is the list, and from
    // another value back to 0. The start value is read first, so the test does not depend on the
    // default.
    const int style = apps->deskSettings().itemStyle();
    emit apps->bottomBar()->sigOperation(0);
    EXPECT_EQ(apps->deskSettings().itemStyle(), style == 0 ? 1 : 0);
    EXPECT_EQ(apps->listView()->isListStyle(), style == 0);
}

} // namespace
