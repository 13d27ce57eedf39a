// A custom partition's card over its folder, through the real custom root
// monitor: its rows follow the folder, the unavailable page shows while the
// folder is gone and the rows come back with it; the empty and unavailable
// pages' texts and colours.
#include "tests/desktop/CustomPartitionFixture.h"

#include "cards/QDialogDesktopCard.h"
#include "cards/skins/QSkinManager.h"
#include "cards/views/DesktopFileRow.h"
#include "core/QFileData.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/QDesktopManager.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

using testsupport::CustomPartitionTest;

namespace {

// Runs custom cards over real folders: a test changes files on disk or edits a partition's rules,
// then polls with qWaitFor until the card shows the result. customCard() writes a partition
// through the attached host and hands back its card, and rowNames() reduces the rows to file names
// for comparison. State that should change within the call itself, such as the watched root or a
// registration count, is read at once without waiting. Listings come in through the event loop, so
// rows and pages that depend on them are waited for.
class CustomCardStateTest : public CustomPartitionTest
{
protected:
    // Title, size and position are the same for each card, so cards made here differ just in
    // folder and keywords. The folder is normalised because the tests compare it with customRoot()
    // and ask the monitor for counts under that same form. With no keywords the folder's files are
    // all listed.
    QDialogDesktopCard *customCard(QDialogDesktopManager &host, const QString &folder,
                                   const QStringList &keywords = {})
    {
        QCustomsData rules;
        rules.organizeDir = normalizeDirPath(folder);
        rules.keywords = keywords;
        return host.createCustomCardFiles(rules, QStringLiteral("工作"), QSize(256, 300), QPoint(300, 40));
    }

