// How the built-in cards' rows follow the desktop listing: which card takes
// which item, the first load, new items with and without auto-collect,
// claims, renames and removals, and what cards hand each other.
#include "tests/cards/DesktopCardFixture.h"

#include "cards/views/QCardTitleBar.h"
#include "platform/fileicons.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

// Changes files in a scratch desktop folder, publishes the folder's listing and checks which rows
// each card holds and in which order. publish() reads the disk and passes the result to the cards
// through the desktop manager, so a change on disk has no effect on the rows until then. The
// uncategorised card is wired to the others: it receives their new files, loses those they claim
// and hands files back for collecting. Whether a file was there at a card's start or came later
// decides its way, so the order of creating files, creating cards and publishing matters. Special
// items are built by hand.
QFileData special(platform::SpecialItem which)
{
    QFileData item;
    item.isSpecial = true;
    item.isDir = true;
    // The path is a name for the place and not a file on disk, so itemFor, which reads the disk,
    // could not supply it.
    item.path = platform::specialItemParsingName(which);
    item.baseName = platform::specialItemDisplayName(which);
    return item;
}

TEST_F(DesktopCardTest, EachKindTakesItsItems)
{
    const QFileData program = itemFor(make(QStringLiteral("tool.sh"), "#!/bin/sh\n", true));
    // Has the same content as tool.sh, so the execute bit alone makes the difference between a
    // program and a document.
    const QFileData script = itemFor(make(QStringLiteral("plain.sh"), "#!/bin/sh\n", false));
    // The execute bit is not enough for a document type. Files copied from a file system without
    // Unix permissions often carry it.
    const QFileData executableDocument = itemFor(make(QStringLiteral("copied.pdf"), "x", true));
    const QFileData document = itemFor(make(QStringLiteral("report.docx")));
    const QFileData folder = itemFor(make(QStringLiteral("Projects/")));
    make(QStringLiteral("bin/"));
    // The program lies in a subfolder and is no desktop item itself; the link and the launcher on
    // the desktop both lead to it.
    const QString target = make(QStringLiteral("bin/run"), "#!/bin/sh\n", true);
    QFile::link(target, m_desktop + QStringLiteral("/run-link"));
    const QFileData programLink = itemFor(m_desktop + QStringLiteral("/run-link"));
    QFile::link(folder.path, m_desktop + QStringLiteral("/folder-link"));
    const QFileData folderLink = itemFor(m_desktop + QStringLiteral("/folder-link"));
    const QFileData launcher =
        itemFor(make(QStringLiteral("Terminal.desktop"),
                     "[Desktop Entry]\nType=Application\nName=T\nExec=" + target.toUtf8() + "\n"));
    const QFileData home = special(platform::SpecialItem::Home);
    const QFileData computer = special(platform::SpecialItem::Computer);
    const QFileData trash = special(platform::SpecialItem::Trash);
    // Checked before the table, so that a flag read wrongly from disk fails here and not later as
    // a wrong card.
    ASSERT_TRUE(program.isProgram && programLink.isProgram && launcher.isProgram);
    ASSERT_FALSE(script.isProgram || executableDocument.isProgram || folderLink.isProgram);

    struct Case
    {
        const char *name;
        QFileData item;
        // More than one can be true: the documents card takes what the folders and files cards
        // take between them, so report.docx belongs to both files and documents. The uncategorised
        // card claims nothing by kind; its items are handed to it.
        bool apps, folders, files, documents, uncategorised;
    };
    const Case cases[] = {
        {"executable file", program, true, false, false, false, false},
        {"script without the execute bit", script, false, false, true, true, false},
        {"document with the execute bit", executableDocument, false, false, true, true, false},
        {"document", document, false, false, true, true, false},
        {"folder", folder, false, true, false, true, false},
        {"link to a program", programLink, true, false, false, false, false},
        {"link to a folder", folderLink, false, true, false, true, false},
        {"program launcher", launcher, true, false, false, false, false},
        {"home folder (a special item)", home, true, false, false, false, false},
        {"computer (a special row instead)", computer, false, false, false, false, false},
        {"recycle bin (a special row instead)", trash, false, false, false, false, false},
    };
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    QDialogDesktopCard *folders = makeCard(CardFilterFolders);
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    QDialogDesktopCard *documents = makeCard(CardFilterDocuments);
    QDialogDesktopCard *uncategorised = makeCard(CardFilterUncollected);
    // Nothing is published: belongsToCard judges an item by itself, whatever rows the card has.
    for (const Case &c : cases) {
        EXPECT_EQ(apps->belongsToCard(c.item), c.apps) << c.name;
        EXPECT_EQ(folders->belongsToCard(c.item), c.folders) << c.name;
        EXPECT_EQ(files->belongsToCard(c.item), c.files) << c.name;
        EXPECT_EQ(documents->belongsToCard(c.item), c.documents) << c.name;
        EXPECT_EQ(uncategorised->belongsToCard(c.item), c.uncategorised) << c.name;
    }
}

