// The quick-search view's search flow over a search worker of the test's
// own: the debounce, generations, renumbered ids, the status line and a
// shut-down while a slow search runs. The index is the real one over the
// fixture's small tree.

#include "SearchAppFixture.h"
#include "platform/volumes/volumetesthooks_p.h"

#include "search/app/QTableViewKxEx.h"
#include "search/engine/Database.h"
#include "search/engine/IndexService.h"
#include "search/engine/SearchRunState.h"
#include "search/engine/SearchWorker.h"
#include "widgets/QLineEditKx.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThread>

#include <atomic>

using searchapp::QViewQuickSearch;

namespace {

// One call of the worker's search slot. The generation is the number under which the view expects
// the answer, so tests pass it back to answer().
struct Request
{
    QString query;
    quint64 generation = 0;
};

// Records every search it is asked for and answers none by itself; with
// `slow` a search runs until it is cancelled.
class RecordingSearchWorker : public SearchWorker
{
    Q_OBJECT
public:
    RecordingSearchWorker(seek::Database *catalogue, seek::MonitorPauseHook *monitors, bool slow)
        : SearchWorker(catalogue, monitors)
        , m_slow(slow)
    {}

    // Returns a copy made under the lock, because search() may append on the worker's thread while
    // the test is reading.
    static QList<Request> requests()
    {
        QMutexLocker lock(&s_mutex);
        return s_requests;
    }
    // The record is static, since the view creates the worker through a factory. It therefore
    // survives from one test to the next and has to be cleared before each.
    static void reset()
    {
        QMutexLocker lock(&s_mutex);
        s_requests.clear();
        s_running = false;
    }
    // True while a slow search is in its loop. It is atomic because the search thread writes it
    // while the test's thread polls it.
    static std::atomic<bool> s_running;

public Q_SLOTS:
    void search(QString query, QString pathRoots, int limit, qulonglong generation)
    {
        Q_UNUSED(pathRoots);
        Q_UNUSED(limit);
        {
            // The lock ends with this block, before the slow loop. Held any longer, it would block
            // requests() on the test's thread until the search was cancelled.
            QMutexLocker lock(&s_mutex);
            s_requests.append({query, generation});
        }
        if (!m_slow)
            return;
        auto &state = seek::SearchRunState::instance();
        // The run is registered before s_running goes up, so a test that sees the flag knows that
        // the run has begun.
        state.beginRun();
        s_running = true;
        // The slot does not return to the thread's event loop while it spins, so the shared flag
        // is the only way to stop it. It is looked at about every 2 ms.
        while (!state.cancelFlag()->load())
            QThread::msleep(2);
        s_running = false;
        state.endRun();
        auto data = std::make_shared<SearchResultData>();
        // A cancelled run still answers, with no ids and under the generation it was asked for.
        data->cancelled = true;
        Q_EMIT searchFinished(data, 0, generation);
    }

private:
    static QMutex s_mutex;
    static QList<Request> s_requests;
    bool m_slow;
};

QMutex RecordingSearchWorker::s_mutex;
QList<Request> RecordingSearchWorker::s_requests;
std::atomic<bool> RecordingSearchWorker::s_running{false};

class QuickSearchFlow : public SearchAppTest
{
protected:
    void SetUp() override
    {
        SearchAppTest::SetUp();
        RecordingSearchWorker::reset();
        useWorker(false);
    }
    void TearDown() override
    {
        // The factory is static too; left in place, it would give the recording worker to views of
        // later tests.
        QViewQuickSearch::setSearchWorkerFactory({});
        SearchAppTest::TearDown();
    }

    static void useWorker(bool slow)
    {
        // Replaces the factory set before, so a test that needs the slow worker calls this before
        // it creates its view. The index service is passed on as the worker's monitor pause hook.
        QViewQuickSearch::setSearchWorkerFactory([slow](seek::Database *catalogue, IndexService *service) {
            return new RecordingSearchWorker(catalogue, service, slow);
        });
    }

    // A view whose index is ready and idle.
    static bool makeReady(QViewQuickSearch &view)
    {
        // Both conditions are awaited, so that a later isBusy() speaks of the search and not of
        // indexing.
        view.beginSilentIndex();
        return waitFor([&] { return view.isIndexReady() && !view.isBusy(); });
    }