    static QStringList rowNames(const QDialogDesktopCard *card)
    {
        QStringList names;
        // Keeps the row order, so comparing the result with a list checks the sorting as well as
        // the content.
        for (const DesktopFileRow *row : card->rows())
            names << QFileInfo(row->fileData().path).fileName();
        return names;
    }
};

TEST_F(CustomCardStateTest, TheRowsFollowTheFolderAndTheBannerShowsWhileItIsGone)
{
    makeFile(QStringLiteral("a.txt"));
    makeFile(QStringLiteral("b.txt"));
    QDialogDesktopManager &host = attachedHost();
    QDialogDesktopCard *card = customCard(host, m_folder);
    ASSERT_NE(card, nullptr);
    // Read straight after creation, before qWaitFor runs the event loop and lets the first listing
    // in.
    EXPECT_EQ(card->body()->currentIndex(), int(QDialogDesktopCard::PageLoading)) << "until the first listing";
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->rows().size() == 2; }, 5000));
    EXPECT_EQ(card->body()->currentIndex(), int(QDialogDesktopCard::PageList));
    EXPECT_EQ(rowNames(card), (QStringList{"a.txt", "b.txt"}));
    // Kept as a pointer, so the later comparison shows that the same row widget lived on, not
    // merely a row with equal text. It can stay first because c.txt sorts behind a.txt.
    DesktopFileRow *kept = card->rows().first();

    makeFile(QStringLiteral("c.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->rows().size() == 3; }, 5000));
    EXPECT_EQ(card->rows().first(), kept) << "rows of the same path are kept";

    // The folder itself goes, not just its files. The timeouts here are upper limits: qWaitFor
    // returns as soon as its condition holds.
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isOrganiseDirUnavailable(); }, 8000));
    EXPECT_EQ(card->body()->currentIndex(), int(QDialogDesktopCard::PageUnavailable));
    EXPECT_TRUE(card->rows().isEmpty());
    // The expected text passes the path through the same two steps, normalised and then with
    // native separators, so it matches on a platform with either separator.
    EXPECT_EQ(
        card->rootInvalidPathLabel()->text(),
        QStringLiteral("%1 — 路径不存在或无权访问").arg(QDir::toNativeSeparators(normalizeDirPath(m_folder))));
    EXPECT_EQ(card->rootInvalidPathLabel()->toolTip(), card->rootInvalidPathLabel()->text());
    QWidget *banner = card->findChild<QWidget *>(QStringLiteral("customRootInvalidBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->styleSheet().contains(QStringLiteral("rgba(255,59,48,0.14)")));
    EXPECT_TRUE(card->rootInvalidPathLabel()->styleSheet().contains(QStringLiteral("#e6912b1f")));

    // d.txt is a name the card has not shown before, so the single row cannot be left over from
    // the three listed earlier.
    ASSERT_TRUE(QDir().mkpath(m_folder));
    makeFile(QStringLiteral("d.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->rows().size() == 1; }, 8000)) << "the folder came back";
    EXPECT_FALSE(card->isOrganiseDirUnavailable());
    EXPECT_EQ(card->body()->currentIndex(), int(QDialogDesktopCard::PageList));
    EXPECT_EQ(rowNames(card), QStringList{"d.txt"});
}

TEST_F(CustomCardStateTest, ListingsOfOtherFoldersAreIgnoredAndTwoCardsShareAFolder)
{
    makeFile(QStringLiteral("report.txt"));
    makeFile(QStringLiteral("photo.jpg"));
    QDialogDesktopManager &host = attachedHost();
    QDialogDesktopCard *all = customCard(host, m_folder);
    QDialogDesktopCard *reports = customCard(host, m_folder, {QStringLiteral("report")});
    ASSERT_TRUE(all && reports);
    ASSERT_TRUE(QTest::qWaitFor([&] { return all->rows().size() == 2 && reports->rows().size() == 1; }, 5000))
        << "each card applies its own rules";
    // The monitor counts registrations per normalised folder: two cards on one folder give 2,
    // whatever their keywords.
    CustomRootMonitorService *monitor = QDesktopManager::instance()->customRootMonitor();
    const QString root = normalizeDirPath(m_folder);
    EXPECT_EQ(monitor->refCount(root), 2);

    // Both slots are called directly with the parent of the card's folder. A card that did not
    // compare the path with its own root would lose its two rows to the empty listing, or turn
    // unavailable.
    all->slotCustomListingChanged(normalizeDirPath(m_dir.scratchPath()), {});
    all->slotCustomRootInvalid(normalizeDirPath(m_dir.scratchPath()));
    EXPECT_EQ(all->rows().size(), 2) << "another folder's news changes nothing";
    EXPECT_FALSE(all->isOrganiseDirUnavailable());

    // The count is read with no event loop in between, so the registration has to be given back
    // during removal and not when the window is deleted later.
    host.removeCardWindow(reports);
    EXPECT_EQ(monitor->refCount(root), 1) << "the other card keeps the folder registered";
}

TEST_F(CustomCardStateTest, TheEmptyAndUnsetPagesSayWhy)
{
    makeFile(QStringLiteral("a.txt"));
    QDialogDesktopManager &host = attachedHost();
    // The folder does hold a.txt, so the empty page comes from a keyword that matches nothing and
    // not from an empty folder.
    QDialogDesktopCard *none = customCard(host, m_folder, {QStringLiteral("zzz")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return none->body()->currentIndex() == QDialogDesktopCard::PageEmpty; }, 5000));
    EXPECT_EQ(none->emptyLabel()->text(), QStringLiteral("当前规则下没有可显示的文件或文件夹"));

    // Default rules carry no folder. The file is opened by path and needs no entry in the card
    // list, and its page is already right without waiting for a listing.
    const QString unset = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_custom_2.ini");
    writeCustomPartition(unset, QStringLiteral("未设置"), QCustomsData());
    QDialogDesktopCard *card = host.addCardWindow(unset);
    EXPECT_EQ(card->body()->currentIndex(), int(QDialogDesktopCard::PageUnavailable));
    EXPECT_EQ(card->rootInvalidPathLabel()->text(), QStringLiteral("未设置整理目录"));
    EXPECT_TRUE(card->customRoot().isEmpty()) << "nothing registered";

    // A new skin recolours the texts at once.
    const int other = QSettingManager::instance()->cardSkinId() == 1 ? 2 : 1;
    // The id chosen differs from the current one, so this is a real change: 1 becomes 2, and
    // anything else becomes 1.
    QSettingManager::instance()->setCardSkinId(other);
    QString colour;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Worked out again at each poll from the skin the card has at that moment. The last
            // value is kept for the hint label below.
            colour = QSkinManager::cardPaletteForSkin(card->skinId())
                         .color(CardPalette::TextSecondary)
                         .name(QColor::HexArgb);
            return none->emptyLabel()->styleSheet().contains(colour);
        },
        10000))
        << none->emptyLabel()->styleSheet().toStdString();
    QLabel *hint = nullptr;
    // The hint is looked up by the start of its text. The null check after the loop stops the test
    // if no label matches.
    for (QLabel *l : card->findChildren<QLabel *>()) {
        if (l->text().startsWith(QStringLiteral("请检查文件夹")))
            hint = l;
    }
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->styleSheet().contains(colour));
}

