// The HTTPS client against the local test server: default and caller header
// lines, status handling, redirects and certificate checks.
#include "core/Network/HttpClient.h"
#include "tests/support/ServerScope.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using testsupport::RecordedRequest;

// Starts a separate HTTPS server for each test, so recorded requests do not leak from one test
// into the next.
class HttpClientTest : public ::testing::Test
{
protected:
    // Routes are registered before the server starts. Handlers that need the port read it when a
    // request arrives, because it is not known until then.
    void SetUp() override
    {
        auto &s = server.server();
        s.Get("/ok",
              [](const httplib::Request &, httplib::Response &res) { res.set_content("hello", "text/plain"); });
        s.Post("/ok", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("got:" + req.body, "text/plain");
        });
        for (int code : {204, 404, 500}) {
            s.Get("/status/" + std::to_string(code), [code](const httplib::Request &, httplib::Response &res) {
                res.status = code;
                // A 204 reply carries no content, so it gets no body here.
                if (code != 204)
                    res.set_content("reply " + std::to_string(code), "text/plain");
            });
        }
        // /hop/<n> redirects to /hop/<n-1>; /hop/0 redirects to /ok.
        s.Get(R"(/hop/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            const int n = std::stoi(req.matches[1]);
            res.set_redirect(n == 0 ? "/ok" : "/hop/" + std::to_string(n - 1), 302);
        });
        // Redirects to itself, so the chain ends only when the client's redirect limit stops it.
        s.Get("/loop", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop", 302); });
        s.Post(R"(/moved/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.set_redirect("/ok", std::stoi(req.matches[1]));
        });
        // Reaches the same server and port under another host name, so a client that compares
        // hosts sees a change of host.
        s.Get("/cross", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("https://localhost:" + std::to_string(server.port()) + "/ok", 302);
        });
        s.Get("/plain", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/ok", 302);
        });
        // "hello" with its length declared, in a type that is never compressed.
        s.Get("/exact", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("hello", "application/octet-stream");
        });
        // "hello" in two chunks, without a declared length.
        s.Get("/chunked", [](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink &sink) {
                sink.write("hel", 3);
                sink.write("lo", 2);
                sink.done();
                return true;
            });
        });
        if (m_misbehaving)
            server.addMisbehavingRoutes();
        // A fatal failure here leaves SetUp at once, so the scope is not pointed at a server that
        // failed to start, and the test body is skipped.
        ASSERT_TRUE(server.start());
        scope.pointAt(server);
    }

    QString url(const char *path) const { return server.baseUrl() + QString::fromLatin1(path); }

    // Matches the whole path and keeps the order of the server's record, so tests can index the
    // result by the order of their calls. An unmatched path gives an empty list.
    QList<RecordedRequest> requestsTo(const QByteArray &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : server.requests()) {
            if (r.path == path)
                out.append(r);
        }
        return out;
    }

    // Declared before the scope and therefore destroyed after it, so the server outlives the scope
    // that was pointed at it.
    testsupport::TestHttpsServer server;
    ServerScope scope;
    bool m_misbehaving = false;
};

// The same server with the routes of a broken or hostile server.
class HttpClientLimits : public HttpClientTest
{
protected:
    // The constructor runs before SetUp, so the flag is already set when SetUp decides which
    // routes to add.
    HttpClientLimits() { m_misbehaving = true; }
};

} // namespace