TEST_F(DesktopCardTest, TheFirstListingGoesToTheCardsSortedWithTheSpecialRowsFirst)
{
    // Switched off to show that the first listing ignores it: these files still go straight to
    // their cards.
    QSettingManager::instance()->setAutoCollect(false);
    make(QStringLiteral("b.txt"));
    make(QStringLiteral("a.docx"));
    make(QStringLiteral("Zeta/"));
    make(QStringLiteral("tool"), "#!/bin/sh\n", true);
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    QDialogDesktopCard *documents = makeCard(CardFilterDocuments);
    QDialogDesktopCard *uncategorised = makeCard(CardFilterUncollected);
    EXPECT_EQ(documents->body()->currentIndex(), QDialogDesktopCard::PageLoading) << "until the first listing";

    QList<QFileData> listing = listFolderItems(m_desktop);
    // The computer is listed and yet gives no second row, since the applications card brings its
    // own. The recycle bin and the control panel appear without being listed, and the home folder
    // becomes the "[shell]" row.
    listing << special(platform::SpecialItem::Computer) << special(platform::SpecialItem::Home);
    publish(listing);

    EXPECT_EQ(names(apps), (QStringList{"[computer]", "[recycle]", "[control]", "tool", "[shell]"}));
    // Zeta comes first in spite of its name because it is a folder. Then docx sorts before txt,
    // which puts a before b.
    EXPECT_EQ(names(documents), (QStringList{"Zeta", "a", "b"})) << "folders first, then by type";
    EXPECT_EQ(documents->body()->currentIndex(), QDialogDesktopCard::PageList);
    EXPECT_TRUE(uncategorised->rows().isEmpty())
        << "present at start: always to their cards, also without auto-collect";
    EXPECT_TRUE(uncategorised->isHidden());
    EXPECT_EQ(shown(documents), (QStringList{"Zeta", "a", "b"}));
    EXPECT_FALSE(documents->isInitialLoad());

    // A card of an empty kind shows its empty page.
    QDir(m_desktop + QStringLiteral("/Zeta")).removeRecursively();
    QFile::remove(m_desktop + QStringLiteral("/a.docx"));
    QFile::remove(m_desktop + QStringLiteral("/b.txt"));
    publish();
    EXPECT_TRUE(documents->rows().isEmpty());
    EXPECT_EQ(documents->body()->currentIndex(), QDialogDesktopCard::PageEmpty);
    EXPECT_TRUE(documents->isVisible()) << "empty cards show unless Desktop/HideEmptyTypePartitions";
    // Takes effect at once on a card that is already empty, without another listing.
    QSettingManager::instance()->setHideEmptyTypePartitions(true);
    EXPECT_FALSE(documents->isVisible());
}

TEST_F(DesktopCardTest, WithoutAutoCollectANewFileGoesToTheUncategorisedCardWithItsTipOnce)
{
    QSettingManager *settings = QSettingManager::instance();
    settings->setAutoCollect(false);
    make(QStringLiteral("old.txt"));
    // Published before the cards exist, so old.txt is there from their start and is not announced.
    // new.txt first appears in the listing after that.
    publish();
    QDialogDesktopCard *documents = makeCard(CardFilterDocuments);
    QDialogDesktopCard *uncategorised = makeCard(CardFilterUncollected);
    QSignalSpy announced(documents, &QDialogDesktopCard::sigNewFile);

    make(QStringLiteral("new.txt"));
    publish();
    EXPECT_EQ(fileNamesOf(documents), QStringList{"old"});
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(fileNamesOf(uncategorised), QStringList{"new"});
    EXPECT_TRUE(uncategorised->isVisible()) << "it pops up";
    EXPECT_EQ(uncategorised->titleBar()->titleLabel()->text(), QStringLiteral("桌面 · 未分类 · 1"));
    EXPECT_TRUE(settings->uncollectTipShown());

    // The same file announced again adds nothing; removing it empties and
    // hides the card.
    uncategorised->slotNewFile(itemFor(m_desktop + QStringLiteral("/new.txt")));
    EXPECT_EQ(uncategorised->rows().size(), 1);
    QFile::remove(m_desktop + QStringLiteral("/new.txt"));
    publish();
    EXPECT_TRUE(uncategorised->rows().isEmpty());
    EXPECT_TRUE(uncategorised->isHidden());

    // Auto-collect switched on hands the uncategorised items to their cards.
    make(QStringLiteral("later.txt"));
    publish();
    ASSERT_EQ(fileNamesOf(uncategorised), QStringList{"later"});
    // The change of the setting is enough, with no listing in between. The file returns through
    // the collect signal and is sorted in, "later" before "old", not appended.
    settings->setAutoCollect(true);
    EXPECT_TRUE(uncategorised->rows().isEmpty());
    EXPECT_EQ(fileNamesOf(documents), (QStringList{"later", "old"}));
}

