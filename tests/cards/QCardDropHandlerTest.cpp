// The drop handler on its own, over a stand-in card: files dropped onto a
// folder of a built-in card are copied or moved there as the mode says and
// the card reads its listing once the transfer ended; drops that cannot go
// anywhere start nothing.
#include "tests/cards/StandInCardFixture.h"

#include "cards/QCardDropHandler.h"

namespace {

class QCardDropHandlerTest : public StandInCardTest
{
protected:
    // The callbacks do nothing but record into the fixture, so a test can tell what the handler
    // asked for. They capture this, so a handler must not outlive the fixture. The tests also
    // declare the card before its handler, which destroys the handler first, while the card and
    // window it was built over still exist.
    std::unique_ptr<QCardDropHandler> handlerFor(StandInCard &card)
    {
        QCardDropHandler::Callbacks callbacks;
        callbacks.addDroppedItems = [this](const QStringList &paths) { added << paths; };
        callbacks.refreshListing = [this] { ++refreshes; };
        return std::make_unique<QCardDropHandler>(card, *card.window, card.window->deskSettings(), claimed,
                                                  callbacks);
    }
    QString folder(const QString &name)
    {
        // mkpath also succeeds when the folder is already there, so asking twice for one name
        // gives the same path.
        const QString path = m_dir.scratchPath() + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QSet<QString> claimed;
    QStringList added;
    int refreshes = 0;
};

TEST_F(QCardDropHandlerTest, IntoAFolderTheModeDecidesBetweenCopyAndMove)
{
    const struct
    {
        const char *name;
        int mode;
        bool sourceStays;
    } cases[] = {
        {"copy", QCardDropHandler::DropCopy, true},
        {"move", QCardDropHandler::DropMove, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and outlives a case. Left at 1 by the copy case, it
        // would end the wait of the move case before its transfer had run.
        refreshes = 0;
        std::unique_ptr<StandInCard> card = standIn(CardFilterFiles);
        std::unique_ptr<QCardDropHandler> drops = handlerFor(*card);
        // Each mode gets its own pair of folders, such as from-copy and into-copy, so the note.txt
        // that the copy case leaves behind cannot collide with the move.
        const QString source = folder(QStringLiteral("from-%1").arg(QLatin1String(c.name))) + "/note.txt";
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("note");
        f.close();
        const QString target = folder(QStringLiteral("into-%1").arg(QLatin1String(c.name)));

        ASSERT_TRUE(drops->dropFiles({source}, target, c.mode));
        // dropFiles returns before the listing is refreshed, so the test spins the event loop for
        // up to ten seconds. The exact count afterwards catches a refresh that was reported twice
        // by then.
        EXPECT_TRUE(QTest::qWaitFor([this] { return refreshes > 0; }, 10000));
        EXPECT_EQ(refreshes, 1);
        EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/note.txt")));
        EXPECT_EQ(QFileInfo::exists(source), c.sourceStays);
        EXPECT_TRUE(added.isEmpty()) << "a drop into a folder claims nothing";
        EXPECT_TRUE(claimed.isEmpty());
    }
}

TEST_F(QCardDropHandlerTest, DropsWithNowhereToGoStartNothing)
{
    const QString target = folder(QStringLiteral("target"));
    const QString file = target + QStringLiteral("/inside.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    std::unique_ptr<StandInCard> files = standIn(CardFilterFiles);
    std::unique_ptr<StandInCard> custom = standIn(CardFilterCustom);
    std::unique_ptr<StandInCard> uncategorised = standIn(CardFilterUncollected);
    std::unique_ptr<QCardDropHandler> intoFiles = handlerFor(*files);
    std::unique_ptr<QCardDropHandler> intoCustom = handlerFor(*custom);
    std::unique_ptr<QCardDropHandler> intoUncategorised = handlerFor(*uncategorised);

    const struct
    {
        const char *name;
        // The drops are stored as functions and run in the loop below, so a failure is reported
        // under the name of its case.
        std::function<bool()> drop;
    } cases[] = {
        {"onto a file instead of a folder", [&] { return intoFiles->dropFiles({file}, file, -1); }},
        {"a folder into itself", [&] { return intoFiles->dropFiles({target}, target, -1); }},
        {"no paths", [&] { return intoFiles->dropFiles({}, target, -1); }},
        {"a custom card without a folder", [&] { return intoCustom->dropIntoCustom({file}, QString(), -1); }},
        {"the uncategorised card into a folder", [&] { return intoUncategorised->dropFiles({file}, target, -1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.drop());
    }
    // Set after the table has run, because its first three cases need this card up. The drop below
    // has a real file and an existing folder, so the torn-down flag is what must refuse it.
    files->tornDown = true;
    EXPECT_FALSE(intoFiles->dropFiles({file}, folder(QStringLiteral("elsewhere")), -1)) << "torn down";
    // A refresh queued by a refused drop would arrive through the event loop, so pending events
    // run before the counter is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(QFileInfo::exists(file));
}

} // namespace
