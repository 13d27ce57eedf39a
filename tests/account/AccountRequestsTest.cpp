// The account requests against the local HTTPS server: what each one sends
// (method, path, query key, headers, the decrypted body) and how each reads
// the replies a broken or refusing server gives.
#include "tests/support/AccountServer.h"

#include "core/Account/QTaskForgetToReset.h"
#include "core/Account/QTaskGetUserInfo.h"
#include "core/Account/QTaskLogout.h"
#include "core/Account/QTaskModifyUserInfo.h"
#include "core/Account/QTaskPhoneCodeLogin.h"
#include "core/Account/QTaskPhoneLogin.h"
#include "core/Account/QTaskPhoneRegister.h"
#include "core/Account/QTaskRefreshImageCode.h"
#include "core/Account/QTaskRefreshVerifyCode.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <functional>

namespace {

// Runs a request to its end on its own thread; the arguments of its one
// result signal (empty when it emitted none).
template<typename Task, typename Signal>
QList<QVariant> run(Task *task, Signal signal)
{
    // QSignalSpy stores arguments as QVariants, so the custom result type must be a registered
    // metatype before the spy records it. Registering it again on each call is harmless.
    qRegisterMetaType<UserInfoRefreshData>("UserInfoRefreshData");
    // The spy is attached before start(), or a result emitted early by the thread would be missed.
    // It records directly in the emitting thread, so no event loop has to run here.
    QSignalSpy spy(task, signal);
    task->start();
    // The thread must have ended before the spy is read and the task deleted, because destroying a
    // running QThread is fatal.
    EXPECT_TRUE(task->wait(60000));
    // takeFirst() removes the one expected emission, so anything still in the spy afterwards is a
    // second result.
    QList<QVariant> args = spy.isEmpty() ? QList<QVariant>() : spy.takeFirst();
    EXPECT_TRUE(spy.isEmpty()) << "more than one result";
    // The helper owns the task: callers pass a fresh object and must not touch it after the call.
    // The returned arguments are copies and outlive it.
    delete task;
    return args;
}

// Text that does not parse, or parses to something other than an object, gives an empty object, so
// a comparison with an expected body fails instead of crashing.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

// Runs a table of requests one after another and compares the first request the server saw with
// the row. A separate run of the long registration then checks the cipher's block structure and
// the profile read that follows.
TEST(AccountRequests, WhatEachRequestSends)
{
    AccountServer server;
    server.reply("/user/login", AccountServer::envelope(0, "ok", "{\"json\":\"tok-login\"}"));
    server.reply("/user/loginByMsg", AccountServer::envelope(0, "ok", "{\"json\":\"tok-sms\"}"));
    // Registration hands over the token as a bare JSON string, while the two logins above wrap it
    // in an object under "json".
    server.reply("/user/regist", AccountServer::envelope(0, "ok", "\"tok-reg\""));
    // The password login, SMS login and registration go on to read the profile, so this path needs
    // an answer for them to finish well.
    server.reply("/user/info", AccountServer::userInfo("13812345678", "nick"));
    server.reply("/user/forget/pwd", AccountServer::envelope(0, "ok"));
    // The wildcard covers the values in the path, such as /2/0/13812345678. The captcha path has
    // no scripted reply in this test, as its row looks only at what was sent.
    server.reply("/api/common/msgCode/*", AccountServer::envelope(0, "sent"));
    server.reply("/user/logout", AccountServer::envelope(0, "ok"));
    server.reply("/user/update", AccountServer::envelope(0, "saved"));
    ASSERT_TRUE(server.start());

    // A password long enough that the JSON takes two RSA blocks (> 117 bytes).
    const QString longPassword = QString(90, QLatin1Char('p'));
    // One row per request. start is a std::function because the rows differ in task type and in
    // result signal, and run() is a template over both.
    struct Case
    {
        const char *name;
        std::function<void()> start;
        QByteArray method;
        // Compared byte for byte, so escapes and the query key matter: the reset row expects
        // tpc_vs where the other rows expect pc_vs. Values must not add path segments: "138/0?1#2"
        // has to arrive as 138%2F0%3F1%232. An empty image code is sent as 0, which keeps the
        // segment count the same.
        QByteArray target;      // path and query as sent
        // Also selects which set of header checks the loop applies, since requests with a token
        // and requests without one carry different headers.
        QByteArray tokenHeader; // "json" header, empty: the default headers
        QJsonObject body;       // decrypted; empty: no body
    } cases[] = {
        {"password login", [] { run(new QTaskPhoneLogin("13812345678", "secret"), &QTaskGetUserInfo::sigResult); },
         "POST", "/user/login?pc_vs=3.07.009", "", QJsonObject{{"tel", "13812345678"}, {"password", "secret"}}},
        {"sms login", [] { run(new QTaskPhoneCodeLogin("13812345678", "123456"), &QTaskGetUserInfo::sigResult); },
         "POST", "/user/loginByMsg?pc_vs=3.07.009", "",
         QJsonObject{{"tel", "13812345678"}, {"msgCode", "123456"}}},
        {"register",
         [&] { run(new QTaskPhoneRegister("13812345678", longPassword, "654321"), &QTaskGetUserInfo::sigResult); },
         "POST", "/user/regist?pc_vs=3.07.009", "",
         QJsonObject{{"tel", "13812345678"},
                     {"password", longPassword},
                     {"rePassword", longPassword},
                     {"msgCode", "654321"}}},
        {"reset",
         [] { run(new QTaskForgetToReset("13812345678", "newpass", "111111"), &QTaskForgetToReset::sigResult); },
         "POST", "/user/forget/pwd?tpc_vs=3.07.009", "",
         QJsonObject{
             {"tel", "13812345678"}, {"msgCode", "111111"}, {"password", "newpass"}, {"rePassword", "newpass"}}},
        {"sms code, no image code",
         [] { run(new QTaskRefreshVerifyCode("13812345678", 2, QString()), &QTaskRefreshVerifyCode::sigResult); },
         "GET",
         "/api/common/msgCode/2/0/13812345678?pc_vs=3.07.009",
         "",
         {}},
        {"sms code, values encoded",
         [] { run(new QTaskRefreshVerifyCode("138/0?1#2", 1, "a b/c"), &QTaskRefreshVerifyCode::sigResult); },
         "GET",
         "/api/common/msgCode/1/a%20b%2Fc/138%2F0%3F1%232?pc_vs=3.07.009",
         "",
         {}},
        {"captcha, phone encoded",
         [] { run(new QTaskRefreshImageCode("139/..", 3, 9), &QTaskRefreshImageCode::sigResult); },
         "GET",
         "/api/common/verifyCode/139%2F../3?pc_vs=3.07.009",
         "",
         {}},
        {"logout",
         [] { run(new QTaskLogout("tok-out"), &QThread::finished); },
         "GET",
         "/user/logout?pc_vs=3.07.009",
         "tok-out",
         {}},
        {"profile save",
         [] {
             // No file is given and the removal flag is true, so nothing is uploaded and the icon
             // is expected as "--".
             run(new QTaskModifyUserInfo("tok-save", "小诺", "我的签名", QString(), true, "浙江,杭州", 2),
                 &QTaskModifyUserInfo::sigResult);
         },
         "POST", "/user/update?pc_vs=3.07.009", "tok-save",
         QJsonObject{
             {"icon", "--"}, {"nickName", "小诺"}, {"note", "我的签名"}, {"address", "浙江,杭州"}, {"gender", 2}}},
    };

    for (const Case &c : cases) {
        // Forgets the requests of the previous row, so that the first one seen below belongs to
        // this row.
        server.clearSeen();
        c.start();
        const QList<AccountServer::Seen> seen = server.seen();
        // Must be an ASSERT: first() on an empty list is undefined behaviour, so the test has to
        // stop here.
        ASSERT_FALSE(seen.isEmpty()) << c.name;
        // Only the first request is compared. The logins and the registration send a profile read
        // after it, which the end of this test checks.
        const AccountServer::Seen &first = seen.first();
        EXPECT_EQ(first.method, c.method) << c.name;
        EXPECT_EQ(first.target, c.target) << c.name;
        // Without a token the request carries accept-language and no "json" header. With one it is
        // the other way round, while the content type is text/plain in both.
        if (c.tokenHeader.isEmpty()) {
            EXPECT_EQ(first.headers.value("content-type"), QByteArray("text/plain")) << c.name;
            EXPECT_EQ(first.headers.value("accept-language"), QByteArray("zh-cn")) << c.name;
            EXPECT_FALSE(first.headers.contains("json")) << c.name;
        } else {
            EXPECT_EQ(first.headers.value("json"), c.tokenHeader) << c.name;
            EXPECT_EQ(first.headers.value("content-type"), QByteArray("text/plain")) << c.name;
            EXPECT_FALSE(first.headers.contains("accept-language")) << c.name;
        }
        if (!c.body.isEmpty()) {
            // The body travels encrypted, so it is compared after decryption. Comparing JSON
            // objects ignores key order but not value types: a gender sent as the text "2" would
            // not equal the number 2.
            const QByteArray plain = server.decrypt(first.body);
            EXPECT_EQ(json(plain), c.body) << c.name << ": " << plain.constData();
        } else {
            // Rows without an expected body are the GET requests, and these must not send even an
            // empty JSON object.
            EXPECT_TRUE(first.body.isEmpty()) << c.name;
        }
    }

    // The long body went as several 128-byte blocks of the 1024-bit key.
    server.clearSeen();
    // The password appears twice in this body, as password and rePassword, so it takes 180 bytes
    // on its own. That is above the 117 that fit one block and gives at least two blocks, or 256
    // bytes of cipher.
    run(new QTaskPhoneRegister("13812345678", longPassword, "654321"), &QTaskGetUserInfo::sigResult);
    // The blocks are joined and sent as Base64, so the length is counted after decoding. value(0)
    // yields a default entry if no request arrived, which then fails the size check instead of
    // crashing.
    const QByteArray cipher = QByteArray::fromBase64(server.seen("/user/regist").value(0).body);
    EXPECT_GT(cipher.size(), 128);
    EXPECT_EQ(cipher.size() % 128, 0);
    // The logins read the profile with the new token.
    const QList<AccountServer::Seen> info = server.seen("/user/info");
    // The list was cleared before the last run, so exactly one profile read is expected. Its
    // "json" header must hold the token that the registration reply has just delivered.
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info.first().headers.value("json"), QByteArray("tok-reg"));
    EXPECT_EQ(info.first().target, QByteArray("/user/info?pc_vs=3.07.009"));
}

