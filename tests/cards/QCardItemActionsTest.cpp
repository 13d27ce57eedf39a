// The item actions on their own, over a stand-in card: the selection that
// actions work on leaves out special rows and rows the name filter hides,
// and a rename changes the item in its folder, keeps its suffix, tells the
// card the old path is gone and re-sorts every card but the applications
// card.
#include "tests/cards/StandInCardFixture.h"

#include "cards/QCardDropHandler.h"
#include "cards/QCardItemActions.h"
#include "cards/QCardRowOrder.h"

#include <QItemSelectionModel>

namespace {

class QCardItemActionsTest : public StandInCardTest
{
protected:
    struct Actions
    {
        // The three callbacks write what the card would be told into calls, in the order they
        // arrive. The list is held by reference and must outlive this object.
        Actions(StandInCard &card, QSet<QString> &claimed, QStringList &calls)
            : order(card, card.rowList, card.window->deskSettings())
            , drops(card, *card.window, card.window->deskSettings(), claimed, {})
            , actions(card, *card.window, *card.window->centralContent(), card.window->deskSettings(), drops,
                      order,
                      {[&calls](const QString &path) { calls << QStringLiteral("forget ") + path; },
                       [&calls] { calls << QStringLiteral("resort"); },
                       [&calls] { calls << QStringLiteral("layout"); }})
        {}
        // The declaration order matters: members are built from top to bottom, and actions is
        // handed both order and drops, so it has to come last. Destruction runs the other way
        // round and removes actions first.
        QCardRowOrder order;
        QCardDropHandler drops;
        QCardItemActions actions;
    };

    QSet<QString> m_claimed;
    QStringList m_calls;
};

TEST_F(QCardItemActionsTest, TheSelectionLeavesOutSpecialAndFilteredRows)
{
    std::unique_ptr<StandInCard> card = standIn(CardFilterApps);
    QFileData computer;
    computer.path = QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    card->add(computer, DesktopFileRow::Computer);
    const QString apple = make(QStringLiteral("apple"));
    const QString berry = make(QStringLiteral("berry"));
    QFileData shell;
    shell.path = QStringLiteral("::{59031A47-3F72-44A7-89C5-5595FE6B30EE}");
    // The name contains "rr" on purpose. The filter used below would let this row through, so its
    // absence from the result is due to it being special.
    shell.baseName = QStringLiteral("berry shell");
    shell.isSpecial = true;
    card->add(itemFor(apple));
    card->add(itemFor(berry));
    // Added between berry and cherry, so leaving out special rows cannot be a matter of skipping
    // the head of the list.
    card->add(shell);
    const QString cherry = make(QStringLiteral("cherry"));
    card->add(itemFor(cherry));
    card->show();
    Actions a(*card, m_claimed, m_calls);

    card->view->selectAll();
    EXPECT_EQ(a.actions.selectedItemPaths(true), (QStringList{apple, berry, cherry}));
    // The filter changes after everything was selected, and the selection is not touched. apple is
    // still selected but has no "rr", so it must be dropped when the paths are collected.
    card->filter = QStringLiteral("rr");
    EXPECT_EQ(a.actions.selectedItemPaths(true), (QStringList{berry, cherry}));
    EXPECT_EQ(a.actions.selectedItemPaths(false).size(), 2);
    card->view->clearSelection();
    EXPECT_TRUE(a.actions.selectedItemPaths(true).isEmpty());
}

TEST_F(QCardItemActionsTest, ARenameChangesTheItemAndTellsTheCard)
{
    const struct
    {
        const char *name;
        int type;
        // "%1" stands for the path before the rename, which is known once the draft file of the
        // case has been made.
        QStringList calls;
    } cases[] = {
        {"files card", CardFilterFiles, {"forget %1", "resort", "layout"}},
        {"applications card", CardFilterApps, {"forget %1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture, so calls from the case before would otherwise be
        // counted again.
        m_calls.clear();
        std::unique_ptr<StandInCard> card = standIn(c.type);
        const QString draft = make(QStringLiteral("draft.txt"), "text");
        DesktopFileRow *row = card->add(itemFor(draft));
        Actions a(*card, m_claimed, m_calls);

        // The new name is given without a suffix: draft.txt renamed to "final" has to end up as
        // final.txt.
        a.actions.renameItem(row, QStringLiteral("final"));
        const QString renamed = m_desktop + QStringLiteral("/final.txt");
        EXPECT_TRUE(QFileInfo::exists(renamed));
        EXPECT_FALSE(QFileInfo::exists(draft));
        EXPECT_EQ(row->fileData().path, renamed);
        QStringList expected;
        // QString::arg warns when the text has no place marker, so "resort" and "layout" are
        // passed on as they are.
        for (const QString &call : c.calls)
            expected << (call.contains(QLatin1String("%1")) ? call.arg(draft) : call);
        EXPECT_EQ(m_calls, expected);
        // The file must hold the new path and nothing else. This applies to the applications card
        // too, although it reports no re-sort.
        EXPECT_EQ(readItemOrderFile(card->window->deskSettings().jsonPath()).values(), QStringList{renamed})
            << "the order file follows";
        // Both cases rename to the same final.txt on the same desktop, so the name has to be free
        // again for the next one.
        ASSERT_TRUE(QFile::remove(renamed));
    }
}

} // namespace