    // An answer with the ids of the catalogue's records whose names contain `part`.
    static SearchResultDataPtr answerOf(QViewQuickSearch &view, const char *part)
    {
        auto data = std::make_shared<SearchResultData>();
        data->mode = SearchResultData::IdList;
        data->ids = std::make_shared<FileIdList>();
        seek::Database *db = view.catalogue();
        // Held for the whole walk, so that the ids, the paths and the layout generation below
        // describe one state of the catalogue.
        std::lock_guard<std::mutex> lock(db->catalogueMutex);
        for (quint32 id = 0; id < db->records.size(); ++id) {
            // An id is the record's position in the catalogue. The match is case-sensitive and
            // runs over the whole path, so a folder name containing `part` counts as well.
            if (QString::fromStdString(db->recordPath(id)).contains(QLatin1String(part)))
                data->ids->push_back(id);
        }
        data->totalCount = data->ids->size();
        // Ids mean something only in the layout they were read from; this number lets the view
        // notice that they have been renumbered since.
        data->catalogEpoch = db->layoutGeneration.load();
        return data;
    }

    static void answer(QViewQuickSearch &view, const SearchResultDataPtr &data, quint64 generation)
    {
        // Emits the worker's own signal in its place, so the view receives the answer as it would
        // a real one. The generation is the caller's choice, which is how late answers are played.
        emit view.searchWorker()->searchFinished(data, 3, generation);
    }
};

} // namespace

TEST_F(QuickSearchFlow, KeystrokesWithinTheDebounceDispatchOneSearchOfTheWholeText)
{
    QViewQuickSearch view;
    ASSERT_TRUE(makeReady(view));
    QTest::keyClicks(view.queryEdit(), QStringLiteral("fo"));
    QTest::keyClick(view.queryEdit(), Qt::Key_O);
    EXPECT_TRUE(RecordingSearchWorker::requests().isEmpty()); // no work on any keystroke
    EXPECT_FALSE(view.isBusy());
    ASSERT_TRUE(waitFor([] { return !RecordingSearchWorker::requests().isEmpty(); }));
    // The extra wait leaves time for a second search to show up, in case a keystroke had started
    // one of its own.
    QTest::qWait(350);
    const QList<Request> requests = RecordingSearchWorker::requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).query, QStringLiteral("foo"));
    EXPECT_EQ(requests.at(0).generation, view.generation());
    EXPECT_TRUE(view.isBusy());
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("正在搜索中…"));
    EXPECT_FALSE(view.statusRow()->isHidden());

    // Clearing the box returns to idle, and a late answer is dropped.
    view.queryEdit()->clear();
    // This generation was the current one until the box was cleared. The answer has real rows, so
    // if it were accepted hasResults() would turn true.
    answer(view, answerOf(view, "foo"), requests.at(0).generation);
    QTest::qWait(20);
    EXPECT_FALSE(view.isBusy());
    EXPECT_FALSE(view.hasResults());
    EXPECT_TRUE(view.statusRow()->isHidden());
    EXPECT_FALSE(view.flatList()->startHint()->isHidden());
}

TEST_F(QuickSearchFlow, AnAnswerOfAnOlderGenerationNeverReplacesTheNewerOne)
{
    QViewQuickSearch view;
    ASSERT_TRUE(makeReady(view));
    view.applyKeyword(QStringLiteral("foo"));
    view.applyKeyword(QStringLiteral("bar"));
    // Unlike the typed keys above, each applyKeyword call leads to a search of its own, so two
    // requests are expected.
    ASSERT_TRUE(waitFor([] { return RecordingSearchWorker::requests().size() == 2; }));
    const QList<Request> requests = RecordingSearchWorker::requests();
    EXPECT_LT(requests.at(0).generation, requests.at(1).generation);

    answer(view, answerOf(view, "bar"), requests.at(1).generation);
    answer(view, answerOf(view, "foo"), requests.at(0).generation); // arrives after the newer one
    ASSERT_TRUE(waitFor([&] { return view.hasResults(); }));
    QTest::qWait(20);
    // "bar" matches one file and "foo" two, so a total of 1 shows that the newer answer is still
    // in place.
    EXPECT_EQ(view.currentResult()->totalCount, 1u);
    EXPECT_TRUE(view.resultModel()->pathForRow(0).endsWith(QStringLiteral("/bar.txt")));
    EXPECT_FALSE(view.isBusy());
    // Two web rows above the one local row.
    EXPECT_EQ(view.flatList()->flatRowCount(), 3);
    EXPECT_FALSE(view.flatList()->localTable()->isHidden());
}