// Drives one profile read per row and checks both the result and the number of attempts. HTTP
// errors, unreadable bodies and non-zero codes are tried three times. A reply with a field of the
// wrong type is given up after one request.
TEST(AccountRequests, UserInfoReplies)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    const struct
    {
        const char *name;
        // Used in order over the attempts. Rows with a single reply may still expect three
        // requests, so that reply has to serve each attempt.
        QList<ScriptedReply> replies;
        int code;
        // A refusal by the server keeps its own code and text, as with 1001. Failures found on the
        // client side carry -101 and a fixed text: one for network or server errors, another for
        // malformed data.
        QString message;
        // True for a usable reply even when keys are absent: the body {"data":{}} counts as code 0
        // with an empty message.
        bool valid;
        // Set for code -2 only. Another refusal such as 1001, or a network failure, must not make
        // the stored token count as rejected.
        bool rejected;
        int requests;
    } cases[] = {
        {"http 500", {{500, AccountServer::userInfo("1", "n")}}, -101, "网络错误或服务器错误", false, false, 3},
        {"not json", {{200, "<html>busy</html>"}}, -101, "网络错误或服务器错误", false, false, 3},
        {"refused", {{200, AccountServer::envelope(1001, "账号已冻结")}}, 1001, "账号已冻结", false, false, 3},
        {"token rejected", {{200, AccountServer::envelope(-2, "请重新登录")}}, -2, "请重新登录", false, true, 3},
        {"code as text", {{200, "{\"code\":\"0\",\"message\":\"\"}"}}, -101, "数据异常", false, false, 1},
        {"data not an object",
         {{200, AccountServer::envelope(0, "ok", "\"text\"")}},
         -101,
         "数据异常",
         false,
         false,
         1},
        {"gender as text",
         {{200, AccountServer::envelope(0, "ok", "{\"tel\":\"1\",\"gender\":\"male\"}")}},
         -101,
         "数据异常",
         false,
         false,
         1},
        {"third attempt",
         {{500, ""}, {200, "oops"}, {200, AccountServer::userInfo("13812345678", "nick")}},
         0,
         "ok",
         true,
         false,
         3},
        {"missing keys", {{200, "{\"data\":{}}"}}, 0, "", true, false, 1},
    };
    for (const auto &c : cases) {
        // c refers into the array, so the pointer difference is the row's index, and the trace
        // names it when a check fails.
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        server.reply("/user/info", c.replies);
        server.clearSeen();
        const QList<QVariant> args = run(new QTaskGetUserInfo("tok"), &QTaskGetUserInfo::sigResult);
        // The arguments are indexed below, so a missing result has to end the test here.
        ASSERT_EQ(args.size(), 3) << c.name;
        EXPECT_EQ(args[0].toInt(), c.code) << c.name;
        EXPECT_EQ(args[1].toString(), c.message) << c.name;
        const auto data = args[2].value<UserInfoRefreshData>();
        EXPECT_EQ(data.valid, c.valid) << c.name;
        EXPECT_EQ(data.tokenRejected, c.rejected) << c.name;
        EXPECT_EQ(server.seen("/user/info").size(), c.requests) << c.name;
        // The name is wrapped in a QByteArray because comparing two char pointers would compare
        // addresses. The "missing keys" row is also valid with code 0 but has no fields to check.
        if (c.valid && c.code == 0 && QByteArray(c.name) == "third attempt") {
            EXPECT_EQ(data.tel, QStringLiteral("13812345678"));
            EXPECT_EQ(data.nickName, QStringLiteral("nick"));
            EXPECT_EQ(data.address, QStringLiteral("浙江,杭州"));
            EXPECT_EQ(data.gender, 1);
            // The result carries the token the task was created with, so the receiver gets it
            // together with the profile.
            EXPECT_EQ(data.token, QStringLiteral("tok"));
        }
    }
}

