// The holiday reply table, the request gate, and the download task against
// the local HTTPS server.
#include "core/QStaticManager.h"
#include "tests/support/TempInstallDir.h"
#include "tests/support/TestHttpsServer.h"
#include "todo/data/HolidayReply.h"
#include "todo/data/QHolidayData.h"
#include "todo/data/QHolidayRequestGate.h"
#include "todo/data/QTaskRefreshHoliday.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

namespace {

// Owns the parsed records and frees them at the end of its scope, so a failed ASSERT that leaves a
// test early does not leak them.
struct ParseResult
{
    bool ok = false;
    QList<QHolidayData *> records;
    ~ParseResult() { qDeleteAll(records); }
};

// The body is read up to its first zero byte, which makes the empty string an empty reply.
void parse(const char *body, int year, ParseResult *out)
{
    out->ok = holidayreply::parse(QByteArray(body), year, &out->records);
}

} // namespace

TEST(HolidayReply, Table)
{
    // What a hostile server may send: 1,001 nested arrays in 2 KB.
    const QByteArray deep = "{\"year\":2024,\"days\":" + QByteArray(1001, '[') + QByteArray(1001, ']') + "}";
    // The rows hold plain pointers, and the last one points into deep, so deep has to live as long
    // as the table.
    const struct
    {
        const char *name;
        const char *body;
        int records; // -1: rejected
    } cases[] = {
        {"two days", R"({"year":2024,"days":[{"name":"国庆节","date":"2024-10-01","isOffDay":true},
                         {"name":"国庆节","date":"2024-10-12","isOffDay":false}]})",
         2},
        {"comments and extra keys",
         "// dataset\n{\"$schema\":\"x\",\"year\":2024,\"papers\":[],"
         "\"days\":[{\"name\":\"a\",\"date\":\"2024-01-01\",\"isOffDay\":1} /* ok */]}",
         1},
        {"year mismatch", R"({"year":2023,"days":[{"name":"a","date":"2023-01-01","isOffDay":true}]})", -1},
        {"year as text", R"({"year":"2024","days":[{"name":"a","date":"2024-01-01","isOffDay":true}]})", -1},
        {"year missing", R"({"days":[{"name":"a","date":"2024-01-01","isOffDay":true}]})", -1},
        {"days missing", R"({"year":2024})", -1},
        {"days null", R"({"year":2024,"days":null})", -1},
        {"days an object", R"({"year":2024,"days":{"name":"a"}})", -1},
        {"days empty", R"({"year":2024,"days":[]})", -1},
        {"a bad element after a good one",
         R"({"year":2024,"days":[{"name":"a","date":"2024-01-01","isOffDay":true},{"name":"b","date":"2024-01-02"}]})",
         -1},
        {"isOffDay a string", R"({"year":2024,"days":[{"name":"a","date":"2024-01-01","isOffDay":"true"}]})", -1},
        {"isOffDay null", R"({"year":2024,"days":[{"name":"a","date":"2024-01-01","isOffDay":null}]})", -1},
        {"name a number", R"({"year":2024,"days":[{"name":1,"date":"2024-01-01","isOffDay":true}]})", -1},
        {"element not an object", R"({"year":2024,"days":["2024-01-01"]})", -1},
        {"not JSON", "<html>busy</html>", -1},
        {"a JSON array", "[1,2]", -1},
        {"empty", "", -1},
        {"1001 nested arrays", deep.constData(), -1},
    };
    for (const auto &c : cases) {
        ParseResult r;
        // The year asked for is the same in every row, so the 2023 reply fails although its own
        // year and dates agree.
        parse(c.body, 2024, &r);
        EXPECT_EQ(r.ok, c.records > 0) << c.name;
        // A rejected reply must leave the list empty, even where a good element came before the
        // bad one: -1 becomes 0 here. Records already built have to be dropped, not handed out.
        EXPECT_EQ(r.records.size(), std::max(c.records, 0)) << c.name;
    }
}

