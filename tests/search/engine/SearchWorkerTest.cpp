/*
 * Checks the worker that runs queries against a catalogue and reports each result by a signal
 * carrying the data, a number and the request's generation. Most tests call the worker directly on
 * their own thread, so the signal has been recorded by the time the search returns. The last two
 * move it to a thread of its own, where searches are queued and answers come back through a
 * receiver object. Covered are the dropping of outdated requests, the form of the result, the
 * pausing of monitors and cancelling.
 */
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include "SearchTestCatalogue.h"
#include "search/engine/MonitorPauseHook.h"
#include "search/engine/SearchRunState.h"
#include "search/engine/SearchWorker.h"
#include "tests/support/WaitFor.h"

namespace {

// Writes the calls it receives into one log. A test can add its own entries to the same log, which
// shows the order of pausing, answering and resuming.
class RecordingMonitors : public seek::MonitorPauseHook
{
public:
    void pauseMonitors() override { log.push_back("pause"); }
    void resumeMonitors() override { log.push_back("resume"); }
    std::vector<std::string> log;
};

// Takes the result out of the first argument of a recorded signal. The signal at that index must
// already have arrived, so the tests check the count or search synchronously first.
SearchResultDataPtr resultOf(const QSignalSpy &spy, int index = 0)
{
    return spy.at(index).at(0).value<SearchResultDataPtr>();
}

// Records with an odd number go into "sub" and the others into the root, so each holds half when
// the count is even. The folder "sub" gets no record of its own and does not add to the counts.
void fill(seek::Database &db, int records)
{
    const uint32_t root = querytest::addMountedRoot(db);
    const uint32_t sub = querytest::addDir(db, root, "sub");
    for (int i = 0; i < records; ++i)
        querytest::addRec(db, i % 2 ? sub : root, "file" + std::to_string(i) + ".txt");
}

} // namespace

// Once a latest generation is set, only a request with exactly that number runs: with 7 set, both
// 6 and 8 are dropped without a signal. The limit 0 used here means no limit, so all 10 records
// are returned.
TEST(SearchWorker, DropsStaleGenerations)
{
    seek::Database db;
    fill(db, 10);
    SearchWorker worker(&db, nullptr);
    QSignalSpy spy(&worker, &SearchWorker::searchFinished);

    worker.search("file", "", 0, 3); // nothing set yet: runs
    ASSERT_EQ(spy.count(), 1);
    worker.setLatestGeneration(7);
    worker.search("file", "", 0, 6);
    EXPECT_EQ(spy.count(), 1);
    worker.search("file", "", 0, 8);
    EXPECT_EQ(spy.count(), 1);
    worker.search("file", "", 0, 7);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(2).toULongLong(), 7u);
    EXPECT_EQ(resultOf(spy, 1)->mode, SearchResultData::IdList);
    EXPECT_EQ(resultOf(spy, 1)->ids->size(), 10u);
}

// A query that matches everything needs no list of ids: the result gives a range and leaves the
// list null. The limit cuts the range to 200000 while the total still says 300000. A folder
// restriction or a removed record leads to a real id list instead.
TEST(SearchWorker, BareQueryIsAVirtualRange)
{
    seek::Database db;
    fill(db, 300000);
    SearchWorker worker(&db, nullptr);
    QSignalSpy spy(&worker, &SearchWorker::searchFinished);

    worker.search("  *  ", "", 200000, 1);
    ASSERT_EQ(spy.count(), 1);
    SearchResultDataPtr r = resultOf(spy);
    EXPECT_TRUE(r->mode == SearchResultData::AllByName || r->mode == SearchResultData::AllBySlot);
    EXPECT_FALSE(r->ids);
    EXPECT_EQ(r->rangeBegin, 0u);
    EXPECT_EQ(r->rangeEnd, 200000u);
    EXPECT_EQ(r->totalCount, 300000u);
    EXPECT_EQ(r->catalogEpoch, db.layoutGeneration.load());

    // With the search index built, the range must refer to the name order; before that, either
    // order was accepted.
    db.tryEnsureSearchIndex(true);
    worker.search("", "", 0, 2);
    r = resultOf(spy, 1);
    EXPECT_EQ(r->mode, SearchResultData::AllByName);
    EXPECT_EQ(r->rangeEnd, 300000u);

    worker.search("*", "/sub", 200000, 3);
    r = resultOf(spy, 2);
    EXPECT_EQ(r->mode, SearchResultData::IdList);
    // Half of the 300000 records lie in "/sub", which is below the limit, so nothing is cut off.
    EXPECT_EQ(r->ids->size(), 150000u);

    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        db.removeRecord(0);
    }
    worker.search("*", "", 200000, 4);
    r = resultOf(spy, 3);
    EXPECT_EQ(r->mode, SearchResultData::IdList);
    EXPECT_EQ(r->ids->size(), 200000u);
    // For an id list the total is the number of ids after the limit, not the 299999 records left.
    EXPECT_EQ(r->totalCount, 200000u);

    worker.search("*", "", -5, 5); // a negative limit means no limit
    EXPECT_EQ(resultOf(spy, 4)->ids->size(), 299999u);
}

