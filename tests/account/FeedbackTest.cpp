// The feedback dialog's checks and the request its task sends.
#include "account/QDialogFeedback.h"
#include "account/QTaskFeedback.h"
#include "core/DeviceInfo.h"
#include "tests/support/ServerScope.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/edits/QTextEditKx.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTextCursor>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <httplib.h>

// Checks the dialog's description limits through its submit button, then runs the sending task by
// itself against a local HTTPS server. Each network test points the settings at an endpoint,
// attaches a signal spy, starts the task and waits for it to end before reading the result. The
// server's recorded request then shows the query, headers and JSON body that were sent. Building
// the body and encoding pictures are also tested directly, without starting the task.
TEST(FeedbackDialog, RefusesShortDescriptionsAndCutsLongOnes)
{
    testsupport::TempInstallDir dir;
    QDialogFeedback dialog(nullptr);
    dialog.show();
    // 476 - 460 and 504 - 488 both give 16, the shadow's total share of the width and of the
    // height.
    EXPECT_EQ(dialog.size(), QSize(476, 504)); // content 460 x 488 and the shadow

    dialog.submitButton()->click();
    EXPECT_TRUE(dialog.descriptionEdit()->warning());
    EXPECT_EQ(dialog.descriptionEdit()->warningText(), QStringLiteral("请描述您遇到的问题"));
    EXPECT_TRUE(dialog.isVisible());

    // 14 characters inside blanks are too few.
    dialog.descriptionEdit()->setPlainText(QStringLiteral("  一二三四五六七八九十一二三四  "));
    dialog.submitButton()->click();
    EXPECT_EQ(dialog.descriptionEdit()->warningText(),
              QStringLiteral("请详细描述您遇到的问题和希望的优化方案（不少于15个字）"));
    EXPECT_TRUE(dialog.isVisible());

    dialog.descriptionEdit()->setPlainText(QString(250, QLatin1Char('x')));
    EXPECT_EQ(dialog.descriptionEdit()->toPlainText(), QString(200, QLatin1Char('x')));
    EXPECT_EQ(dialog.descriptionEdit()->textCursor().position(), 200);
}

TEST(FeedbackTask, SendsTheMessageWithTheClientsIdentity)
{
    testsupport::TestHttpsServer server;
    server.server().Post("/user/putUserOpinion", [](const httplib::Request &, httplib::Response &res) {
        // A code other than 0 with its own message shows that the task hands on the server's
        // answer unchanged.
        res.set_content("{\"code\":7,\"message\":\"收到\"}", "application/json");
    });
    ASSERT_TRUE(server.start());
    ServerScope scope;
    scope.pointAt(server);

    // The picture path does not exist and the contact is empty, so this request covers both
    // missing inputs at once.
    QTaskFeedback task(QStringList{QStringLiteral("/no/such/picture.png")}, QStringLiteral("描述的问题足够长了吧，一共十五个字以上"),
                       QString(), 1);
    // The spy must be attached before start(), or a quick result could be missed. QSignalSpy
    // connects directly, so the signal is recorded without an event loop running here.
    QSignalSpy results(&task, &QTaskFeedback::sigResult);
    task.start();
    ASSERT_TRUE(task.wait(20000));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.at(0).at(0).toInt(), 7);
    EXPECT_EQ(results.at(0).at(1).toString(), QStringLiteral("收到"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    const QUrlQuery query(QString::fromUtf8(requests.first().query));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("pc_vs")), QStringLiteral("3.07.009"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("pcguid")).toLatin1(), deviceId());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("pcos")).toLatin1(), osVersionNumber());
    EXPECT_EQ(QString::fromUtf8(requests.first().headers.value("referer")), QTaskFeedback::requestUrl());
    const QJsonObject body = QJsonDocument::fromJson(requests.first().body).object();
    // QJsonValue::isNull() is false for a member that is absent. The check therefore proves that
    // attachments is sent as an explicit null, not left out and not an empty array.
    EXPECT_TRUE(body.value(QStringLiteral("attachments")).isNull()); // the picture could not be read
    EXPECT_EQ(body.value(QStringLiteral("client")).toInt(), 1);
    EXPECT_EQ(body.value(QStringLiteral("type")).toInt(), 1);
    EXPECT_EQ(body.value(QStringLiteral("contact")).toString(), QString()); // empty, still sent
    EXPECT_EQ(body.value(QStringLiteral("comment")).toString(), QStringLiteral("描述的问题足够长了吧，一共十五个字以上"));
    // The members in alphabetical order, as the JSON library writes them.
    const QByteArray raw = requests.first().body;
    EXPECT_LT(raw.indexOf("attachments"), raw.indexOf("client"));
    // indexOf() gives -1 for a missing name, so this also proves that contact is present. The
    // toString() check above could not, since an absent member reads as an empty string too.
    EXPECT_LT(raw.indexOf("comment"), raw.indexOf("contact"));
    EXPECT_LT(raw.indexOf("contact"), raw.indexOf("type"));
}

TEST(FeedbackTask, ANetworkFailureIsReportedAsMinus101)
{
    testsupport::TestHttpsServer server;
    ASSERT_TRUE(server.start());
    ServerScope scope;
    // The server above supplies just its CA file; the settings name another endpoint, where the
    // connection is expected to fail.
    scope.writeSettings(QStringLiteral("127.0.0.1:1"), server.caFile());
    QTaskFeedback task({}, QStringLiteral("x"), QStringLiteral("y"), 1);
    QSignalSpy results(&task, &QTaskFeedback::sigResult);
    task.start();
    ASSERT_TRUE(task.wait(40000));
    // A failure must also end in exactly one result signal, because a caller waiting for it has
    // nothing else to go by.
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.at(0).at(0).toInt(), QTaskFeedback::NetworkError);
    EXPECT_EQ(results.at(0).at(1).toString(), QStringLiteral("网络错误或服务器错误"));
}

TEST(FeedbackTask, ScreenshotsBecomeDataUrlsByTheirExtension)
{
    testsupport::TempInstallDir dir;
    // The contents are plain text, so the type in the data URL can come only from the file name,
    // and the bytes must be encoded as they are.
    ASSERT_TRUE(dir.writeFile(QStringLiteral("a.PNG"), "png bytes"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("b.jpeg"), "jpeg bytes"));
    EXPECT_EQ(QTaskFeedback::imageToDataUrl(dir.filePath(QStringLiteral("a.PNG"))),
              "data:image/png;base64," + QByteArray("png bytes").toBase64());
    EXPECT_TRUE(QTaskFeedback::imageToDataUrl(dir.filePath(QStringLiteral("b.jpeg"))).startsWith("data:image/jpg;base64,"));
    // An unreadable file gives an empty result, which marks it as one to leave out.
    EXPECT_TRUE(QTaskFeedback::imageToDataUrl(dir.filePath(QStringLiteral("none.png"))).isEmpty());

    QTaskFeedback task({dir.filePath(QStringLiteral("a.PNG")), dir.filePath(QStringLiteral("gone.png"))},
                       QStringLiteral("c"), QStringLiteral("d"), 1);
    // requestBody() can be called without start(), so the body is examined with no network
    // involved.
    const QJsonObject body = QJsonDocument::fromJson(task.requestBody()).object();
    ASSERT_TRUE(body.value(QStringLiteral("attachments")).isArray());
    // Of two paths one is missing: it is skipped and the other is still sent. Null takes the
    // array's place when no picture can be read, as the first task test shows.
    EXPECT_EQ(body.value(QStringLiteral("attachments")).toArray().size(), 1);
}