TEST(HolidayReply, NumericFlagsAndFields)
{
    ParseResult r;
    // Numeric flags count as true when not zero. The 0.5 is there because a conversion to int
    // would turn it into 0 and make the day a working day.
    parse(R"({"year":2025,"days":[{"name":"春节","date":"2025-01-28","isOffDay":2},
             {"name":"春节","date":"2025-01-26","isOffDay":0},
             {"name":"x","date":"2025-05-01","isOffDay":0.5},
             {"name":"y","date":"2025-05-02","isOffDay":true}]})",
          2025, &r);
    ASSERT_TRUE(r.ok);
    // Stops the test here if the list is short, since at() must not be called past the end.
    ASSERT_EQ(r.records.size(), 4);
    EXPECT_EQ(r.records.at(0)->name, QStringLiteral("春节"));
    EXPECT_EQ(r.records.at(0)->date, QStringLiteral("2025-01-28"));
    EXPECT_TRUE(r.records.at(0)->isOffDay);
    EXPECT_FALSE(r.records.at(1)->isOffDay);
    EXPECT_TRUE(r.records.at(2)->isOffDay);
    EXPECT_TRUE(r.records.at(3)->isOffDay);

    // A body past the size limit is not read.
    QList<QHolidayData *> none;
    // Apart from its length this is an acceptable reply for 2025, so the rejection can only come
    // from the size. The padding alone fills the limit and the text around it goes past.
    QByteArray big = R"({"year":2025,"days":[{"name":"a","date":"2025-01-01","isOffDay":true}],"pad":")";
    big += QByteArray(int(holidayreply::kMaxReplyBytes), 'x') + "\"}";
    EXPECT_FALSE(holidayreply::parse(big, 2025, &none));
    EXPECT_TRUE(none.isEmpty());
}

TEST(HolidayRequestGate, InFlightAndBackOff)
{
    // The gate reads the time through a lambda that refers to this variable, so adding to now
    // moves the gate's clock without real waiting. It has to be declared before the gate that uses
    // it.
    qint64 now = 1000;
    QHolidayRequestGate gate([&now] { return now; });
    EXPECT_TRUE(gate.mayRequest(2024));
    gate.requestStarted(2024);
    EXPECT_FALSE(gate.mayRequest(2024));
    EXPECT_TRUE(gate.mayRequest(2025)); // years are independent

    gate.requestFinished(2024, false);
    EXPECT_FALSE(gate.mayRequest(2024));
    // The wait counts from the moment the failure is reported, not from the start of the request.
    EXPECT_EQ(gate.retryAt(2024), now + QHolidayRequestGate::kFirstBackOffMs);
    // Tests both sides of the limit: one millisecond early is refused, the exact retry time is
    // allowed.
    now += QHolidayRequestGate::kFirstBackOffMs - 1;
    EXPECT_FALSE(gate.mayRequest(2024));
    now += 1;
    EXPECT_TRUE(gate.mayRequest(2024));

    // Each further failure doubles the wait, up to an hour.
    qint64 expected = QHolidayRequestGate::kFirstBackOffMs;
    // Starts at 2 because the first failure was reported above. The second failure waits twice the
    // first back-off, the third four times, until the cap holds.
    for (int failure = 2; failure <= 10; ++failure) {
        gate.requestStarted(2024);
        gate.requestFinished(2024, false);
        expected = std::min(expected * 2, QHolidayRequestGate::kMaxBackOffMs);
        EXPECT_EQ(gate.retryAt(2024) - now, expected) << failure;
        // Jumps to the retry time, so the next round starts when a request would be allowed again.
        now = gate.retryAt(2024);
    }
    // Makes sure the loop really reached the cap; otherwise the limit would go untested.
    EXPECT_EQ(expected, QHolidayRequestGate::kMaxBackOffMs);

    // Success forgets the failures.
    gate.requestStarted(2024);
    // The clock is not moved after this, so the next check shows that success leaves no wait
    // behind. The failure after it then starts from the first back-off, not from the cap.
    gate.requestFinished(2024, true);
    EXPECT_TRUE(gate.mayRequest(2024));
    gate.requestStarted(2024);
    gate.requestFinished(2024, false);
    EXPECT_EQ(gate.retryAt(2024) - now, QHolidayRequestGate::kFirstBackOffMs);
}