TEST_F(QuickSearchFlow, AnAnswerOverRenumberedIdsRunsTheQueryAgain)
{
    QViewQuickSearch view;
    ASSERT_TRUE(makeReady(view));
    view.applyKeyword(QStringLiteral("foo"));
    ASSERT_TRUE(waitFor([] { return RecordingSearchWorker::requests().size() == 1; }));
    SearchResultDataPtr stale = answerOf(view, "foo");
    // Being one off, the number no longer fits the catalogue. The search generation is still the
    // right one, so the layout number alone has to make the view refuse these ids.
    stale->catalogEpoch += 1;
    answer(view, stale, RecordingSearchWorker::requests().at(0).generation);
    ASSERT_TRUE(waitFor([] { return RecordingSearchWorker::requests().size() == 2; }));
    EXPECT_EQ(RecordingSearchWorker::requests().at(1).query, QStringLiteral("foo"));
    // The rows of the refused answer are not shown, and the repeated query is left unanswered, so
    // the view stays busy.
    EXPECT_FALSE(view.hasResults());
    EXPECT_TRUE(view.isBusy());
}

TEST_F(QuickSearchFlow, AnAnswerWithoutRowsShowsTheEmptyPage)
{
    QViewQuickSearch view;
    view.resize(640, 600);
    // The window has to be shown, since isVisible() on a child is false as long as its window is
    // hidden.
    view.show();
    ASSERT_TRUE(makeReady(view));
    view.applyKeyword(QStringLiteral(" nothing "));
    ASSERT_TRUE(waitFor([] { return RecordingSearchWorker::requests().size() == 1; }));
    // No path contains this text, so the answer has an empty id list and a total of 0. The title
    // then quotes the query without the blanks around it.
    answer(view, answerOf(view, "nothing-at-all"), RecordingSearchWorker::requests().at(0).generation);
    ASSERT_TRUE(waitFor([&] { return !view.isBusy() && view.flatList()->statePages()->isVisible(); }));
    EXPECT_TRUE(view.flatList()->noResults());
    EXPECT_TRUE(view.flatList()->statePages()->isVisible());
    EXPECT_EQ(view.flatList()->statePages()->currentIndex(), 1);
    EXPECT_EQ(view.flatList()->emptyTitle()->text(), QStringLiteral("未找到「nothing」相关结果"));
}

TEST_F(QuickSearchFlow, ShutDownStopsASlowSearchAndBothThreads)
{
    useWorker(true);
    QViewQuickSearch view;
    ASSERT_TRUE(makeReady(view));
    // Taken now, because searchWorker() is null after the shut-down. The QPointer turns null if
    // the thread object is deleted, which tells a stopped thread from a destroyed one.
    QThread *searchThread = view.searchWorker()->thread();
    QPointer<QThread> watched(searchThread);
    view.applyKeyword(QStringLiteral("foo"));
    // The shut-down has to meet a search in its loop. Without this wait it could come before the
    // worker had started, and the test would prove nothing about cancelling.
    ASSERT_TRUE(waitFor([] { return RecordingSearchWorker::s_running.load(); }));
    QElapsedTimer clock;
    clock.start();
    view.shutdown();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(RecordingSearchWorker::s_running.load());
    EXPECT_TRUE(view.isShutDown());
    EXPECT_EQ(view.searchWorker(), nullptr);
    ASSERT_TRUE(watched); // still the view's child: it stopped in time
    EXPECT_TRUE(watched->isFinished());
    EXPECT_NE(view.catalogue(), nullptr); // nothing overran, nothing abandoned
    view.shutdown();                      // a second call does nothing
}

TEST_F(QuickSearchFlow, ANewSearchForgetsTheActiveRowOfTheOldResult)
{
    QViewQuickSearch view;
    ASSERT_TRUE(makeReady(view));
    view.applyKeyword(QStringLiteral("foo"));
    ASSERT_TRUE(waitFor([] { return RecordingSearchWorker::requests().size() == 1; }));
    answer(view, answerOf(view, "foo"), RecordingSearchWorker::requests().at(0).generation);
    ASSERT_TRUE(waitFor([&] { return view.hasResults(); }));
    // Two web rows come first, so flat index 3 is local row 1.
    view.flatList()->setActiveFlatIndex(3, false); // the second local row
    ASSERT_EQ(view.flatList()->activeFlatIndex(), 3);

    view.applyKeyword(QStringLiteral("bar"));
    // The old index must be gone before the answer for "bar" arrives, or the Return below would
    // act on a row of the old list.
    EXPECT_EQ(view.flatList()->activeFlatIndex(), -1); // not moved onto a web row
    QTest::keyClick(view.queryEdit(), Qt::Key_Return); // searches again instead of opening anything
    // The three requests are "foo", "bar" from applyKeyword and "bar" again from Return.
    ASSERT_TRUE(waitFor([] { return RecordingSearchWorker::requests().size() == 3; }));
    EXPECT_EQ(RecordingSearchWorker::requests().at(2).query, QStringLiteral("bar"));
}