// A login counts only if the profile read after it succeeds: the result then reports the failure
// and leaves the token empty, so a caller cannot keep a half-finished login.
TEST(AccountRequests, LoginWhoseProfileReadFailsCarriesNoToken)
{
    AccountServer server;
    server.reply("/user/login", AccountServer::envelope(0, "ok", "{\"json\":\"tok\"}"));
    server.reply("/user/info", {{500, ""}});
    ASSERT_TRUE(server.start());
    const QList<QVariant> args = run(new QTaskPhoneLogin("13812345678", "pw"), &QTaskGetUserInfo::sigResult);
    EXPECT_EQ(args[0].toInt(), -101);
    EXPECT_TRUE(args[2].value<UserInfoRefreshData>().token.isEmpty());
    // The profile read inside a login is retried like a separate one: three requests for the one
    // failing reply.
    EXPECT_EQ(server.seen("/user/info").size(), 3);

    // A token with a line break from the server never reaches a header.
    server.reply("/user/login", AccountServer::envelope(0, "ok", "{\"json\":\"tok\\r\\nX-Evil: 1\"}"));
    // The three profile reads from the first part would otherwise still be listed and break the
    // check that none was sent.
    server.clearSeen();
    // The reply holds the JSON escapes \r\n, which turn into a real line break only when parsed.
    // The raw bytes show nothing unusual, so the parsed token is what has to be refused.
    const QList<QVariant> evil = run(new QTaskPhoneLogin("13812345678", "pw"), &QTaskGetUserInfo::sigResult);
    EXPECT_EQ(evil[0].toInt(), -101);
    EXPECT_EQ(evil[1].toString(), QStringLiteral("数据异常"));
    EXPECT_TRUE(server.seen("/user/info").isEmpty());

    // Nor does a stored one: /user/info is not asked, the token counts as rejected.
    const QList<QVariant> stored = run(new QTaskGetUserInfo("tok\nX-Evil: 1"), &QTaskGetUserInfo::sigResult);
    // The same code as the "token rejected" row of UserInfoReplies, here produced without any
    // request. This way a caller handles an unusable stored token like one the server turned down.
    EXPECT_EQ(stored[0].toInt(), -2);
    EXPECT_TRUE(stored[2].value<UserInfoRefreshData>().tokenRejected);
    EXPECT_TRUE(server.seen("/user/info").isEmpty());
}