namespace {

// Gives each test its own server, install folder and hit count. The replies are fixed by year, one
// good and the others bad in different ways, so a test picks its case by the year it asks for.
class HolidayTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.server().Get(R"(/holiday/(\d+)\.json)", [this](const httplib::Request &req,
                                                              httplib::Response &res) {
            // 2024 gets a good reply, 2023 a file that names another year, 2030 two megabytes of
            // blanks, and other years a 404.
            const std::string year = req.matches[1];
            ++hits;
            if (year == "2024")
                res.set_content(R"({"year":2024,"days":[{"name":"国庆节","date":"2024-10-01","isOffDay":true}]})",
                                "application/json");
            else if (year == "2023")
                res.set_content(R"({"year":2024,"days":[]})", "application/json");
            else if (year == "2030")
                res.set_content(std::string(2 * 1024 * 1024, ' '), "application/json");
            else
                res.status = 404;
        });
        ASSERT_TRUE(server.start());
        const QByteArray ini = "[Server]\nHolidayBaseUrl=" + server.baseUrl().toUtf8()
                               + "/holiday/\nCaBundle=" + server.caFile().toUtf8() + "\n";
        ASSERT_TRUE(dir.writeFile(QStringLiteral("config/settings.ini"), ini));
        // The settings object is shared by the whole process, so it must read the new file before
        // a task asks for the base URL.
        QStaticManager::instance()->reloadServerSettings();
    }

    // Empties the settings and reloads them, so that later tests do not inherit the address of a
    // server that is gone. This runs before the members are destroyed, while the folder still
    // exists.
    void TearDown() override
    {
        dir.writeFile(QStringLiteral("config/settings.ini"), QByteArray());
        QStaticManager::instance()->reloadServerSettings();
    }

    // Runs one task to its end; the records it delivered, owned by the caller.
    QList<QHolidayData *> runTask(int year, bool *delivered)
    {
        qRegisterMetaType<QList<QHolidayData *>>("QList<QHolidayData*>");
        QTaskRefreshHoliday task(year);
        QList<QHolidayData *> got;
        // The task emits from its own thread while this one blocks in wait() and runs no event
        // loop. A queued slot would not run in time, so the direct connection fills got on the
        // task's thread.
        QObject::connect(
            &task, &QTaskRefreshHoliday::sigResult, &task, [&got](int, QList<QHolidayData *> list) { got = list; },
            Qt::DirectConnection);
        task.start();
        // Once wait() returns true the thread has ended, so got and delivered() can be read
        // without a lock.
        EXPECT_TRUE(task.wait(20000));
        *delivered = task.delivered();
        return got;
    }

    testsupport::TempInstallDir dir;
    testsupport::TestHttpsServer server;
    // Atomic because the handler counts on a server thread while the test reads the value on its
    // own.
    std::atomic<int> hits{0};
};

} // namespace

TEST_F(HolidayTaskTest, FetchesAndKeepsAYear)
{
    EXPECT_EQ(QStaticManager::instance()->holidayBaseUrl(), server.baseUrl() + QStringLiteral("/holiday/"));
    bool delivered = false;
    QList<QHolidayData *> got = runTask(2024, &delivered);
    EXPECT_TRUE(delivered);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.at(0)->date, QStringLiteral("2024-10-01"));
    // The records belong to the caller, so they are freed before got is filled again.
    qDeleteAll(got);

    const QList<testsupport::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).path, QByteArray("/holiday/2024.json"));
    EXPECT_EQ(requests.at(0).headers.value("content-type"), QByteArray("text/plain"));
    EXPECT_FALSE(requests.at(0).headers.contains("accept-language")); // only the one header line

    // The reply is kept, and a fresh copy answers without the network.
    EXPECT_TRUE(QFile::exists(QTaskRefreshHoliday::cacheFilePath(2024)));
    got = runTask(2024, &delivered);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(got.size(), 1);
    qDeleteAll(got);
    // Still one request after two runs, so the second result came from the kept file.
    EXPECT_EQ(hits.load(), 1);
}

TEST_F(HolidayTaskTest, BadRepliesDeliverNothing)
{
    for (int year : {2023 /* another year's empty file */, 2031 /* 404 */, 2030 /* too long */}) {
        // Starts as true so that the check below fails unless the task's own false was copied into
        // it.
        bool delivered = true;
        const QList<QHolidayData *> got = runTask(year, &delivered);
        EXPECT_FALSE(delivered) << year;
        EXPECT_TRUE(got.isEmpty()) << year;
        // A bad reply must not be kept, or it could stand in for a download in a later run.
        EXPECT_FALSE(QFile::exists(QTaskRefreshHoliday::cacheFilePath(year))) << year;
    }
}

TEST_F(HolidayTaskTest, AnOldCopyIsRefreshedAndServesWhenTheDownloadFails)
{
    const int year = QDate::currentDate().year() + 1; // not a past year: copies grow old
    // The top-level year has to match the one asked for, or the copy would be rejected. The day
    // itself is dated 2000 and is still delivered: its date is not compared with the year.
    const QByteArray old = "{\"year\":" + QByteArray::number(year)
                           + ",\"days\":[{\"name\":\"kept\",\"date\":\"2000-01-01\",\"isOffDay\":false}]}";
    const QString path = QTaskRefreshHoliday::cacheFilePath(year);
    ASSERT_TRUE(dir.writeFile(QStringLiteral("cache/holiday/%1.json").arg(year), old));
    QFile file(path);
    // setFileTime() needs an open file, and ReadWrite keeps the content where WriteOnly would
    // truncate it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-8), QFileDevice::FileModificationTime));
    file.close();

    bool delivered = false;
    const QList<QHolidayData *> got = runTask(year, &delivered); // the server answers 404
    // One hit shows that the eight-day-old copy did not stop the download. The name below shows
    // that the copy was used after it failed.
    EXPECT_EQ(hits.load(), 1);
    EXPECT_TRUE(delivered);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.at(0)->name, QStringLiteral("kept"));
    qDeleteAll(got);
}