TEST_F(QuickSearchFlow, IndexNewsWhileIdleShowsForTwoAndAHalfSeconds)
{
    QViewQuickSearch view;
    ASSERT_TRUE(makeReady(view));
    auto news = [&](const char *text) {
        // Called by name through the meta-object, so onIndexStatusChanged has to stay a slot or
        // invokable that takes one QString.
        QMetaObject::invokeMethod(&view, "onIndexStatusChanged", Q_ARG(QString, QString::fromUtf8(text)));
    };
    news("正在更新 C: …");
    EXPECT_EQ(view.notice(), QStringLiteral("正在更新 C: …"));
    EXPECT_FALSE(view.statusRow()->isHidden());
    // The first text would end at 2500 ms. The second comes at 1500 ms and is still there at 3000
    // ms, so it must have restarted the time and runs until about 4000 ms.
    QTest::qWait(1500);
    news("索引已更新");
    QTest::qWait(1500); // 3000 ms after the first: the second still shows
    EXPECT_EQ(view.notice(), QStringLiteral("索引已更新"));
    ASSERT_TRUE(waitFor([&] { return view.notice().isEmpty(); }, 3000));
    EXPECT_TRUE(view.statusRow()->isHidden());
}

// The tree has two folders; one watch is all the system allows here.
TEST_F(QuickSearchFlow, PastTheWatchLimitTheStatusLineSaysThatLiveUpdatesAreLimited)
{
    // Both settings hold for the whole process and are made before the view exists, so that its
    // index starts watching under them.
    platform::setDefaultJournalMode(platform::JournalMode::Inotify);
    platform::setInotifyWatchLimit(1);
    {
        // The inner scope destroys the view before the settings are put back, so it runs under the
        // limit for its whole life.
        QViewQuickSearch view;
        ASSERT_TRUE(makeReady(view));
        EXPECT_TRUE(waitFor([&] { return view.notice().contains(QLatin1String("fs.inotify.max_user_watches")); }));
        EXPECT_TRUE(view.notice().contains(QStringLiteral("实时更新受限")));
        EXPECT_FALSE(view.statusRow()->isHidden());
        view.shutdown();
    }
    platform::setInotifyWatchLimit(0);
    platform::setDefaultJournalMode(platform::JournalMode::Automatic);
}

TEST_F(QuickSearchFlow, AnInputMethodCompositionHoldsTheWindowSizeBackUntilItEnds)
{
    QViewQuickSearch view;
    QSignalSpy geometry(&view, &QViewQuickSearch::sigCompactGeometryNeeded);
    // A non-empty preedit text with no commit string puts the box into composition.
    QInputMethodEvent compose(QStringLiteral("bao"), {});
    QCoreApplication::sendEvent(view.queryEdit(), &compose);
    // Asks for a new layout in the middle of the composition. The view has to hold it back, so no
    // geometry request may appear during the wait.
    view.applyKeyword(QString());
    QTest::qWait(30);
    EXPECT_TRUE(geometry.isEmpty());
    EXPECT_TRUE(view.flatList()->isLayoutSuspended());

    // This event has no preedit text and carries the final string, which ends the composition. The
    // layout is released at once, while the geometry request may follow a little later.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("报告"));
    QCoreApplication::sendEvent(view.queryEdit(), &commit);
    EXPECT_FALSE(view.flatList()->isLayoutSuspended());
    ASSERT_TRUE(waitFor([&] { return !geometry.isEmpty(); }, 1000));
    // Leaves time for a second request to arrive before they are counted.
    QTest::qWait(30);
    EXPECT_EQ(geometry.size(), 1); // coalesced into one request
    EXPECT_EQ(view.queryText(), QStringLiteral("报告"));
}

#include "QuickSearchFlowTest.moc"