// Follows the cached avatar file through different icon values. In these rows the file stays
// exactly when a download was tried: an icon that is empty, ends in "--" or is plain http is not
// fetched, and the old file goes.
TEST(AccountRequests, AvatarCache)
{
    AccountServer server;
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    server.servePicture("head.png", picture);
    // The content type claims a PNG but the bytes are not one, so the outcome has to depend on
    // decoding the data.
    server.reply("/files/junk.png", {{200, "not a picture", "image/png"}});
    ASSERT_TRUE(server.start());
    const QString cache = server.scope().dir.filePath(QStringLiteral("cache/userhead.png"));
    const struct
    {
        const char *name;
        QString icon;
        bool hasImage;
        bool fileStays;
        bool fetched;
    } cases[] = {
        {"https picture", server.fileUrl("head.png"), true, true, true},
        {"no picture", QStringLiteral("https://example.invalid/a.png--"), false, false, false},
        {"plain http", server.fileUrl("head.png").replace(QStringLiteral("https:"), QStringLiteral("http:")),
         false, false, false},
        {"not a picture", server.fileUrl("junk.png"), false, true, true},
        {"empty", QString(), false, false, false},
    };
    for (const auto &c : cases) {
        // Puts a file in place before each row, so if it is missing afterwards, the task removed
        // it.
        server.scope().dir.writeFile(QStringLiteral("cache/userhead.png"), "old");
        server.reply("/user/info", AccountServer::userInfo("13812345678", "n", c.icon.toUtf8()));
        server.clearSeen();
        const QList<QVariant> args = run(new QTaskGetUserInfo("tok"), &QTaskGetUserInfo::sigResult);
        // Trouble with the picture does not fail the profile read, which reports 0 in each row.
        EXPECT_EQ(args[0].toInt(), 0) << c.name;
        const auto data = args[2].value<UserInfoRefreshData>();
        EXPECT_EQ(data.hasImage, c.hasImage) << c.name;
        // The flag and the image must agree, so a receiver can rely on either.
        EXPECT_EQ(!data.image.isNull(), c.hasImage) << c.name;
        EXPECT_EQ(QFile::exists(cache), c.fileStays) << c.name;
        // Separates "fetched but unusable" from "not asked for at all". The two look the same in
        // hasImage.
        EXPECT_EQ(server.seen("/files/*").isEmpty(), !c.fetched) << c.name;
    }
}