TEST_F(DesktopCardTest, WithAutoCollectANewFileGoesToItsCardInOrder)
{
    QSettingManager::instance()->setAutoCollect(true);
    make(QStringLiteral("a.txt"));
    make(QStringLiteral("c.txt"));
    QDialogDesktopCard *documents = makeCard(CardFilterDocuments);
    QDialogDesktopCard *uncategorised = makeCard(CardFilterUncollected);
    publish();
    // Both additions belong in front of existing rows, b between a and c and the folder before
    // them, so appending them would show up as a wrong order.
    make(QStringLiteral("b.txt"));
    make(QStringLiteral("Folder/"));
    publish();
    EXPECT_EQ(fileNamesOf(documents), (QStringList{"Folder", "a", "b", "c"}));
    EXPECT_TRUE(uncategorised->rows().isEmpty());
    EXPECT_EQ(shown(documents), (QStringList{"Folder", "a", "b", "c"}));
}

TEST_F(DesktopCardTest, ADroppedFileStaysInItsCardUntilListedAndLeavesTheUncategorisedCard)
{
    QSettingManager::instance()->setAutoCollect(false);
    QDialogDesktopCard *documents = makeCard(CardFilterDocuments);
    QDialogDesktopCard *uncategorised = makeCard(CardFilterUncollected);
    // The empty listing ends the first load, so the file made next counts as new.
    publish();
    const QString dropped = make(QStringLiteral("dropped.txt"));
    uncategorised->slotNewFile(itemFor(dropped));
    ASSERT_EQ(uncategorised->rows().size(), 1);

    QSignalSpy claimed(documents, &QDialogDesktopCard::sigFilesClaimed);
    // No listing has had this path yet. The card adds the row at once, remembers the path as
    // claimed and signals the claim, which the uncategorised card answers by removing its own row.
    documents->addDroppedItems({dropped});
    EXPECT_EQ(claimed.count(), 1);
    EXPECT_EQ(fileNamesOf(documents), QStringList{"dropped"});
    EXPECT_TRUE(uncategorised->rows().isEmpty()) << "the claim takes it out of the uncategorised card";
    EXPECT_TRUE(documents->claimedPaths().contains(dropped));

    // Listings that do not have it yet keep the row.
    publish({});
    publish({});
    EXPECT_EQ(fileNamesOf(documents), QStringList{"dropped"});
    // Once listed it is an ordinary row: no claim, and no announcement.
    QSignalSpy announced(documents, &QDialogDesktopCard::sigNewFile);
    // The listing now confirms the file and ends the claim. From here on the row depends on the
    // listings like the others, which is why the next empty one removes it.
    publish();
    EXPECT_EQ(fileNamesOf(documents), QStringList{"dropped"});
    EXPECT_FALSE(documents->claimedPaths().contains(dropped));
    EXPECT_EQ(announced.count(), 0);
    publish({});
    EXPECT_TRUE(documents->rows().isEmpty()) << "listed once, then gone: removed";

    // A drop of something the card does not take claims nothing.
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    QSignalSpy appsClaimed(apps, &QDialogDesktopCard::sigFilesClaimed);
    // The file is still on disk, since just the listing was empty, so the refusal is due to the
    // card's kind and not to a missing file.
    apps->addDroppedItems({dropped});
    EXPECT_EQ(appsClaimed.count(), 0);
}

TEST_F(DesktopCardTest, ARenamedFileKeepsItsRowAndAMovedOneLeaves)
{
    make(QStringLiteral("one"), "#!/bin/sh\n", true);
    // One byte longer than the first file, so the two can be told apart by something other than
    // their names.
    make(QStringLiteral("two"), "#!/bin/sh\n1", true);
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    publish();
    ASSERT_EQ(fileNamesOf(apps), (QStringList{"one", "two"}));
    DesktopFileRow *row = apps->rowForPath(m_desktop + QStringLiteral("/one"));

    // A rename leaves the size and the modification time as they were. By name, zz-renamed would
    // sort behind "two", so its first place shows that the row was kept and not added anew.
    ASSERT_TRUE(QFile::rename(m_desktop + QStringLiteral("/one"), m_desktop + QStringLiteral("/zz-renamed")));
    publish();
    EXPECT_EQ(fileNamesOf(apps), (QStringList{"zz-renamed", "two"})) << "same place in the applications card";
    EXPECT_EQ(apps->rowForPath(m_desktop + QStringLiteral("/zz-renamed")), row) << "the same row";
    const QMap<int, QString> order = readItemOrderFile(apps->deskSettings().jsonPath());
    // The three special rows take the indexes 0 to 2, so the first file has index 3.
    EXPECT_EQ(order.value(3), m_desktop + QStringLiteral("/zz-renamed")) << "the new path under the same index";

    // Into another folder: not a rename.
    QDir().mkpath(m_dir.scratchPath() + QStringLiteral("/elsewhere"));
    ASSERT_TRUE(
        QFile::rename(m_desktop + QStringLiteral("/two"), m_dir.scratchPath() + QStringLiteral("/elsewhere/two")));
    publish();
    EXPECT_EQ(fileNamesOf(apps), QStringList{"zz-renamed"});
}

