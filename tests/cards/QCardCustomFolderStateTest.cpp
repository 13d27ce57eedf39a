// The custom-folder state on its own, over a stand-in custom card and a
// custom root monitor of its own: without a folder the unavailable page
// shows and nothing is registered; with one the folder is registered once,
// its listings reach the card filtered by the card's rules, other folders'
// reports are ignored, a report that the folder is gone empties the card,
// and stopping gives the folder back.
#include "tests/cards/StandInCardFixture.h"

#include "cards/QCardCustomFolderState.h"
#include "desktop/monitor/CustomRootMonitorService.h"

#include <QLabel>

namespace {

// Runs the state object against a monitor owned by the fixture, whose signals the tests emit by
// hand instead of changing folders on disk. stateFor wires the callbacks so that each listing
// passed to the card becomes one string in m_listings and each request for the page raises
// m_pagesShown. The tests build the page, call start, emit reports and compare these records with
// the state's own answers.
class QCardCustomFolderStateTest : public StandInCardTest
{
protected:
    std::unique_ptr<QCardCustomFolderState> stateFor(StandInCard &card)
    {
        QCardCustomFolderState::Callbacks callbacks;
        // The callbacks point into the fixture, so a state made here must not outlive it.
        callbacks.rootMonitor = [this] { return &m_monitor; };
        callbacks.applyListing = [this](const QList<QFileData> &list) {
            QStringList names;
            for (const QFileData &item : list)
                names << QFileInfo(item.path).fileName();
            // Names are joined by commas, so an empty listing adds one empty string, which differs
            // from no listing having arrived at all.
            m_listings << names.join(QLatin1Char(','));
        };
        callbacks.showUnavailablePage = [this] { ++m_pagesShown; };
        return std::make_unique<QCardCustomFolderState>(card, card.window->deskSettings(), callbacks);
    }
    static QFileData named(const QString &folder, const QString &name)
    {
        QFileData item;
        item.path = folder + QLatin1Char('/') + name;
        item.baseName = name;
        return item;
    }

    CustomRootMonitorService m_monitor;
    QStringList m_listings;
    int m_pagesShown = 0;
};

TEST_F(QCardCustomFolderStateTest, WithoutAFolderThePageShowsAndNothingIsRegistered)
{
    std::unique_ptr<StandInCard> card = standIn(CardFilterCustom);
    std::unique_ptr<QCardCustomFolderState> state = stateFor(*card);
    QWidget *page = state->buildPage(card->window.get(), card->window.get());
    ASSERT_TRUE(page);

    EXPECT_EQ(state->start(), &m_monitor);
    EXPECT_TRUE(state->isUnavailable());
    EXPECT_EQ(m_pagesShown, 1);
    EXPECT_TRUE(state->customRoot().isEmpty());
    EXPECT_EQ(state->pathLabel()->text(), QStringLiteral("未设置整理目录"));
}

TEST_F(QCardCustomFolderStateTest, ListingsOfItsOwnFolderReachTheCardUntilItStops)
{
    const QString folder = m_dir.scratchPath() + QStringLiteral("/organise");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The monitor's reports are emitted with this normalised path, while customRoot gives back the
    // folder as it was set.
    const QString root = normalizeDirPath(folder);
    std::unique_ptr<StandInCard> card = standIn(CardFilterCustom, folder);
    // Stands for the card's rules: b.skip is turned away, so three reported files come through as
    // "a.txt,c.txt".
    card->belongs = [](const QFileData &item) { return !item.path.endsWith(QLatin1String(".skip")); };
    std::unique_ptr<QCardCustomFolderState> state = stateFor(*card);
    state->buildPage(card->window.get(), card->window.get());

    state->start();
    // The second start must not connect again, or the first case would record its listing twice.
    state->start();
    EXPECT_EQ(state->customRoot(), folder);
    EXPECT_FALSE(state->isUnavailable());
    const QList<QFileData> listing = {named(folder, QStringLiteral("a.txt")),
                                      named(folder, QStringLiteral("b.skip")),
                                      named(folder, QStringLiteral("c.txt"))};

    // The cases share one state and run in order: the folder comes back only after the case before
    // has made it unavailable.
    const struct
    {
        const char *name;
        std::function<void()> report;
        QStringList listings;
        bool unavailable;
    } cases[] = {
        {"a listing of the folder, once however often it started",
         [&] { emit m_monitor.sigListingChanged(root, listing); },
         {"a.txt,c.txt"},
         false},
        {"another folder's listing",
         [&] { emit m_monitor.sigListingChanged(root + "-other", listing); },
         {},
         false},
        {"another folder gone", [&] { emit m_monitor.sigRootInvalid(root + "-other"); }, {}, false},
        {"the folder gone", [&] { emit m_monitor.sigRootInvalid(root); }, {""}, true},
        {"the folder back", [&] { emit m_monitor.sigListingChanged(root, listing); }, {"a.txt,c.txt"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_listings.clear();
        c.report();
        // Compared right after the emit without running the event loop, so a report has to reach
        // the card directly.
        EXPECT_EQ(m_listings, c.listings);
        EXPECT_EQ(state->isUnavailable(), c.unavailable);
    }

    state->stop();
    EXPECT_TRUE(state->customRoot().isEmpty());
    m_listings.clear();
    // The same report that was accepted before stop must now leave no record.
    emit m_monitor.sigListingChanged(root, listing);
    EXPECT_TRUE(m_listings.isEmpty()) << "stopped";
}

} // namespace
