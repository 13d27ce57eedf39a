// The documents split on a card set of its own: a merge with no earlier
// documents card puts it beside the applications card, and a split or a
// merge whose cards are missing changes nothing.
#include "desktop/DocumentsCardSplit.h"

#include "tests/desktop/CardSetFixture.h"

#include "cards/QDialogDesktopCard.h"
#include "core/CardTypes.h"

#include <QCoreApplication>
#include <QFile>

namespace {

class DocumentsCardSplitTest : public testsupport::CardSetTest
{};

TEST_F(DocumentsCardSplitTest, AMergeWithoutAnEarlierDocumentsCardPutsItBesideTheApplicationsCard)
{
    // A set that starts split: folders and files cards, no documents card.
    const QString dir = QSettingManager::desktopCacheDir();
    const struct
    {
        const char *file;
        int type;
        QRect geometry;
    } parts[] = {
        {"desktop_folder.ini", CardFilterFolders, QRect(300, 20, 256, 300)},
        {"desktop_file.ini", CardFilterFiles, QRect(300, 330, 256, 300)},
    };
    QStringList list;
    for (const auto &part : parts) {
        QDeskSettingManger s(dir + QLatin1String(part.file));
        s.setFilterType(part.type);
        s.setPos(part.geometry.topLeft());
        s.setSize(part.geometry.size());
        s.sync();
        list.append(dir + QLatin1String(part.file));
    }
    QSettingManager::instance()->setCardList(list);
    m_set->load();
    ASSERT_EQ(m_set->cardByType(CardFilterDocuments), nullptr);
    ASSERT_NE(m_set->cardByType(CardFilterApps), nullptr);
    const int cards = m_set->cards().size();

    DocumentsCardSplit split(*m_set);
    split.split();
    EXPECT_EQ(m_set->cards().size(), cards) << "no documents card to split";

    split.merge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDialogDesktopCard *docs = m_set->cardByType(CardFilterDocuments);
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(m_set->cardByType(CardFilterFolders), nullptr);
    EXPECT_EQ(m_set->cardByType(CardFilterFiles), nullptr);
    const QRect apps = storedGeometry(dir + "desktop_app.ini");
    EXPECT_EQ(storedGeometry(dir + "desktop_docs.ini"),
              QRect(QPoint(apps.right() + 1 + 6, apps.top()), apps.size().expandedTo(QSize(256, 300))));
    EXPECT_TRUE(QFile::exists(dir + "desktop_folder.ini.merged.bak"));
    EXPECT_TRUE(QFile::exists(dir + "desktop_file.ini.merged.bak"));

    split.merge();
    EXPECT_EQ(m_set->cardByType(CardFilterDocuments), docs) << "no folders and files cards to merge";
}

} // namespace
