// The row order on its own, over a stand-in card: a row dropped inside the
// applications card moves before or after the row under the pointer, never
// before the special rows, and the item-order file follows each move.
#include "tests/cards/StandInCardFixture.h"

#include "cards/QCardRowOrder.h"

namespace {

class QCardRowOrderTest : public StandInCardTest
{};

TEST_F(QCardRowOrderTest, ADroppedRowTakesItsPlaceAfterTheSpecialRowsAndTheFileFollows)
{
    const struct
    {
        const char *name;
        const char *dragged;
        const char *onto;
        bool lowerHalf;
        // The rows start as [1], a, b, c. Dropping c on the upper half of a puts it before a,
        // giving [1], c, a, b. Dropping b on the upper half of [1] would put it first, but it
        // stops behind the special row, giving [1], b, a, c.
        QStringList expected;
    } cases[] = {
        {"before a row above", "c", "a", false, {"[1]", "c", "a", "b"}},
        {"after a row below", "a", "c", true, {"[1]", "b", "c", "a"}},
        {"onto its own upper half", "b", "b", false, {"[1]", "a", "b", "c"}},
        {"before the computer row", "b", "[1]", false, {"[1]", "b", "a", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<StandInCard> card = standIn(CardFilterApps);
        QFileData computer;
        computer.path = QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
        computer.isDir = true;
        card->add(computer, DesktopFileRow::Computer);
        QHash<QString, DesktopFileRow *> byName;
        // The computer row was added first, so it is the first in the list, and "[1]" is the name
        // the tables use for it.
        byName.insert(QStringLiteral("[1]"), card->rowList.first());
        for (const char *name : {"a", "b", "c"})
            byName.insert(QString::fromLatin1(name), card->add(itemFor(make(QString::fromLatin1(name)))));
        // The drop position below is read from the row's painted rectangle, so the view must be
        // laid out first.
        card->show();
        QCardRowOrder order(*card, card->rowList, card->window->deskSettings());

        DesktopFileRow *onto = byName.value(QString::fromLatin1(c.onto));
        const QRect r = card->view->visualRect(card->view->fileModel()->indexOf(onto));
        // Two pixels inside the top or bottom edge keeps the point on the row and clearly in the
        // intended half.
        const QPoint local(r.center().x(), c.lowerHalf ? r.bottom() - 2 : r.top() + 2);
        order.moveRowByDrop(byName.value(QString::fromLatin1(c.dragged)),
                            card->view->viewport()->mapToGlobal(local));

        EXPECT_EQ(card->names(), c.expected);
        QStringList stored = readItemOrderFile(card->window->deskSettings().jsonPath()).values();
        QStringList expectedFile;
        // The order file names the special row "computer" instead of its path, and ordinary rows
        // by their full path.
        for (const QString &n : c.expected)
            expectedFile << (n == QLatin1String("[1]") ? QStringLiteral("computer")
                                                       : m_desktop + QLatin1Char('/') + n);
        EXPECT_EQ(stored, expectedFile);
        EXPECT_EQ(order.specialRowCount(), 1);
    }
}

TEST_F(QCardRowOrderTest, ACustomCardKeepsNoOrderFile)
{
    std::unique_ptr<StandInCard> card = standIn(CardFilterCustom, m_desktop);
    card->add(itemFor(make(QStringLiteral("a"))));
    QCardRowOrder order(*card, card->rowList, card->window->deskSettings());
    // The card has a row that could be written, so the missing file shows that save itself
    // declines for a custom card.
    order.save();
    EXPECT_FALSE(QFileInfo::exists(card->window->deskSettings().jsonPath()));
}

} // namespace
