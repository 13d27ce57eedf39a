// The host's partition set: the built-in partitions a first attach writes,
// with their default geometry, one card per listed partition, the wiring of
// the uncategorised card, the counts of the partition menus and free places.
#include "tests/desktop/DesktopHostFixture.h"

#include "cards/QDialogDesktopCard.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/QCardTitleBar.h"
#include "core/SystemUtils.h"
#include "desktop/monitor/QDesktopManager.h"
#include "todo/QDialogDesktopTodo.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <algorithm>

using testsupport::DesktopHostTest;

namespace {

// Reads the geometry from the partition's ini file instead of from a card, so the checks cover
// what the attach wrote to disk. The stored size leaves out the window's 16 pixels of shadow
// margin: a stored width of 256 belongs to a window 272 wide.
QRect stored(const QString &name)
{
    const QDeskSettingManger s(QSettingManager::desktopCacheDir() + name);
    return QRect(s.pos(), s.size());
}

class DesktopPartitionSetTest : public DesktopHostTest
{
protected:
    // The desktop manager is a shared instance that outlives a single test. Without the reset, the
    // first listing a test sends would be compared with one left by an earlier test, and the wrong
    // files would count as new.
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        QDesktopManager::instance()->resetListingForTests();
    }
};

TEST_F(DesktopPartitionSetTest, AFirstAttachWritesTheBuiltInPartitionsInTheWorkArea)
{
    QDialogDesktopManager &host = attachedHost();
    const QRect r = workAreaRelativeToScreen();
    ASSERT_TRUE(r.isValid());
    // Two cards share the column: 23 is 1 above, 6 between them and 16 below. With top 0 and
    // bottom 1039, half is (1039 - 23) / 2 = 508, the documents card starts at 0 + 1 + 508 + 6 =
    // 515 and is 1039 - 515 - 16 = 508 high. The max with 1 keeps a very low screen from giving an
    // empty size.
    const int half = std::max(1, (r.bottom() - r.top() - 23) / 2);
    EXPECT_EQ(stored(QStringLiteral("desktop_app.ini")), QRect(r.left() + 1, r.top() + 1, 256, half));
    const int docsY = r.top() + 1 + half + 6;
    EXPECT_EQ(stored(QStringLiteral("desktop_docs.ini")),
              QRect(r.left() + 1, docsY, 256, std::max(1, r.bottom() - docsY - 16)));
    // The offsets are the card's size plus 16: 272 = 256 + 16 and 316 = 300 + 16. The to-do card
    // below follows the same rule across, with 616 = 600 + 16.
    EXPECT_EQ(stored(QStringLiteral("desktop_uncollect.ini")), QRect(r.right() - 272, r.bottom() - 316, 256, 300));
    EXPECT_EQ(stored(QStringLiteral("desktop_todo.ini")), QRect(r.right() - 616, r.top() + 1, 600, 560));
    const QString dir = QSettingManager::desktopCacheDir();
    EXPECT_EQ(QSettingManager::instance()->cardList(),
              (QStringList{dir + "desktop_app.ini", dir + "desktop_docs.ini", dir + "desktop_uncollect.ini",
                           dir + "desktop_todo.ini"}));
    EXPECT_EQ(QDeskSettingManger(dir + "desktop_app.ini").jsonPath(), dir + "desktop_app.json");

    ASSERT_EQ(host.cards().size(), 4);
    QDialogDesktopCard *apps = host.cardByType(CardFilterApps);
    QDialogDesktopCard *docs = host.cardByType(CardFilterDocuments);
    QDialogDesktopCard *uncategorised = host.cardByType(CardFilterUncollected);
    ASSERT_TRUE(apps && docs && uncategorised);
    EXPECT_EQ(host.cardByType(CardFilterFolders), nullptr);
    EXPECT_EQ(apps->parentWidget(), &host);
    // The minimum height is applied to the window and not to the file: a half of 200 is stored as
    // 200 but shown as 300 + 16 = 316.
    EXPECT_EQ(apps->geometry(), QRect(r.left() + 1, r.top() + 1, 256 + 16, std::max(half, 300) + 16))
        << "the window has its shadow margin; a card is at least 300 high";
    EXPECT_EQ(apps->titleBar()->titleLabel()->text(), QStringLiteral("桌面 · 应用"));
    EXPECT_TRUE(uncategorised->isHidden()) << "until a new file arrives";
    EXPECT_NE(qobject_cast<QDialogDesktopTodo *>(host.cards().at(3)), nullptr);

    int expanded = 0, other = 0;
    // Four cards exist, yet the two counts add up to three, because the hidden uncategorised card
    // is left out of both.
    host.countCardsByExpanded(expanded, other);
    EXPECT_EQ(expanded, 3) << "applications, documents and the to-do card";
    EXPECT_EQ(other, 0);
    docs->slotFixCard(true);
    int fixed = 0;
    host.countCardsByFixed(fixed, other);
    EXPECT_EQ(fixed, 1);
    EXPECT_EQ(other, 2);

    // Switched off and on: the same cards.
    host.setManagerEnabled(false);
    host.setManagerEnabled(true);
    EXPECT_EQ(host.cards().size(), 4);
}

