// The card set on a plain window: the built-in partitions become the
// window's children, each connected with the host before it joins, and a
// card's moves are reported only while it is in the set.
#include "tests/desktop/CardSetFixture.h"

#include "cards/QDialogDesktopCard.h"
#include "core/CardTypes.h"

#include <QFile>

namespace {

// The empty subclass gives these tests a suite name of their own while set-up and counters come
// from the shared fixture.
class PartitionCardSetTest : public testsupport::CardSetTest
{};
using testsupport::TestCard;

TEST_F(PartitionCardSetTest, TheBuiltInPartitionsBecomeTheWindowsCardsEachConnectedOnce)
{
    m_set->load();
    const QList<QDialogSkinBase *> cards = m_set->cards();
    ASSERT_EQ(cards.size(), 4);
    QList<int> types;
    for (QDialogSkinBase *card : cards) {
        types.append(card->partitionType());
        EXPECT_EQ(card->parentWidget(), m_window.get());
    }
    EXPECT_EQ(types, (QList<int>{CardFilterApps, CardFilterDocuments, CardFilterUncollected, CardFilterTodo}));
    // List equality covers order and length, so a card connected twice, or connected out of turn,
    // would fail here.
    EXPECT_EQ(m_connected, cards);
    EXPECT_EQ(m_listChanges, 4);

    QDialogDesktopCard *apps = m_set->cardByType(CardFilterApps);
    ASSERT_NE(apps, nullptr);
    // The path is read while the card is still in the set, because the pointer is not used again
    // after the removal.
    const QString path = apps->deskSettings().path();
    const int cardChanges = m_cardChanges;
    m_set->removeCardWindow(apps);
    EXPECT_EQ(m_set->cardByType(CardFilterApps), nullptr);
    EXPECT_FALSE(QSettingManager::instance()->cardList().contains(path));
    EXPECT_TRUE(QFile::exists(path)) << "its files stay";
    EXPECT_GT(m_cardChanges, cardChanges) << "the outline of the cards changed";
}

TEST_F(PartitionCardSetTest, ACardsMovesAreReportedOnlyWhileItIsInTheSet)
{
    m_window->show();
    auto *card = new TestCard(CardFilterApps, true, QRect(40, 40, 272, 316));
    m_set->add(card);
    m_set->add(card);
    EXPECT_EQ(m_set->cards().size(), 1) << "added once";
    EXPECT_EQ(card->parentWidget(), m_window.get());
    card->show();

    int before = m_cardChanges;
    card->move(120, 60);
    EXPECT_GT(m_cardChanges, before);

    // Removing hands the card back to the caller: the test goes on moving and hiding it, and
    // deletes it itself at the end.
    m_set->remove(card);
    EXPECT_TRUE(m_set->cards().isEmpty());
    // The baseline is taken again after the removal, so a report made by the removal itself does
    // not count against the moves that follow.
    before = m_cardChanges;
    card->move(200, 80);
    card->hide();
    EXPECT_EQ(m_cardChanges, before) << "no report once removed";
    delete card;
}

} // namespace