TEST_F(DesktopCardTest, OfTwoLookAlikeRowsTheFirstTakesTheRenamedFile)
{
    const QString a = make(QStringLiteral("a.txt"), "same");
    const QString b = make(QStringLiteral("b.txt"), "same");
    // Equal content gives equal sizes, but files written one after the other can differ in time.
    // Setting one common time leaves the path as the difference between them.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
    for (const QString &p : {a, b}) {
        SCOPED_TRACE(p.toStdString());
        QFile f(p);
        // The file must be open for its time to be set, and ReadWrite keeps the content where
        // WriteOnly would empty it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    QDialogDesktopCard *documents = makeCard(CardFilterDocuments);
    publish();
    DesktopFileRow *first = documents->rowForPath(a);
    // Both changes fall between two listings, so two paths vanish and a single one appears. Two
    // rows match it equally well; the first in the card's order takes it and the other is removed.
    ASSERT_TRUE(QFile::rename(a, m_desktop + QStringLiteral("/c.txt")));
    ASSERT_TRUE(QFile::remove(b));
    publish();
    EXPECT_EQ(fileNamesOf(documents), QStringList{"c"});
    EXPECT_EQ(documents->rowForPath(m_desktop + QStringLiteral("/c.txt")), first);
}

TEST_F(DesktopCardTest, TheUncategorisedCardNeverShowsSpecialItemsAndDropsRemovedFiles)
{
    QSettingManager::instance()->setAutoCollect(false);
    QDialogDesktopCard *uncategorised = makeCard(CardFilterUncollected);
    publish();
    // The applications card would take this item, but here it is refused even when handed over
    // directly.
    uncategorised->slotNewFile(special(platform::SpecialItem::Home));
    EXPECT_TRUE(uncategorised->rows().isEmpty());
    const QString file = make(QStringLiteral("x.txt"));
    publish();
    // Handed over by hand because no other card exists in this test that could announce the file.
    uncategorised->slotNewFile(itemFor(file));
    ASSERT_EQ(uncategorised->rows().size(), 1);
    // Renamed on the desktop: the row follows.
    ASSERT_TRUE(QFile::rename(file, m_desktop + QStringLiteral("/y.txt")));
    publish();
    EXPECT_EQ(fileNamesOf(uncategorised), QStringList{"y"});
    QFile::remove(m_desktop + QStringLiteral("/y.txt"));
    publish();
    EXPECT_TRUE(uncategorised->rows().isEmpty());
}

TEST_F(DesktopCardTest, TheUncategorisedCardLearnsOnlyFromTheUsersMove)
{
    QSettingManager *settings = QSettingManager::instance();
    settings->setAutoCollect(false);
    QDialogDesktopCard *uncategorised = makeCard(CardFilterUncollected);
    publish();
    uncategorised->slotNewFile(itemFor(make(QStringLiteral("x.txt"))));
    ASSERT_TRUE(uncategorised->isVisible());
    // The card's own moves, however late the helper reports them, are not the user's.
    uncategorised->move(300, 200);
    // Nothing reports that a move was ignored, so a late report gets time to arrive before the
    // setting is checked.
    QTest::qWait(300);
    EXPECT_FALSE(settings->uncollectPosCustomized());
    // A title drag that ends with a move is.
    emit uncategorised->helper()->sigTitleDragEnded();
    uncategorised->move(320, 220);
    // The move is reported with a delay, so the setting is waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings->uncollectPosCustomized(); }, 10000));
}

TEST_F(DesktopCardTest, AfterTheTeardownLateSignalsDoNothing)
{
    QDialogDesktopCard *documents = makeCard(CardFilterDocuments);
    publish();
    // Releases what the card uses while the object itself stays until TearDown deletes it, so
    // signals can still reach it.
    documents->releaseResources();
    make(QStringLiteral("late.txt"));
    publish();
    // The second way in: the listing above came through the desktop manager, this call goes
    // straight to the slot. Neither may create a row.
    documents->slotCollectFile(itemFor(m_desktop + QStringLiteral("/late.txt")));
    // Work that was put off gets a chance to run, so a row added late would be noticed as well.
    QTest::qWait(150);
    EXPECT_TRUE(documents->rows().isEmpty());
}

} // namespace
