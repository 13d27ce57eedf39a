// The usage-event reporter end to end: events reach the local server as
// encrypted POSTs to /client/postLog, in order, only while the worker runs.
#include "core/QLogWorker.h"
#include "core/DeviceInfo.h"
#include "core/Manager/QUserManager.h"
#include "tests/support/ServerScope.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Bodies collected by the server's handler and read by the test. The handler runs on a server
// thread, so the vector is touched under the mutex while requests can still arrive.
struct Received
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> bodies;

    // Waits (generously) until n bodies arrived.
    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before the first wait, so bodies that came in earlier count too.
        // After 30 seconds without enough of them the result is false.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return bodies.size() >= n; });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bodies.size();
    }
};

} // namespace

TEST(QLogWorker, SendsEncryptedEventsInOrderOnlyWhileRunning)
{
    // Declared before the server because the handler holds a reference to it: locals are destroyed
    // in reverse order, so the server goes first.
    Received received;
    testsupport::TestHttpsServer server;
    server.server().Post("/client/postLog", [&](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard<std::mutex> lock(received.mutex);
            received.bodies.push_back(req.body);
        }
        received.changed.notify_all();
        res.set_content("{\"code\":0,\"message\":\"\",\"data\":null}", "application/json");
    });
    ASSERT_TRUE(server.start());
    ServerScope scope;
    scope.pointAt(server);
    // The account has to be in the file before the reload below, since the username of each event
    // is compared with it.
    scope.dir.writeFile(QStringLiteral("config/user.ini"), "[User]\nAccount=13812345678\n");
    QUserManager::instance()->reloadAccount();

    QLogWorker *worker = QLogWorker::instance();
    // This event must be dropped, not kept for later: the first body received has to be the one
    // logged after the start.
    QLogWorker::logEvent(101000, QStringLiteral("before the start"));
    EXPECT_FALSE(worker->isRunning());

    // The result tells whether the worker was already running, so a fresh start returns false and
    // the repeated one below returns true.
    EXPECT_FALSE(worker->startThread());
    QThread *thread = worker->workerThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->objectName(), QStringLiteral("WebLogThread"));
    EXPECT_TRUE(worker->startThread()); // a second start changes nothing
    EXPECT_EQ(worker->workerThread(), thread);

    QLogWorker::logEvent(101000, QStringLiteral("主程序启动"));
    QLogWorker::logResultEvent(102101, -1, QStringLiteral("clientid:7,reason:userCanceled"));
    QLogWorker::logEvent(102005, QStringLiteral("开启桌面管理"));
    // Waits for all three before stopping, so that the later count of exactly 3 says something
    // about the event logged after the stop.
    ASSERT_TRUE(received.waitFor(3));

    worker->stopThread();
    EXPECT_FALSE(worker->isRunning());
    EXPECT_EQ(worker->workerThread(), nullptr);
    QLogWorker::logEvent(102006, QStringLiteral("after the stop"));
    // Gives anything queued to this thread a chance to run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 3u);

    const QList<testsupport::RecordedRequest> reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3);
    for (const auto &r : reqs) {
        EXPECT_EQ(r.method, QByteArray("POST"));
        EXPECT_EQ(r.path, QByteArray("/client/postLog"));
        EXPECT_EQ(r.query, QByteArray("pc_vs=3.07.009"));
        EXPECT_EQ(r.headers.value("content-type"), QByteArray("text/plain"));
        EXPECT_EQ(r.headers.value("accept-language"), QByteArray("zh-cn"));
    }

    // What each event must contain, in the order of logging. The ret of 0 in the plain events is a
    // filler that is not compared.
    const struct
    {
        int eventId;
        QString comment;
        int type;
        int ret; // only for result events
    } expected[] = {
        {101000, QStringLiteral("主程序启动"), 0, 0},
        {102101, QStringLiteral("clientid:7,reason:userCanceled"), 1, -1},
        {102005, QStringLiteral("开启桌面管理"), 0, 0},
    };
    // The order of arrival is the order of logging, so body i belongs to expected entry i. Each
    // body is decrypted from Base64 with the keys of the scope before it is parsed.
    for (int i = 0; i < 3; ++i) {
        const QByteArray plain = scope.keys.decryptBase64(QByteArray::fromStdString(received.bodies[size_t(i)]));
        ASSERT_FALSE(plain.isEmpty()) << i;
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(plain, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << plain.constData();
        const auto &e = expected[i];
        EXPECT_EQ(o.value("eventId").toInt(), e.eventId) << i;
        EXPECT_EQ(o.value("clientid").toInt(), 1);
        EXPECT_EQ(o.value("pcvs").toString(), QStringLiteral("3.07.009"));
        EXPECT_EQ(o.value("pcguid").toString().toLatin1(), deviceId());
        EXPECT_EQ(o.value("pcguid").toString().size(), 32);
        EXPECT_EQ(o.value("pcmacaddr").toString().toLatin1(), macAddressText());
        EXPECT_EQ(o.value("pcos").toString().toLatin1(), osDescription());
        EXPECT_EQ(o.value("username").toString(), QStringLiteral("13812345678"));
        const QJsonObject context = o.value("context").toObject();
        EXPECT_EQ(context.value("comment").toString(), e.comment) << i;
        EXPECT_EQ(context.value("type").toInt(), e.type) << i;
        // A plain event must lack the member altogether; a ret of 0 would not do. The result event
        // carries type 1 and here ret -1.
        EXPECT_EQ(context.contains("ret"), e.type == 1) << i;
        if (e.type == 1)
            EXPECT_EQ(context.value("ret").toInt(), e.ret);
        // The seven plain members checked above and the context make eight, so an additional
        // member would fail here.
        EXPECT_EQ(o.keys().size(), 8) << plain.constData();
    }
    // Compact JSON, members in name order, as the server has always received it.
    const QByteArray first = scope.keys.decryptBase64(QByteArray::fromStdString(received.bodies[0]));
    // Compares the text itself, since the parsed checks above cannot notice spaces or a different
    // order of members.
    EXPECT_TRUE(first.startsWith("{\"clientid\":1,\"context\":{\"comment\":\"主程序启动\",\"type\":0},"
                                 "\"eventId\":101000,\"pcguid\":\""))
        << first.constData();

    // The worker can be started again after a stop.
    EXPECT_FALSE(worker->startThread());
    // The list of bodies is not cleared, so the wait below asks for four: the three from the first
    // run and this one.
    QLogWorker::logEvent(101000, QStringLiteral("again"));
    ASSERT_TRUE(received.waitFor(4));
    // The worker is a shared instance that outlives this test, so it is stopped before the server
    // and the scope go away.
    worker->stopThread();
}
