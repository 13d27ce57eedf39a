// The test server itself: a real TLS request through libcurl, verified
// against the test authority, and refused without it.
#include "tests/support/TestHttpsServer.h"

#include <QFile>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// The write callback for libcurl. The data has no closing zero, so it is appended by length, and
// any return value other than the number of bytes offered would abort the transfer.
size_t collect(char *data, size_t size, size_t n, void *out)
{
    static_cast<std::string *>(out)->append(data, size * n);
    return size * n;
}

// Performs one GET with certificate and host name checks on. The body is appended, so a caller
// that reuses its string clears it first. An empty caFile leaves libcurl with its default
// authorities.
CURLcode get(const QString &url, const QString &caFile, std::string *body, long *status)
{
    CURL *curl = curl_easy_init();
    const QByteArray u = url.toUtf8();
    const QByteArray ca = QFile::encodeName(caFile);
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    // Turns a server that hangs into a failed request after 10 seconds.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    curl_easy_cleanup(curl);
    return rc;
}

} // namespace

TEST(TestHttpsServer, ServesVerifiedTlsToLibcurl)
{
    testsupport::TestHttpsServer srv;
    srv.server().Get("/hello", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("{\"code\":0}", "application/json");
    });
    srv.server().Post(
        "/post", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    ASSERT_TRUE(srv.start());

    std::string body;
    long status = 0;
    ASSERT_EQ(get(srv.baseUrl() + QStringLiteral("/hello?pc_vs=3.07.009"), srv.caFile(), &body, &status),
              CURLE_OK);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "{\"code\":0}");
    ASSERT_EQ(srv.requests().size(), 1);
    // The server records the path and the query apart, without the question mark.
    EXPECT_EQ(srv.requests().at(0).path, QByteArray("/hello"));
    EXPECT_EQ(srv.requests().at(0).query, QByteArray("pc_vs=3.07.009"));

    // A request's body is recorded with it.
    {
        CURL *curl = curl_easy_init();
        const QByteArray u = (srv.baseUrl() + QStringLiteral("/post")).toUtf8();
        const QByteArray ca = QFile::encodeName(srv.caFile());
        std::string answer;
        curl_easy_setopt(curl, CURLOPT_URL, u.constData());
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        // Setting the fields is what makes this a POST. libcurl keeps only the pointer, which a
        // string literal outlives.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "name=value");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
        curl_easy_cleanup(curl);
    }
    // The list grows in order of arrival: the GET is entry 0 and this POST entry 1.
    ASSERT_EQ(srv.requests().size(), 2);
    EXPECT_EQ(srv.requests().at(1).body, QByteArray("name=value"));

    // Without the test authority the certificate is not trusted.
    body.clear();
    // An existing but empty file, because with an empty name get() would not set an authority file
    // at all and would test the system's default store instead.
    const QString emptyCa = srv.caFile() + QStringLiteral(".none");
    QFile f(emptyCa);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_NE(get(srv.baseUrl() + QStringLiteral("/hello"), emptyCa, &body, &status), CURLE_OK);
}
