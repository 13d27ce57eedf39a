// The HTTPS client against the local test server: default and caller header
// lines, status handling, redirects and certificate checks.
#include "core/Network/HttpClient.h"
#include "tests/support/ServerScope.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using testsupport::RecordedRequest;

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &s = server.server();
        s.Get("/ok", [](const httplib::Request &, httplib::Response &res) { res.set_content("hello", "text/plain"); });
        s.Post("/ok", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("got:" + req.body, "text/plain");
        });
        for (int code : {204, 404, 500}) {
            s.Get("/status/" + std::to_string(code), [code](const httplib::Request &, httplib::Response &res) {
                res.status = code;
                if (code != 204)
                    res.set_content("reply " + std::to_string(code), "text/plain");
            });
        }
        // /hop/<n> redirects to /hop/<n-1>; /hop/0 redirects to /ok.
        s.Get(R"(/hop/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            const int n = std::stoi(req.matches[1]);
            res.set_redirect(n == 0 ? "/ok" : "/hop/" + std::to_string(n - 1), 302);
        });
        s.Get("/loop", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop", 302); });
        s.Post(R"(/moved/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.set_redirect("/ok", std::stoi(req.matches[1]));
        });
        s.Get("/cross", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("https://localhost:" + std::to_string(server.port()) + "/ok", 302);
        });
        s.Get("/plain", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/ok", 302);
        });
        ASSERT_TRUE(server.start());
        scope.pointAt(server);
    }

    QString url(const char *path) const { return server.baseUrl() + QString::fromLatin1(path); }

    QList<RecordedRequest> requestsTo(const QByteArray &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : server.requests()) {
            if (r.path == path)
                out.append(r);
        }
        return out;
    }

    testsupport::TestHttpsServer server;
    ServerScope scope;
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
    ASSERT_TRUE(client.post(url("/ok"), "again"));

    const QList<RecordedRequest> reqs = requestsTo("/ok");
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
    EXPECT_FALSE(withToken.headers.contains("accept-language"));

    const RecordedRequest &plain = reqs.at(2);
    EXPECT_FALSE(plain.headers.contains("json"));
    EXPECT_FALSE(plain.headers.contains("x-injected"));
    EXPECT_EQ(plain.headers.value("accept-language"), QByteArray("zh-cn"));
    EXPECT_FALSE(plain.headers.contains("expect"));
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
        EXPECT_EQ(client.lastResult, CURLE_OK) << c.path;
        EXPECT_EQ(client.responseCode, c.code) << c.path;
        if (!c.body.isEmpty())
            EXPECT_EQ(client.body, c.body) << c.path;
        EXPECT_TRUE(httpGetText(url(c.path)).isEmpty()) << c.path;
    }
    EXPECT_EQ(httpGetText(url("/ok")), QByteArray("hello"));
}

TEST_F(HttpClientTest, ReplyLongerThanTheLimitFails)
{
    HttpClient exact;
    exact.maxBodyBytes = 5;
    EXPECT_TRUE(exact.get(url("/ok")));
    EXPECT_EQ(exact.body, QByteArray("hello"));

    HttpClient shorter;
    shorter.maxBodyBytes = 4;
    EXPECT_FALSE(shorter.get(url("/ok")));
    EXPECT_EQ(shorter.lastResult, CURLE_WRITE_ERROR);
}

TEST_F(HttpClientTest, RedirectsAreFollowedOverHttpsOnly)
{
    HttpClient client;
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

TEST_F(HttpClientTest, RedirectedPostKeepsOrDropsItsBodyByStatus)
{
    const struct
    {
        int code;
        QByteArray method;
        QByteArray reply;
    } cases[] = {
        {301, "GET", "hello"}, {302, "GET", "hello"}, {303, "GET", "hello"},
        {307, "POST", "got:data"}, {308, "POST", "got:data"},
    };
    for (const auto &c : cases) {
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
    client.addHeader("json:secret-token");
    ASSERT_TRUE(client.get(url("/cross"))); // to localhost: it is dropped
    const QList<RecordedRequest> landed = requestsTo("/ok");
    ASSERT_EQ(landed.size(), 2);
    EXPECT_EQ(landed.at(0).headers.value("json"), QByteArray("secret-token"));
    EXPECT_FALSE(landed.at(1).headers.contains("json"));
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
    EXPECT_NE(client.lastResult, CURLE_OK);
    EXPECT_TRUE(client.body.isEmpty());
    EXPECT_TRUE(httpGetText(url("/ok")).isEmpty());
}