TEST_F(HttpClientTest, DefaultAndCallerHeaderLines)
{
    HttpClient client;
    ASSERT_TRUE(client.get(url("/ok")));
    EXPECT_EQ(client.body, QByteArray("hello"));
    EXPECT_EQ(client.responseCode, 200);

    client.addHeader("json:secret-token");
    client.addHeader("Content-Type:text/plain");
    ASSERT_TRUE(client.post(url("/ok"), "payload"));
    EXPECT_EQ(client.body, QByteArray("got:payload"));

    // The caller's lines are for one request only; a line that would smuggle
    // in another header is not sent at all.
    client.addHeader("json:abc\r\nX-Injected: 1");
    // The rejected line does not count as a caller line: this request goes out with the default
    // accept-language again, as the third record shows.
    ASSERT_TRUE(client.post(url("/ok"), "again"));

    const QList<RecordedRequest> reqs = requestsTo("/ok");
    // Fatal, because the lookups by index below need all three requests.
    ASSERT_EQ(reqs.size(), 3);
    const RecordedRequest &get = reqs.at(0);
    EXPECT_EQ(get.method, QByteArray("GET"));
    EXPECT_EQ(get.headers.value("accept-language"), QByteArray("zh-cn"));
    EXPECT_EQ(get.headers.value("content-type"), QByteArray("text/plain"));
    EXPECT_EQ(get.headers.value("user-agent"),
              QByteArray("Mozilla / 5.0 (Windows NT 10.0; WOW64; Trident / 7.0; rv:11.0) like Gecko"));
    EXPECT_FALSE(get.headers.value("accept-encoding").isEmpty());

    const RecordedRequest &withToken = reqs.at(1);
    EXPECT_EQ(withToken.headers.value("json"), QByteArray("secret-token"));
    // Caller lines take the place of this default instead of being added to it.
    EXPECT_FALSE(withToken.headers.contains("accept-language"));

    const RecordedRequest &plain = reqs.at(2);
    EXPECT_FALSE(plain.headers.contains("json"));
    EXPECT_FALSE(plain.headers.contains("x-injected"));
    EXPECT_EQ(plain.headers.value("accept-language"), QByteArray("zh-cn"));
    EXPECT_FALSE(plain.headers.contains("expect"));
    // The GET above offers compression, while this POST must not.
    EXPECT_FALSE(plain.headers.contains("accept-encoding"));
}

TEST_F(HttpClientTest, OnlyStatus200IsSuccess)
{
    const struct
    {
        const char *path;
        long code;
        QByteArray body;
    } cases[] = {
        {"/status/204", 204, ""},
        {"/status/404", 404, "reply 404"},
        {"/status/500", 500, "reply 500"},
        {"/nothing-here", 404, ""},
    };
    for (const auto &c : cases) {
        HttpClient client;
        EXPECT_FALSE(client.get(url(c.path))) << c.path;
        // The transfer itself worked, so lastResult stays at CURLE_OK and the HTTP failure shows
        // only in the return value and responseCode.
        EXPECT_EQ(client.lastResult, CURLE_OK) << c.path;
        EXPECT_EQ(client.responseCode, c.code) << c.path;
        // An empty expected body means "not compared", which leaves the server free to word its
        // reply to an unknown path.
        if (!c.body.isEmpty())
            EXPECT_EQ(client.body, c.body) << c.path;
        EXPECT_TRUE(httpGetText(url(c.path)).isEmpty()) << c.path;
    }
    EXPECT_EQ(httpGetText(url("/ok")), QByteArray("hello"));
}