TEST_F(CustomCardStateTest, ListedCustomPartitionsGetTheirCardsAtStartWhenValid)
{
    makeFile(QStringLiteral("a.txt"));
    const QString dir = QSettingManager::desktopCacheDir();
    QCustomsData rules;
    rules.organizeDir = normalizeDirPath(m_folder);
    writeCustomPartition(dir + QStringLiteral("desktop_custom_10.ini"), QStringLiteral("好的"), rules);
    writeCustomPartition(dir + QStringLiteral("desktop_custom_11.ini"), QStringLiteral("没有目录"),
                         QCustomsData());
    // The files and the list must be in place before attachedHost(), which makes the cards at
    // start. Number 10 is complete, 11 has no folder, and 12 is listed but was never written.
    QSettingManager::instance()->setCardList({dir + QStringLiteral("desktop_custom_10.ini"),
                                              dir + QStringLiteral("desktop_custom_11.ini"),
                                              dir + QStringLiteral("desktop_custom_12.ini")});
    QDialogDesktopManager &host = attachedHost();
    QList<QDialogDesktopCard *> custom;
    // The host holds built-in cards too. The cast comes first because cardType() is asked of a
    // QDialogDesktopCard, and other kinds of card give null.
    for (QDialogSkinBase *base : host.cards()) {
        auto *card = qobject_cast<QDialogDesktopCard *>(base);
        if (card && card->cardType() == CardFilterCustom)
            custom.append(card);
    }
    ASSERT_EQ(custom.size(), 1) << "a partition without a folder or without a file gets no card";
    EXPECT_TRUE(QTest::qWaitFor([&] { return custom.first()->rows().size() == 1; }, 5000));
}

// Folder names are case-sensitive here: a folder written in another case is
// another folder, and the card watches it instead.
TEST_F(CustomCardStateTest, AFolderEditedToAnotherCaseIsWatchedAnew)
{
    // Sits beside the fixture's "Work" folder, so both spellings exist at once and differ in case
    // alone.
    const QString lower = m_dir.scratchPath() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(lower));
    // makeFile() writes into m_folder, so this file is made by hand. Its name exists in this
    // folder alone, which tells the two listings apart.
    QFile f(lower + QStringLiteral("/only-here.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    makeFile(QStringLiteral("a.txt"));
    makeFile(QStringLiteral("b.txt"));
    QDialogDesktopManager &host = attachedHost();
    QDialogDesktopCard *card = customCard(host, m_folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->rows().size() == 2; }, 5000));
    // Starting from the card's stored rules makes the folder the one rule that changes.
    QCustomsData rules = card->deskSettings().customs();
    rules.organizeDir = normalizeDirPath(lower);
    ASSERT_TRUE(host.applyCustomCardEdit(card->deskSettings().path(), rules, QStringLiteral("工作")));
    // The root switches within the call, while the new folder's rows arrive later and are waited
    // for.
    EXPECT_EQ(card->customRoot(), normalizeDirPath(lower));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowNames(card) == QStringList{"only-here.txt"}; }, 5000));
}

} // namespace