TEST_F(DesktopPartitionSetTest, WithTheFolderAndFileCardsThereIsNoDocumentsCard)
{
    const QString dir = QSettingManager::desktopCacheDir();
    // The partitions are written before the host attaches, since attaching reads the card list and
    // decides from it which built-in partitions to add.
    for (const auto &p : {qMakePair(QStringLiteral("desktop_folder.ini"), int(CardFilterFolders)),
                          qMakePair(QStringLiteral("desktop_file.ini"), int(CardFilterFiles))}) {
        QDeskSettingManger s(dir + p.first);
        s.setFilterType(p.second);
        s.setSize(QSize(256, 300));
        s.setPos(QPoint(300, 20));
    }
    QSettingManager::instance()->setCardList({dir + "desktop_folder.ini", dir + "desktop_file.ini"});
    QDialogDesktopManager &host = attachedHost();
    EXPECT_EQ(host.cardByType(CardFilterDocuments), nullptr);
    EXPECT_FALSE(QFile::exists(dir + "desktop_docs.ini"));
    EXPECT_NE(host.cardByType(CardFilterFolders), nullptr);
    EXPECT_NE(host.cardByType(CardFilterFiles), nullptr);
    // Two listed partitions plus the three built-in ones that are still added: applications,
    // uncategorised and to-do.
    EXPECT_EQ(host.cards().size(), 5);
}

TEST_F(DesktopPartitionSetTest, NewDesktopFilesReachTheUncategorisedCardThroughTheHostsWiring)
{
    // With automatic collecting on, the new file would not wait in the uncategorised card, which
    // is what this test looks at.
    QSettingManager::instance()->setAutoCollect(false);
    QSettingManager::instance()->setTodoEnabled(false);
    QDialogDesktopManager &host = attachedHost();
    QDialogDesktopCard *docs = host.cardByType(CardFilterDocuments);
    QDialogDesktopCard *uncategorised = host.cardByType(CardFilterUncollected);
    // The first listing is only the baseline. A file counts as new when a later listing holds it
    // and the baseline does not, so new.txt is created between the two calls.
    QDesktopManager::instance()->slotDesktopChanged(listFolderItems(m_desktopFolder));
    QFile f(m_desktopFolder + QStringLiteral("/new.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QDesktopManager::instance()->slotDesktopChanged(listFolderItems(m_desktopFolder));
    EXPECT_TRUE(docs->rows().isEmpty());
    ASSERT_EQ(uncategorised->rows().size(), 1);
    EXPECT_TRUE(uncategorised->isVisible());
    const QRect place = uncategorised->geometry();
    EXPECT_TRUE(workAreaRelativeToScreen().adjusted(20, 20, -20, -20).contains(place))
        << "placed at a free place inside the work area";
    for (QDialogSkinBase *card : host.cards()) {
        // Each rectangle loses 8 pixels per side, the share of the shadow margin there. Shadows
        // may overlap, the visible cards may not.
        if (card != uncategorised && card->isVisible())
            EXPECT_FALSE(card->geometry().adjusted(8, 8, -8, -8).intersects(place.adjusted(8, 8, -8, -8)))
                << "covering no other card";
    }
    host.wireUncategorisedCard(); // once more: no second connection
    uncategorised->collectAll();
    EXPECT_EQ(docs->rows().size(), 1) << "collected once";
}

TEST_F(DesktopPartitionSetTest, AFreePlaceIsBesideTheFilesCardFirst)
{
    QDialogDesktopManager &host = attachedHostWithoutPartitions();
    auto *files = new testsupport::TestCard(CardFilterFiles, true, QRect(100, 100, 272, 316));
    host.addCard(files);
    files->show();
    const QRect place = host.findFreeCardRect(QSize(256, 300), nullptr);
    // The files card ends at x = 100 + 272 - 1 = 371, so the place starts at 362. Without the 8
    // pixel shadows the cards end at 363 and begin at 370, which leaves a gap of 6 pixels. The
    // size asked for grows by the margin, from 256 x 300 to 272 x 316.
    EXPECT_EQ(place, QRect(files->geometry().right() - 9, files->geometry().top(), 272, 316));
    // A card too small is raised to the minimum; the one asking is ignored.
    EXPECT_EQ(host.findFreeCardRect(QSize(10, 10), files).size(), QSize(272, 316));
}

} // namespace