// The answer is sent between pause and resume, so directly connected listeners run while the
// monitors are still paused.
TEST(SearchWorker, PausesTheMonitorsAroundEverySearch)
{
    seek::Database db;
    fill(db, 10);
    RecordingMonitors monitors;
    SearchWorker worker(&db, &monitors);
    QObject::connect(&worker, &SearchWorker::searchFinished, [&] { monitors.log.push_back("finished"); });

    worker.search("file1", "", 0, 1);
    worker.search("*", "", 0, 2);
    worker.setLatestGeneration(9);
    worker.search("x", "", 0, 3); // dropped: no pause either
    EXPECT_EQ(monitors.log,
              (std::vector<std::string>{"pause", "finished", "resume", "pause", "finished", "resume"}));
}

TEST(SearchWorker, NoCatalogueGivesAnEmptyResult)
{
    RecordingMonitors monitors;
    SearchWorker worker(nullptr, &monitors);
    QSignalSpy spy(&worker, &SearchWorker::searchFinished);
    worker.search("abc", "", 0, 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(resultOf(spy)->mode, SearchResultData::NoResult);
    EXPECT_EQ(spy.at(0).at(1).toLongLong(), 0);
    // No "finished" appears because this test connects nothing that would log it; the signal
    // itself was counted above.
    EXPECT_EQ(monitors.log, (std::vector<std::string>{"pause", "resume"}));
}

TEST(SearchWorker, RunsQueuedOnItsThread)
{
    seek::Database db;
    fill(db, 100);
    QThread thread;
    auto *worker = new SearchWorker(&db, nullptr);
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    QObject receiver;
    std::vector<SearchResultDataPtr> answers;
    QObject::connect(worker, &SearchWorker::searchFinished, &receiver,
                     [&](SearchResultDataPtr data, qlonglong, qulonglong) { answers.push_back(data); });
    // Set before the search is queued, with the same number, so that the request is current when
    // the worker's thread reaches it.
    worker->setLatestGeneration(2);
    QMetaObject::invokeMethod(worker, "search", Qt::QueuedConnection, Q_ARG(QString, "file1"), Q_ARG(QString, ""),
                              Q_ARG(int, 200000), Q_ARG(qulonglong, 2));
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0]->ids->size(), 11u); // file1 and file10 .. file19
    thread.quit();
    thread.wait();
}

TEST(SearchWorker, CancelStopsARunningSearch)
{
    // Every name keeps the expression busy for a long time.
    seek::Database db;
    const uint32_t root = querytest::addMountedRoot(db);
    // The 28 letters can be split into groups in 2^27 ways, and the closing "!" makes every split
    // fail, which is what keeps a backtracking matcher busy.
    for (int i = 0; i < 3000; ++i)
        querytest::addRec(db, root, std::string(28, 'a') + "!");
    QThread thread;
    auto *worker = new SearchWorker(&db, nullptr);
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    QObject receiver;
    std::vector<SearchResultDataPtr> answers;
    QObject::connect(worker, &SearchWorker::searchFinished, &receiver,
                     [&](SearchResultDataPtr data, qlonglong, qulonglong) { answers.push_back(data); });
    QMetaObject::invokeMethod(worker, "search", Qt::QueuedConnection, Q_ARG(QString, "regex:^(a+)+$"),
                              Q_ARG(QString, ""), Q_ARG(int, 200000), Q_ARG(qulonglong, 1));
    // Cancelling waits until the run is reported as started, so that it meets a search in progress
    // and not one still in the queue.
    ASSERT_TRUE(waitFor([] { return seek::SearchRunState::instance().isRunning(); }));
    // A queued call would not do: the worker's thread is inside the search and would handle it
    // only after the search had ended.
    worker->cancel(); // called from this thread, as the view does
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    // No name matches this expression, so an empty list alone would look like a completed search;
    // the flag tells the two apart. The list is present even though the run was stopped.
    EXPECT_TRUE(answers[0]->cancelled);
    EXPECT_EQ(answers[0]->mode, SearchResultData::IdList);
    EXPECT_TRUE(answers[0]->ids->empty());
    thread.quit();
    thread.wait();
}