TEST(AccountRequests, CaptchaAndSmsCodeReplies)
{
    AccountServer server;
    QImage captcha(60, 30, QImage::Format_RGB32);
    captcha.fill(Qt::yellow);
    ASSERT_TRUE(server.start());

    // A successful status with an empty body: the reply arrived but holds no picture. That gives
    // -1, unlike the -101 of a failed request further down.
    server.reply("/api/common/verifyCode/*", {{200, "", "image/png"}});
    QList<QVariant> args = run(new QTaskRefreshImageCode("13812345678", 2, 41), &QTaskRefreshImageCode::sigResult);
    EXPECT_EQ(args[0].toInt(), -1);
    EXPECT_EQ(args[1].toInt(), 2);
    EXPECT_TRUE(args[2].value<QImage>().isNull());
    // The last constructor argument comes back unchanged with the result, so a receiver can match
    // the result to its request and tell an older one apart.
    EXPECT_EQ(args[3].toULongLong(), 41u);

    QByteArray png;
    QBuffer buffer(&png);
    // The buffer has to be open for writing, or save() has nowhere to put the PNG bytes.
    buffer.open(QIODevice::WriteOnly);
    captcha.save(&buffer, "PNG");
    // The picture is labelled text/plain and must still load, so the image is recognised by its
    // content and not by the header.
    server.reply("/api/common/verifyCode/*", {{200, png, "text/plain"}});
    args = run(new QTaskRefreshImageCode("13812345678", 3, 42), &QTaskRefreshImageCode::sigResult);
    EXPECT_EQ(args[0].toInt(), 0);
    EXPECT_EQ(args[2].value<QImage>().size(), QSize(60, 30));
    EXPECT_EQ(args[3].toULongLong(), 42u);

    server.reply("/api/common/verifyCode/*", {{502, ""}});
    args = run(new QTaskRefreshImageCode("13812345678", 1, 43), &QTaskRefreshImageCode::sigResult);
    EXPECT_EQ(args[0].toInt(), -101);

    const struct
    {
        // On success the text stays empty even if the server sent one. A message of the wrong type
        // is ignored with code 0, but with code 5 it makes the reply malformed, and -101 replaces
        // the server's code.
        QByteArray reply;
        int code;
        QString text;
    } sms[] = {
        {AccountServer::envelope(0, "已发送"), 0, QString()},
        {AccountServer::envelope(1022, "请输入图形验证码"), 1022, QStringLiteral("请输入图形验证码")},
        {"garbage", -101, QStringLiteral("网络错误或服务器错误")},
        {"{\"code\":0,\"message\":{}}", 0, QString()},
        {"{\"code\":5,\"message\":{}}", -101, QStringLiteral("数据异常")},
    };
    for (const auto &c : sms) {
        SCOPED_TRACE(testing::Message() << "case " << &c - sms);
        server.reply("/api/common/msgCode/*", c.reply);
        args = run(new QTaskRefreshVerifyCode("13812345678", 3, QString()), &QTaskRefreshVerifyCode::sigResult);
        EXPECT_EQ(args[0].toInt(), c.code) << c.reply.constData();
        // The kind passed to the constructor is returned on success and on failure alike.
        EXPECT_EQ(args[1].toInt(), 3);
        EXPECT_EQ(args[2].toString(), c.text) << c.reply.constData();
    }
}

