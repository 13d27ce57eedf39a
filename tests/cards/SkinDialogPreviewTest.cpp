// The skin dialog and the cards together: a chip previews its skin on every
// card, cancelling (with the opener's undo) brings the stored skin back,
// confirming stores it.
#include "cards/QDialogSkin.h"
#include "cards/skins/QSkinManager.h"
#include "core/QSettingManager.h"
#include "tests/cards/CardsTestFixture.h"
#include "tests/cards/TestCard.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QSkinChipItemKx.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

// Two cards on one host window, next to a real dialog. A click on a chip reaches the cards through
// the settings object, which announces the skin id and whether it is a preview; the tests never
// hand a skin to a card directly.
class SkinDialogPreview : public CardsTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since partitionFile() below comes from it.
        CardsTest::SetUp();
        host = std::make_unique<PlainHost>();
        host->setGeometry(QGuiApplication::primaryScreen()->geometry());
        host->show();
        for (int i = 0; i < 2; ++i) {
            auto *card = new TestCard(partitionFile(QStringLiteral("desktop_card%1.ini").arg(i)), host.get());
            // The cards start at x = 40 and 340 and are 272 wide, which leaves 28 px between them.
            card->setGeometry(QRect(40 + 300 * i, 80, 272, 316));
            card->show();
            cards.append(card);
        }
    }
    void TearDown() override
    {
        // The cards were built on the host, and a Qt parent deletes its children. Deleting them
        // first takes them off the host; resetting the host first would leave dangling pointers in
        // this list.
        qDeleteAll(cards);
        host.reset();
        CardsTest::TearDown();
    }

    std::unique_ptr<PlainHost> host;
    QList<TestCard *> cards;
};

} // namespace

TEST_F(SkinDialogPreview, EveryCardPreviewsCancelRestoresConfirmStores)
{
    QSettingManager *settings = QSettingManager::instance();
    const QList<int> ids = QSkinManager::skinIds();
    settings->setCardSkinId(ids.at(0));
    {
        QDialogSkin dialog;
        dialog.show();
        // A real click, so the mouse handling of the chip is covered as well as the selection.
        QTest::mouseClick(dialog.chips().at(7), Qt::LeftButton);
        for (TestCard *card : cards) {
            EXPECT_EQ(card->skinId(), ids.at(7));
            EXPECT_TRUE(card->isPreviewing());
        }
        dialog.slotBtnCloseClicked();
        ASSERT_FALSE(dialog.applied);
        // What the opener does after a cancelled run.
        settings->notifyCardSkinChanged(settings->cardSkinId(), false);
    }
    for (TestCard *card : cards) {
        EXPECT_EQ(card->skinId(), ids.at(0));
        EXPECT_FALSE(card->isPreviewing());
    }
    QDialogSkin dialog;
    dialog.show();
    // Skin 9 is neither the stored skin 0 nor the skin 7 previewed earlier, so a card left on
    // either of those fails the checks below.
    QTest::mouseClick(dialog.chips().at(9), Qt::LeftButton);
    dialog.okButton()->click();
    EXPECT_EQ(settings->cardSkinId(), ids.at(9));
    // After a confirmed run the cards leave the preview without the extra notification that the
    // cancelled run needed.
    for (TestCard *card : cards) {
        EXPECT_EQ(card->skinId(), ids.at(9));
        EXPECT_FALSE(card->isPreviewing());
    }
}
