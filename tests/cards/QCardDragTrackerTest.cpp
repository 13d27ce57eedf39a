// The drag tracker on its own, over a stand-in card: the card's own drag
// starts through the drag handler with the pressed row as its source, a
// desktop listing that arrived meanwhile is read once the drag ends outside
// the card, a row that goes away is no longer the source, and the card's
// teardown ends its own drag.
#include "tests/cards/StandInCardFixture.h"

#include "cards/QCardDragTracker.h"
#include "cards/QCardDropHandler.h"
#include "cards/QCardRowOrder.h"
#include "cards/QDragItem.h"
#include "cards/QDrapHandler.h"
#include "platform/mousestate_p.h"

#include <QCursor>

namespace {

class QCardDragTrackerTest : public StandInCardTest
{
protected:
    void SetUp() override
    {
        StandInCardTest::SetUp();
        platform::setPrimaryMouseButtonOverride(1);
        m_handler = QDrapHandler::instance();
    }
    void TearDown() override
    {
        if (!m_handler->isIdle())
            m_handler->cancelDrag();
        platform::setPrimaryMouseButtonOverride(-1);
        StandInCardTest::TearDown();
    }

    // A tracker with its order and drop handler over `card`.
    struct Tracker
    {
        Tracker(StandInCard &card, QSet<QString> &claimed, int &refreshes)
            : order(card, card.rowList, card.window->deskSettings())
            , drops(card, *card.window, card.window->deskSettings(), claimed, {})
            , drags(card, *card.window, order, drops, {[&refreshes] { ++refreshes; }})
        {}
        QCardRowOrder order;
        QCardDropHandler drops;
        QCardDragTracker drags;
    };

    QDrapHandler *m_handler = nullptr;
    QSet<QString> m_claimed;
};

TEST_F(QCardDragTrackerTest, AListingThatArrivedDuringTheOwnDragIsReadWhenItEndsElsewhere)
{
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending ? "a listing arrived" : "no listing arrived");
        std::unique_ptr<StandInCard> card = standIn(CardFilterFiles);
        DesktopFileRow *row = card->add(itemFor(make(QStringLiteral("report.txt"))));
        card->show();
        int refreshes = 0;
        Tracker t(*card, m_claimed, refreshes);

        QCursor::setPos(card->centreOf(row));
        t.drags.startDrag(row);
        ASSERT_FALSE(m_handler->isIdle());
        EXPECT_EQ(t.drags.sourceRow(), row);
        EXPECT_EQ(m_handler->dragItem()->itemPaths(), QStringList{row->fileData().path});
        EXPECT_TRUE(QCardDragTracker::isPathInCurrentDrag(row->fileData().path));
        EXPECT_EQ(t.order.insertionCell(), QPoint(-2, -2));
        t.drags.setListRefreshPending(pending);

        t.drags.buttonReleased(card->window->geometry().bottomRight() + QPoint(200, 200));
        EXPECT_EQ(t.drags.sourceRow(), nullptr);
        EXPECT_FALSE(t.drags.isListRefreshPending());
        EXPECT_EQ(refreshes, pending ? 1 : 0);
        m_handler->cancelDrag();
    }
}

TEST_F(QCardDragTrackerTest, TheSourceGoesWithItsRowAndTheDragWithTheCard)
{
    std::unique_ptr<StandInCard> card = standIn(CardFilterFiles);
    DesktopFileRow *kept = card->add(itemFor(make(QStringLiteral("kept.txt"))));
    DesktopFileRow *dragged = card->add(itemFor(make(QStringLiteral("dragged.txt"))));
    card->show();
    int refreshes = 0;
    Tracker t(*card, m_claimed, refreshes);
    QCursor::setPos(card->centreOf(dragged));
    t.drags.startDrag(dragged);
    ASSERT_EQ(t.drags.sourceRow(), dragged);

    t.drags.forgetRow(kept);
    EXPECT_EQ(t.drags.sourceRow(), dragged) << "another row went";
    t.drags.cancel();
    EXPECT_TRUE(m_handler->isIdle()) << "the card's own drag ends with the card";
    EXPECT_EQ(t.drags.sourceRow(), nullptr);

    t.drags.startDrag(dragged);
    t.drags.forgetRow(dragged);
    EXPECT_EQ(t.drags.sourceRow(), nullptr);
}

} // namespace
