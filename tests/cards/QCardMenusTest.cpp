// The card's menus on their own, over a stand-in card with its bars: a
// right click on the bars' controls or on a row asks for no background
// menu, and the partition menu's entries act on the card only while it is
// not torn down.
#include "tests/cards/StandInCardFixture.h"

#include "cards/QCardCustomFolderState.h"
#include "cards/QCardDropHandler.h"
#include "cards/QCardItemActions.h"
#include "cards/QCardMenus.h"
#include "cards/QCardRowOrder.h"
#include "cards/views/QCardBottomBar.h"
#include "cards/views/QCardTitleBar.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"

#include <QLabel>

namespace {

class QCardMenusTest : public StandInCardTest
{
protected:
    // The menus with everything they are built over, for one stand-in.
    struct Menus
    {
        // Members are initialised in the order they are declared below, and menus comes last
        // because it takes the two bars, actions and customFolder. The collect callback counts
        // through a reference, so the caller's counter must outlive this object.
        Menus(StandInCard &card, QSet<QString> &claimed, int &collected)
            : titleBar(new QCardTitleBar(QStringLiteral("卡片"), card.window->centralContent()))
            , bottomBar(new QCardBottomBar(card.window->centralContent()))
            , order(card, card.rowList, card.window->deskSettings())
            , drops(card, *card.window, card.window->deskSettings(), claimed, {})
            , actions(card, *card.window, *card.window->centralContent(), card.window->deskSettings(), drops,
                      order, {})
            , customFolder(card, card.window->deskSettings(), {})
            , menus(card, *card.window, {titleBar, bottomBar, card.view}, actions, customFolder,
                    {[&collected] { ++collected; }, {}})
        {
            // Index 0 puts the title bar ahead of what the card's layout already holds, and the
            // bottom bar is appended behind it.
            card.layout->insertWidget(0, titleBar);
            card.layout->addWidget(bottomBar);
        }
        // Both bars are children of the window's central content, which deletes them, so nothing
        // here does.
        QCardTitleBar *titleBar;
        QCardBottomBar *bottomBar;
        QCardRowOrder order;
        QCardDropHandler drops;
        QCardItemActions actions;
        QCardCustomFolderState customFolder;
        QCardMenus menus;
    };

    QSet<QString> m_claimed;
};

TEST_F(QCardMenusTest, NoBackgroundMenuOverTheBarsControlsOrTheRows)
{
    std::unique_ptr<StandInCard> card = standIn(CardFilterFiles);
    DesktopFileRow *row = card->add(itemFor(make(QStringLiteral("plan.txt"))));
    int collected = 0;
    Menus m(*card, m_claimed, collected);
    // Showing the card lays out the bars and the row. The points in the table are taken from their
    // real positions, so they must be computed after this.
    card->show();
    ASSERT_TRUE(m.bottomBar->isVisible());

    // showBackgroundMenu takes a point in the window's coordinates, while a widget knows its
    // centre in its own, so the point travels through global coordinates.
    const auto centre = [&](QWidget *w) {
        return card->window->mapFromGlobal(w->mapToGlobal(w->rect().center()));
    };
    const struct
    {
        const char *name;
        QPoint cardPoint;
    } cases[] = {
        {"the menu button", centre(m.titleBar->menuButton())},
        {"the bottom bar", centre(m.bottomBar)},
        {"the search field", centre(m.bottomBar->searchEdit())},
        {"a row", card->window->mapFromGlobal(card->centreOf(row))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m.menus.showBackgroundMenu(c.cardPoint));
    }
    // The title label is not one of the spots refused above, so this call checks the torn-down
    // card rather than another control.
    card->tornDown = true;
    EXPECT_FALSE(m.menus.showBackgroundMenu(centre(m.titleBar->titleLabel()))) << "torn down";
    EXPECT_FALSE(QCardMenus::isItemMenuOpen());
}

TEST_F(QCardMenusTest, PartitionMenuEntriesActOnlyWhileTheCardIsUp)
{
    std::unique_ptr<StandInCard> card = standIn(CardFilterUncollected);
    int collected = 0;
    Menus m(*card, m_claimed, collected);
    // The same menus object serves both passes, and the flag on the card is what differs.
    for (const bool tornDown : {false, true}) {
        SCOPED_TRACE(tornDown ? "torn down" : "up");
        card->tornDown = tornDown;
        collected = 0;
        // The menu is built with the flag already set, and the entry must still be there. Its
        // click is what has to stay without effect: the counter reaches 1 for a card that is up
        // and stays 0 for one torn down.
        FacileMenu *menu = m.menus.buildPartitionMenu();
        FacileMenuItem *collect = menuEntry(menu, QStringLiteral("一键整理"));
        ASSERT_TRUE(collect);
        collect->click();
        delete menu;
        EXPECT_EQ(collected, tornDown ? 0 : 1);
    }
}

} // namespace