// Covers the two-step save: the picture is uploaded first, and the address from that reply becomes
// the icon of the profile update. The later parts change the removal flag and the upload reply.
TEST(AccountRequests, ProfileSaveUploadsTheAvatarFirst)
{
    AccountServer server;
    server.reply("/api/common/img/upload", AccountServer::envelope(0, "ok", "{\"value\":\"https://cdn/x.png\"}"));
    server.reply("/user/update", AccountServer::envelope(0, "保存成功"));
    ASSERT_TRUE(server.start());
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const QString file = server.scope().dir.filePath(QStringLiteral("cache/userhead_tmp.png"));
    ASSERT_TRUE(picture.save(file));

    QList<QVariant> args = run(new QTaskModifyUserInfo("tok", "n", QString(), file, false, "a,b", 1),
                               &QTaskModifyUserInfo::sigResult);
    EXPECT_EQ(args[0].toInt(), 0);
    EXPECT_EQ(args[1].toString(), QStringLiteral("保存成功"));
    const AccountServer::Seen upload = server.seen("/api/common/img/upload").value(0);
    EXPECT_TRUE(upload.hasFile);
    // Only the file's name is sent, not its local path.
    EXPECT_EQ(upload.fileName, QByteArray("userhead_tmp.png"));
    EXPECT_EQ(upload.fileContentType, QByteArray("image/png"));
    EXPECT_EQ(upload.headers.value("accept"), QByteArray("application/json"));
    // Only the start is compared, because the boundary that follows is generated.
    EXPECT_TRUE(upload.headers.value("content-type").startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(json(server.decrypt(server.seen("/user/update").value(0).body)).value("icon").toString(),
              QStringLiteral("https://cdn/x.png"));

    // Removing the avatar sends "--" even after an upload.
    server.clearSeen();
    run(new QTaskModifyUserInfo("tok", "n", QString(), file, true, "a,b", 1), &QTaskModifyUserInfo::sigResult);
    EXPECT_EQ(server.seen("/api/common/img/upload").size(), 1);
    EXPECT_EQ(json(server.decrypt(server.seen("/user/update").value(0).body)).value("icon").toString(),
              QStringLiteral("--"));

    // An upload answered without an address stops the save.
    server.reply("/api/common/img/upload", AccountServer::envelope(0, "ok", "{}"));
    // Both lists are emptied, so the check that no update was sent is not met by the earlier
    // saves.
    server.clearSeen();
    args = run(new QTaskModifyUserInfo("tok", "n", QString(), file, false, "a,b", 1),
               &QTaskModifyUserInfo::sigResult);
    // The upload reply has code 0, yet lacks "value". The save ends with its own code -102, apart
    // from the -101 of network errors, and the profile is left unsent.
    EXPECT_EQ(args[0].toInt(), -102);
    EXPECT_EQ(args[1].toString(), QStringLiteral("用户头像上传失败"));
    EXPECT_TRUE(server.seen("/user/update").isEmpty());
}

TEST(AccountRequests, NoServerAnswers)
{
    // A machine without network: the host does not resolve or refuses.
    AccountServer server;
    // The server runs only to provide the settings and its CA file. The next line points the
    // requests at port 1 of the loopback address, where normally nothing listens and connections
    // are refused at once.
    ASSERT_TRUE(server.start());
    server.scope().writeSettings(QStringLiteral("127.0.0.1:1"), server.server().caFile());
    const QList<QVariant> login = run(new QTaskPhoneLogin("13812345678", "pw"), &QTaskGetUserInfo::sigResult);
    EXPECT_EQ(login[0].toInt(), -101);
    EXPECT_EQ(login[1].toString(), QStringLiteral("网络错误或服务器错误"));
    const QList<QVariant> captcha =
        run(new QTaskRefreshImageCode("13812345678", 1, 1), &QTaskRefreshImageCode::sigResult);
    EXPECT_EQ(captcha[0].toInt(), -101);
}

// Captures the log during a profile read and searches it for the phone number, nickname and token.
// The values are distinctive, so a match can only come from this request.
TEST(AccountRequests, RepliesWithPersonalDataStayOutOfTheLog)
{
    AccountServer server;
    server.reply("/user/info", AccountServer::userInfo("13899990000", "SecretNick"));
    ASSERT_TRUE(server.start());
    // Debug output of this category is switched on first, as these are the most detailed lines the
    // request can write.
    QLoggingCategory::setFilterRules(QStringLiteral("norvo.account.debug=true"));
    // The handler must be a plain function pointer, so its lambda cannot capture and reaches only
    // statics. The mutex is needed because the task logs from its own thread.
    static QMutex mutex;
    static QStringList lines;
    // Statics survive a repeated run of the test within one process, so old lines are dropped
    // first.
    lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            QMutexLocker locker(&mutex);
            lines << m;
        });
    run(new QTaskGetUserInfo("tok-secret"), &QTaskGetUserInfo::sigResult);
    // Restored before the lines are read, so later messages, including those of failing checks, no
    // longer reach the list.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    const QString all = lines.join(QLatin1Char('\n'));
    // Guards the checks below: with an empty log they would pass without proving anything.
    EXPECT_FALSE(lines.isEmpty());                                                // the request was logged...
    EXPECT_FALSE(all.contains(QStringLiteral("13899990000"))) << qPrintable(all); // ...without its content
    EXPECT_FALSE(all.contains(QStringLiteral("SecretNick")));
    EXPECT_FALSE(all.contains(QStringLiteral("tok-secret")));
}
