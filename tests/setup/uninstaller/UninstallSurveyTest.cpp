// The reason survey: the event's exact text, its encoding, and that it
// goes only over HTTPS and never holds the uninstall up for long.

#include "UninstallerFixture.h"

#include "setup/uninstaller/HttpPostClient.h"
#include "setup/uninstaller/UninstallSurvey.h"

#include <QElapsedTimer>
#include <QRegularExpression>

// Comparing the whole text fixes the key order, the absence of spaces and the final line feed.
// "OSx64" follows mainProgram64Bit and not the system text: it is false here beside "6.1_0_64",
// and true for the second event, which leaves the field at its default.
TEST(UninstallSurvey, TheEventText)
{
    SurveyAnswers empty;
    empty.mainProgram64Bit = false;
    EXPECT_EQ(
        BuildSurveyEvent(empty, QString(), "6.1_0_64"),
        QByteArray(
            "{\"clientid\":1,\"context\":{\"OSx64\":false,\"comment\":\"\",\"contact\":\"\",\"reason\":\"\"},"
            "\"eventId\":101002,\"pcguid\":\"\",\"pcos\":\"6.1_0_64\",\"pcvs\":\"\"}\n"));
    SurveyAnswers full;
    full.comment = QStringLiteral("第一行\n第二行").toUtf8();
    full.contact = "qq:12345";
    full.reasons = QStringLiteral("其他;").toUtf8();
    full.installedVersion = QStringLiteral("3.07.009");
    const QByteArray json = BuildSurveyEvent(full, QStringLiteral("{GUID}"), "6.2_0_64");
    EXPECT_TRUE(json.contains("\"OSx64\":true"));
    EXPECT_TRUE(json.contains(QStringLiteral("\"comment\":\"第一行\\n第二行\"").toUtf8())); // raw UTF-8, \n
    EXPECT_TRUE(json.contains("\"pcguid\":\"{GUID}\",\"pcos\":\"6.2_0_64\",\"pcvs\":\"3.07.009\"}\n"));
}

TEST(UninstallSurvey, StringEscapes)
{
    struct Case
    {
        QByteArray in;
        QByteArray out;
    };
    const Case cases[] = {
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {QByteArray("\x08\x09\x0A\x0C\x0D", 5), "\"\\b\\t\\n\\f\\r\""},
        {QByteArray("\x01\x1F\x0B", 3), "\"\\u0001\\u001F\\u000B\""},
        {"/ \x7F", "\"/ \x7F\""},
        {QByteArray(), "\"\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(JsonString(c.in), c.out);
    }
    EXPECT_EQ(Base64Encode(QByteArray()), QByteArray());
    // Three input bytes (7B 7D 0A) make exactly four characters, so no padding appears.
    EXPECT_EQ(Base64Encode("{}\n"), QByteArray("e30K"));
}

TEST(UninstallSurvey, SystemText)
{
    // Checks the shape alone, since the numbers depend on the machine; "6.1_0_64" would match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+_0_(32|64)$"))
                    .match(QString::fromLatin1(SurveySystemText()))
                    .hasMatch())
        << SurveySystemText().constData();
}

TEST(UninstallSurvey, SentToTheApiHostOverHttpsOnly)
{
    SurveyServer survey;
    ASSERT_TRUE(survey.start());
    UninstallRoot root;
    root.pointAt(survey.server);
    const QString url = SurveyUrl();
    EXPECT_EQ(url, survey.server.baseUrl() + QStringLiteral("/client/postLog?type=1"));
    SurveyAnswers answers;
    answers.reasons = "x;";
    EXPECT_TRUE(PostUninstallSurvey(answers, url));
    const QList<testsupport::RecordedRequest> requests = survey.server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query, QByteArray("type=1"));
    EXPECT_EQ(requests[0].headers.value("content-type"), QByteArray("text/plain"));
    EXPECT_EQ(requests[0].headers.value("accept-language"), QByteArray("zh-cn"));
    EXPECT_TRUE(QByteArray::fromBase64(requests[0].body).contains("\"reason\":\"x;\""));
    // A plain-text address is refused before anything is sent.
    HttpPostClient client;
    // Just the scheme changes. Host and port still lead to the running test server, so the
    // unchanged request count shows that the refusal came before sending.
    QString plain = url;
    plain.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    EXPECT_FALSE(client.Post("e30K", plain));
    EXPECT_EQ(survey.server.requests().size(), 1);
    // Another status than 200 is a failure (and changes nothing).
    survey.status = 500;
    EXPECT_FALSE(PostUninstallSurvey(answers, url));
}

// The server's late answer would be a success after 6.5 seconds. A client without a limit would
// therefore return true within the 7.5 seconds allowed, so it is the false result that proves the
// client gave up first; the time bound leaves 2.5 seconds of slack over the five for a slow
// machine.
TEST(UninstallSurvey, AServerThatDoesNotAnswerHoldsItUpAtMostFiveSeconds)
{
    testsupport::TestHttpsServer server;
    server.server().Post("/client/postLog", [](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(6500));
        res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(server.start());
    UninstallRoot root;
    root.pointAt(server);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(PostUninstallSurvey(SurveyAnswers(), SurveyUrl()));
    EXPECT_LT(timer.elapsed(), 7500);
}