TEST_F(HttpClientTest, RedirectsAreFollowedOverHttpsOnly)
{
    HttpClient client;
    // Four redirects in all: /hop/3 to /hop/2, /hop/1, /hop/0 and then /ok. The default limit must
    // allow at least that many.
    ASSERT_TRUE(client.get(url("/hop/3")));
    EXPECT_EQ(client.body, QByteArray("hello"));
    EXPECT_EQ(requestsTo("/ok").size(), 1);

    client.maxRedirects = 3;
    EXPECT_FALSE(client.get(url("/loop")));
    EXPECT_EQ(client.lastResult, CURLE_TOO_MANY_REDIRECTS);

    // A redirect to plain http is refused before anything is sent there.
    server.clearRequests();
    client.addHeader("json:secret-token");
    EXPECT_FALSE(client.get(url("/plain")));
    EXPECT_EQ(client.lastResult, CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HttpClientTest, AChainOfMaxRedirectsHopsIsFollowedAndOneMoreIsNot)
{
    // /hop/<n> takes n + 1 redirects to reach /ok.
    const struct
    {
        int maxRedirects;
        const char *path;
        bool ok;
    } cases[] = {
        {0, "/ok", true},     {0, "/hop/0", false}, {3, "/hop/2", true},
        {3, "/hop/3", false}, {10, "/hop/9", true}, {10, "/hop/10", false},
    };
    for (const auto &c : cases) {
        HttpClient client;
        client.maxRedirects = c.maxRedirects;
        EXPECT_EQ(client.get(url(c.path)), c.ok) << c.path << " max " << c.maxRedirects;
        EXPECT_EQ(client.lastResult, c.ok ? CURLE_OK : CURLE_TOO_MANY_REDIRECTS) << c.path;
        if (c.ok)
            EXPECT_EQ(client.body, QByteArray("hello")) << c.path;
    }
}

TEST_F(HttpClientTest, RedirectedPostKeepsOrDropsItsBodyByStatus)
{
    // 301, 302 and 303 turn the POST into a GET without a body, so the reply is "hello". 307 and
    // 308 repeat the POST with its data, so the reply is "got:data".
    const struct
    {
        int code;
        QByteArray method;
        QByteArray reply;
    } cases[] = {
        {301, "GET", "hello"},     {302, "GET", "hello"},     {303, "GET", "hello"},
        {307, "POST", "got:data"}, {308, "POST", "got:data"},
    };
    for (const auto &c : cases) {
        // Each case must find exactly one request at /ok, so the landing of the previous case has
        // to go first.
        server.clearRequests();
        HttpClient client;
        const QString u = url("/moved/") + QString::number(c.code);
        ASSERT_TRUE(client.post(u, "data")) << c.code;
        EXPECT_EQ(client.body, c.reply) << c.code;
        const QList<RecordedRequest> landed = requestsTo("/ok");
        ASSERT_EQ(landed.size(), 1) << c.code;
        EXPECT_EQ(landed.at(0).method, c.method) << c.code;
    }
}

TEST_F(HttpClientTest, SessionHeaderStaysOnTheRequestedHost)
{
    HttpClient client;
    client.addHeader("json:secret-token");
    ASSERT_TRUE(client.get(url("/hop/1"))); // same host: the line goes along
    // Added again because the first request used up the line.
    client.addHeader("json:secret-token");
    ASSERT_TRUE(client.get(url("/cross"))); // to localhost: it is dropped
    const QList<RecordedRequest> landed = requestsTo("/ok");
    ASSERT_EQ(landed.size(), 2);
    EXPECT_EQ(landed.at(0).headers.value("json"), QByteArray("secret-token"));
    EXPECT_FALSE(landed.at(1).headers.contains("json"));
    // The host header may also carry the port, so only the nine characters of the name are
    // compared.
    EXPECT_EQ(landed.at(1).headers.value("host").left(9), QByteArray("localhost"));
    for (const RecordedRequest &r : requestsTo("/hop/0"))
        EXPECT_EQ(r.headers.value("json"), QByteArray("secret-token"));
}

TEST_F(HttpClientTest, CertificatesAreVerified)
{
    // Without the test authority (the system bundle) the server is not trusted.
    scope.writeSettings(server.baseUrl().mid(8), QString());
    HttpClient client;
    EXPECT_FALSE(client.get(url("/ok")));
    // Any curl error will do, as the test does not depend on one particular code.
    EXPECT_NE(client.lastResult, CURLE_OK);
    EXPECT_TRUE(client.body.isEmpty());
    EXPECT_TRUE(httpGetText(url("/ok")).isEmpty());
}

TEST_F(HttpClientLimits, RepliesAreBoundedInSize)
{
    // Read from a fresh client, so the table below uses the real default, 16 MiB or 16777216
    // bytes.
    const qint64 defaultLimit = HttpClient().maxReplyBytes;
    EXPECT_EQ(defaultLimit, 16 * 1024 * 1024);
    const struct
    {
        const char *path;
        qint64 limit;
        bool ok;
        bool beforeTheBody; // refused on the declared length
    } cases[] = {
        {"/exact", 5, true, false},   // declared length at the limit
        {"/exact", 4, false, true},   // one byte over
        {"/chunked", 5, true, false}, // received bytes at the limit
        {"/chunked", 4, false, false},
        {"/misbehave/endless", defaultLimit, false, false},
        {"/misbehave/declared-huge", defaultLimit, false, true},
        {"/misbehave/gzip-bomb", defaultLimit, false, false},
    };
    for (const auto &c : cases) {
        const std::string name = std::string(c.path) + " limit " + std::to_string(c.limit);
        HttpClient client;
        client.maxReplyBytes = c.limit;
        EXPECT_EQ(client.get(url(c.path)), c.ok) << name;
        if (c.ok) {
            EXPECT_EQ(client.body, QByteArray("hello")) << name;
            continue;
        }
        EXPECT_EQ(client.lastResult, CURLE_FILESIZE_EXCEEDED) << name;
        EXPECT_STREQ(client.errorBuffer, "reply too large") << name;
        // Nothing partial is left behind. For /chunked with a limit of 4, the first chunk's 3
        // bytes fit and the second brings the total to 5, yet the body must end up empty.
        EXPECT_TRUE(client.body.isEmpty()) << name;
        curl_off_t received = -1;
        // Asks the client's own handle, which therefore has to remain valid after get returns.
        curl_easy_getinfo(client.handle, CURLINFO_SIZE_DOWNLOAD_T, &received);
        if (c.beforeTheBody)
            EXPECT_EQ(received, 0) << name;
        else
            EXPECT_LE(received, c.limit + 64 * 1024) << name;
    }
    // The compressed bomb is small: the limit holds the inflated size.
    HttpClient roomy;
    // Set to exactly the inflated size, which must still be accepted.
    roomy.maxReplyBytes = testsupport::TestHttpsServer::kGzipBombBytes;
    ASSERT_TRUE(roomy.get(url("/misbehave/gzip-bomb")));
    EXPECT_EQ(roomy.body.size(), testsupport::TestHttpsServer::kGzipBombBytes);
    EXPECT_EQ(roomy.body.count('\0'), roomy.body.size());
    curl_off_t wire = 0;
    curl_easy_getinfo(roomy.handle, CURLINFO_SIZE_DOWNLOAD_T, &wire);
    // Fewer bytes than the default limit cross the wire, so the refusal in the table above can
    // only come from counting inflated bytes.
    EXPECT_LT(wire, defaultLimit);

    EXPECT_TRUE(httpGetText(url("/misbehave/endless")).isEmpty());
}

TEST_F(HttpClientLimits, StalledAndSilentServersEndTheRequest)
{
    const HttpClient defaults;
    EXPECT_EQ(defaults.connectTimeout, 60);
    // In libcurl's terms, a transfer is given up when it stays below 1 byte per second for 30
    // seconds.
    EXPECT_EQ(defaults.lowSpeedLimit, 1);
    EXPECT_EQ(defaults.lowSpeedTime, 30);

    // Takes the TCP connection and never answers the TLS handshake.
    QTcpServer silent;
    // Nothing accepts the connection in code. The system completes the TCP connect for a listening
    // socket, so the client gets through and then waits for a handshake reply.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString silentUrl = QStringLiteral("https://127.0.0.1:%1/ok").arg(silent.serverPort());
    // Each row shortens one timeout to 2 seconds and keeps the other at its default of 60 or 30,
    // so it is clear which one has to end the request.
    const struct
    {
        const char *name;
        QString url;
        long connectTimeout;
        long lowSpeedTime;
    } cases[] = {
        {"stall after the headers", url("/misbehave/stall-body"), 60, 2},
        {"no reply after the request", url("/misbehave/stall-headers"), 60, 2},
        {"no TLS handshake", silentUrl, 2, 30},
    };
    for (const auto &c : cases) {
        HttpClient client;
        client.connectTimeout = c.connectTimeout;
        client.lowSpeedTime = c.lowSpeedTime;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(client.get(c.url)) << c.name;
        EXPECT_EQ(client.lastResult, CURLE_OPERATION_TIMEDOUT) << c.name;
        // 15 seconds leaves room for a slow machine but is well under the 30 and 60 second
        // defaults, so a request ended by the wrong timeout fails here.
        EXPECT_LT(timer.elapsed(), 15000) << c.name;
    }
}
