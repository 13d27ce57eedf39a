// The login dialog driven like a user would, against the local server:
// password login, SMS-code login through the captcha step, registration and
// the two-step reset; the local checks and the countdown.
#include "tests/support/AccountServer.h"

#include "account/QDialogLogin.h"
#include "account/QImageCodeWidget.h"
#include "account/QLoginTitleBar.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPasswordLineEditKx.h"
#include "widgets/QPushButtonKx.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// Finds a widget by its object name, so these names tie the tests to the dialog. The digit at the
// end goes with the page: 0 password login, 1 SMS-code login, 2 registration, 3 and 4 the two
// reset steps. EXPECT_NE is used because an ASSERT would not compile in a function that returns a
// value.
template<typename T = QLineEditKx>
T *child(QDialogLogin &d, const char *name)
{
    T *w = d.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Takes the first argument of each recorded emission, oldest first. Comparing the whole list
// checks the order and also that no further status was sent.
QList<int> statuses(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toInt();
    return out;
}

// The spy has to be made before the step that closes the dialog, since it records nothing emitted
// before its construction.
bool waitClosed(QSignalSpy &closed)
{
    return waitForCount(closed, 1);
}

// Encodes a real picture, so that the captcha widget gets bytes it can decode. The format is named
// because a buffer has no file extension to derive it from.
QByteArray png()
{
    QImage image(90, 40, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(QDialogLogin, PasswordLogin)
{
    AccountServer server;
    // The replies are used in order: the first attempt gets 1001 and stays on the page, the second
    // gets 0 and ends the dialog.
    server.reply("/user/login", {{200, AccountServer::envelope(1001, "密码错误")},
                                 {200, AccountServer::envelope(0, "ok", "{\"json\":\"tok\"}")}});
    server.reply("/user/info", AccountServer::userInfo("13812345678", "nick"));
    ASSERT_TRUE(server.start());
    // Made before the first click, to catch the 0 that marks the start of a login as well as its
    // outcome, 2 for failed or 3 for logged in.
    QSignalSpy status(QUserManager::instance(), &QUserManager::sigUserStatusChanged);
    QDialogLogin dialog(nullptr);
    dialog.show();
    QSignalSpy closed(&dialog, &QDialogEx::signalClosed);

    child(dialog, "phone0")->setText(QStringLiteral("13812345678"));
    child(dialog, "password0")->setText(QStringLiteral("wrong"));
    auto *login = child<QPushButtonKx>(dialog, "primary0");
    // click() runs the handler directly and no event loop runs before the next checks, so they see
    // the loading state before a result can undo it.
    login->click();
    EXPECT_TRUE(login->isLoading());
    EXPECT_EQ(login->text(), QStringLiteral("登录中…"));
    EXPECT_FALSE(child(dialog, "phone0")->isEnabled());
    auto *error = child<QLabel>(dialog, "error0");
    // Looks every 50 ms, for 10 seconds at most (200 rounds). qWait keeps the event loop running,
    // without which the result could not reach the dialog. Running out of rounds is no failure in
    // itself; the comparison after it reports that.
    for (int i = 0; i < 200 && error->text().isEmpty(); ++i)
        QTest::qWait(50);
    EXPECT_EQ(error->text(), QStringLiteral("密码错误"));
    EXPECT_FALSE(login->isLoading());
    EXPECT_EQ(login->text(), QStringLiteral("登录"));
    EXPECT_TRUE(child(dialog, "password0")->isEnabled());
    EXPECT_EQ(statuses(status), (QList<int>{0, 2}));

    // Enter in the password field submits the page.
    status.clear();
    child(dialog, "password0")->setText(QStringLiteral("right"));
    QTest::keyClick(child(dialog, "password0"), Qt::Key_Return);
    ASSERT_TRUE(waitClosed(closed));
    // 7 is the result after each successful way in: password, SMS code and registration. Closing
    // from the title bar gives 1.
    EXPECT_EQ(dialog.result, 7);
    // The spy was emptied before this attempt; otherwise the list would read {0, 2, 0, 3}.
    EXPECT_EQ(statuses(status), (QList<int>{0, 3}));
    EXPECT_TRUE(QUserManager::instance()->isLoggedIn());
    // The masked form keeps the first three and last four digits: 13812345678 becomes 138****5678.
    EXPECT_EQ(QUserManager::instance()->account(true), QStringLiteral("138****5678"));
}

// The first request for an SMS code is refused with 1022, which brings up the captcha row. The
// second carries the image code and starts the countdown, and only then is the login itself sent.
TEST(QDialogLogin, SmsLoginThroughTheCaptchaStep)
{
    AccountServer server;
    // The star covers the part of the path that varies with the phone number and image code. The
    // same pattern is used later to look the requests up.
    server.reply("/api/common/msgCode/*", {{200, AccountServer::envelope(1022, "需要图形验证码")},
                                           {200, AccountServer::envelope(0, "已发送")}});
    server.reply("/api/common/verifyCode/*", {{200, png(), "image/png"}});
    server.reply("/user/loginByMsg", AccountServer::envelope(0, "ok", "{\"json\":\"tok\"}"));
    server.reply("/user/info", AccountServer::userInfo("13812345678", "nick"));
    ASSERT_TRUE(server.start());
    QDialogLogin dialog(nullptr);
    dialog.show();
    QSignalSpy closed(&dialog, &QDialogEx::signalClosed);
    dialog.setPage(QDialogLogin::PageCodeLogin);
    EXPECT_EQ(dialog.titleBar()->subtitle(), QStringLiteral("使用手机验证码快速登录"));

    child(dialog, "phone1")->setText(QStringLiteral("13812345678"));
    auto *getCode = child<QPushButtonKx>(dialog, "getCode1");
    auto *row = child<QWidget>(dialog, "captchaRow1");
    auto *captcha = child<QImageCodeWidget>(dialog, "captcha1");
    // isHidden() tells the row's own state. isVisible() would also be false for a shown row whose
    // parent is not on screen.
    EXPECT_TRUE(row->isHidden());
    getCode->click();
    EXPECT_EQ(getCode->text(), QStringLiteral("发送中..."));
    EXPECT_FALSE(getCode->isEnabled());
    // 1022: the captcha row comes up with a fresh picture, no message.
    for (int i = 0; i < 200 && captcha->pixmap().isNull(); ++i)
        QTest::qWait(50);
    EXPECT_FALSE(row->isHidden());
    EXPECT_FALSE(captcha->pixmap().isNull());
    EXPECT_TRUE(child<QLabel>(dialog, "error1")->text().isEmpty());
    EXPECT_EQ(getCode->text(), QStringLiteral("获取验证码"));
    // value(0) yields an empty record if nothing was requested, so a missing request fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(server.seen("/api/common/verifyCode/*").value(0).target,
              QByteArray("/api/common/verifyCode/13812345678/1?pc_vs=3.07.009"));

    // From now on an image code is needed.
    server.clearSeen();
    // The row is up and its field empty, so this click ends at the warning. The log was cleared
    // just before, so an empty log shows that the click sent no request.
    getCode->click();
    EXPECT_TRUE(child(dialog, "imageCode1")->warning());
    EXPECT_TRUE(server.seen().isEmpty());
    child(dialog, "imageCode1")->setText(QStringLiteral("7kQ2"));
    getCode->click();
    // smsLeft holds the seconds this button still has to wait. It reads as 0 until the successful
    // reply starts the countdown, also when the property was never set.
    for (int i = 0; i < 200 && getCode->property("smsLeft").toInt() == 0; ++i)
        QTest::qWait(50);
    EXPECT_EQ(getCode->text(), QStringLiteral("60秒"));
    EXPECT_FALSE(getCode->isEnabled());
    EXPECT_TRUE(dialog.countdownTimer()->isActive());
    // The image code travels in the path, in front of the phone number. Index 0 is the second
    // request here, because the log was cleared after the first.
    EXPECT_EQ(server.seen("/api/common/msgCode/*").value(0).target,
              QByteArray("/api/common/msgCode/1/7kQ2/13812345678?pc_vs=3.07.009"));

    child(dialog, "smsCode1")->setText(QStringLiteral("123456"));
    // Key_Enter is the key of the number pad, Key_Return the main one used in the password test.
    // Both have to submit.
    QTest::keyClick(child(dialog, "smsCode1"), Qt::Key_Enter);
    ASSERT_TRUE(waitClosed(closed));
    EXPECT_EQ(dialog.result, 7);
    // The body is sent encrypted, so the server helper decrypts it first. Comparing parsed objects
    // leaves the order of the members out of the check, while an extra member would still fail it.
    const QJsonObject body =
        QJsonDocument::fromJson(server.decrypt(server.seen("/user/loginByMsg").value(0).body)).object();
    EXPECT_EQ(body, (QJsonObject{{"tel", "13812345678"}, {"msgCode", "123456"}}));
}

TEST(QDialogLogin, Registration)
{
    AccountServer server;
    // The token comes as a bare JSON string here, not inside an object as in the login replies.
    // The quotes must not end up in token().
    server.reply("/user/regist", AccountServer::envelope(0, "ok", "\"tok-new\""));
    server.reply("/user/info", AccountServer::userInfo("13700001111", ""));
    ASSERT_TRUE(server.start());
    QSignalSpy status(QUserManager::instance(), &QUserManager::sigUserStatusChanged);
    QDialogLogin dialog(nullptr);
    dialog.show();
    QSignalSpy closed(&dialog, &QDialogEx::signalClosed);
    dialog.setPage(QDialogLogin::PageRegister);
    EXPECT_TRUE(child(dialog, "phone2")->text().isEmpty());

    child(dialog, "phone2")->setText(QStringLiteral("13700001111"));
    child(dialog, "smsCode2")->setText(QStringLiteral("222222"));
    child(dialog, "registerPassword")->setText(QStringLiteral("Abcdefg1"));
    // Differs from the password in its last character only, which is enough for the local check to
    // stop the registration.
    child(dialog, "registerConfirm")->setText(QStringLiteral("Abcdefg2"));
    child<QPushButtonKx>(dialog, "primary2")->click();
    EXPECT_EQ(child(dialog, "registerConfirm")->warningText(), QStringLiteral("两次输入的密码不一致"));
    EXPECT_TRUE(server.seen().isEmpty());

    child(dialog, "registerConfirm")->setText(QStringLiteral("Abcdefg1"));
    // The phone, SMS code and password typed before the refused click are still in place, so
    // correcting the one field is enough.
    child<QPushButtonKx>(dialog, "primary2")->click();
    EXPECT_EQ(child<QPushButtonKx>(dialog, "primary2")->text(), QStringLiteral("注册中..."));
    ASSERT_TRUE(waitClosed(closed));
    EXPECT_EQ(dialog.result, 7);
    EXPECT_EQ(statuses(status), QList<int>{3}); // no "logging in" for a registration
    EXPECT_EQ(QUserManager::instance()->token(), QStringLiteral("tok-new"));
}

// The first page only collects the phone number and SMS code. One request from the second page
// then sends them along with the new password, so a wrong code shows up there.
TEST(QDialogLogin, TwoStepReset)
{
    AccountServer server;
    // The first reply keeps the dialog on the reset page with a message, the second lets the same
    // input through.
    server.reply("/user/forget/pwd",
                 {{200, AccountServer::envelope(3001, "验证码错误")}, {200, AccountServer::envelope(0, "ok")}});
    ASSERT_TRUE(server.start());
    QDialogLogin dialog(nullptr);
    dialog.show();
    dialog.setPage(QDialogLogin::PageFindPassword);
    child(dialog, "phone3")->setText(QStringLiteral("13812345678"));
    // Enter without an SMS code: the warning, and the page stays.
    QTest::keyClick(child(dialog, "phone3"), Qt::Key_Return);
    EXPECT_EQ(child(dialog, "smsCode3")->warningText(), QStringLiteral("请输入短信验证码"));
    EXPECT_EQ(dialog.currentPage(), int(QDialogLogin::PageFindPassword));

    child(dialog, "smsCode3")->setText(QStringLiteral("333333"));
    child<QPushButtonKx>(dialog, "primary3")->click();
    EXPECT_EQ(dialog.currentPage(), int(QDialogLogin::PageResetPassword));
    EXPECT_EQ(child<QLabel>(dialog, "AuthVerifiedPhoneChip")->text(), QStringLiteral("待重置 138****5678"));
    EXPECT_TRUE(server.seen().isEmpty()); // the code is judged by the reset itself

    child(dialog, "newPassword")->setText(QStringLiteral("NewPass1"));
    child(dialog, "newConfirm")->setText(QStringLiteral("NewPass1"));
    auto *reset = child<QPushButtonKx>(dialog, "primary4");
    reset->click();
    // While the request is under way the way back is closed, so the page cannot be left before the
    // answer arrives.
    EXPECT_FALSE(child<QPushButtonKx>(dialog, "resetBack")->isEnabled());
    auto *error = child<QLabel>(dialog, "error4");
    for (int i = 0; i < 200 && error->text().isEmpty(); ++i)
        QTest::qWait(50);
    EXPECT_EQ(error->text(), QStringLiteral("验证码错误"));
    EXPECT_EQ(reset->text(), QStringLiteral("确认重置"));

    // Nothing is typed again: the page has to keep its input after a failure. Success shows as a
    // change of page, so the wait watches that and not the error label.
    reset->click();
    for (int i = 0; i < 200 && dialog.currentPage() != QDialogLogin::PagePasswordLogin; ++i)
        QTest::qWait(50);
    EXPECT_EQ(dialog.currentPage(), int(QDialogLogin::PagePasswordLogin));
    // A reset does not log the user in. It leads to the password page with the phone number and
    // new password filled in, ready to submit.
    EXPECT_EQ(child(dialog, "phone0")->text(), QStringLiteral("13812345678"));
    EXPECT_EQ(child(dialog, "password0")->text(), QStringLiteral("NewPass1"));
    EXPECT_TRUE(child<QPushButtonKx>(dialog, "primary0")->isEnabled());
    const QList<AccountServer::Seen> resets = server.seen("/user/forget/pwd");
    // An ASSERT, because last() must not be called on an empty list. The two entries are the
    // refused attempt and its repeat.
    ASSERT_EQ(resets.size(), 2);
    EXPECT_EQ(resets.last().target, QByteArray("/user/forget/pwd?tpc_vs=3.07.009"));
    EXPECT_EQ(
        QJsonDocument::fromJson(server.decrypt(resets.last().body)).object(),
        (QJsonObject{
            {"tel", "13812345678"}, {"msgCode", "333333"}, {"password", "NewPass1"}, {"rePassword", "NewPass1"}}));
}

TEST(QDialogLogin, LocalChecksSendNothing)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    QString message;
    // Lengths 0, 10 and 12 are turned down, the empty one with its own message. The last row has
    // 11 characters, letters among them, and is expected to pass.
    const struct
    {
        QString phone;
        bool valid;
        QString message;
    } phones[] = {
        {QString(), false, QStringLiteral("请输入手机号")},
        {QStringLiteral("1381234567"), false, QStringLiteral("手机号格式错误")},
        {QStringLiteral("138123456789"), false, QStringLiteral("手机号格式错误")},
        {QStringLiteral("1381234abcd"), true, QString()},
    };
    for (const auto &c : phones) {
        // The index comes from the address of c within the array, so the loop has to go by
        // reference; a copy would give a meaningless number.
        SCOPED_TRACE(testing::Message() << "case " << &c - phones);
        // validatePhone writes to the caller's string. Without the reset, the message of a refused
        // row could still be there when the valid row expects none.
        message.clear();
        EXPECT_EQ(QDialogLogin::validatePhone(c.phone, message), c.valid) << qPrintable(c.phone);
        EXPECT_EQ(message, c.message);
    }

    QDialogLogin dialog(nullptr);
    dialog.show();
    child(dialog, "phone0")->clear();
    // Both fields are empty and both must be marked by this one click, so the check may not stop
    // at the first problem.
    child<QPushButtonKx>(dialog, "primary0")->click();
    EXPECT_EQ(child(dialog, "phone0")->warningText(), QStringLiteral("请输入手机号"));
    EXPECT_EQ(child(dialog, "password0")->warningText(), QStringLiteral("请输入密码"));

    // Get-code with a bad phone and a visible, empty captcha row: both warnings.
    dialog.setPage(QDialogLogin::PageFindPassword);
    child(dialog, "phone3")->setText(QStringLiteral("123"));
    // Shown by hand, in place of a 1022 reply. The visible row is what makes the image code
    // required.
    child<QWidget>(dialog, "captchaRow3")->show();
    child<QPushButtonKx>(dialog, "getCode3")->click();
    EXPECT_EQ(child(dialog, "phone3")->warningText(), QStringLiteral("手机号格式错误"));
    EXPECT_EQ(child(dialog, "imageCode3")->warningText(), QStringLiteral("请输入图形验证码"));
    // Gives a request sent by mistake the time to reach the server; checked at once, the log could
    // be empty merely because it was too early.
    QTest::qWait(100);
    EXPECT_TRUE(server.seen().isEmpty());

    // A login result while another page shows changes nothing.
    dialog.slotLoginResult(0, QString());
    EXPECT_TRUE(dialog.isVisible());
}

// The slots are called directly and no event loop runs, so each slotTimeout() is one second by
// hand and the 90 ticks take no real time.
TEST(QDialogLogin, CountdownAndStaleCaptchas)
{
    testsupport::TempInstallDir dir;
    QDialogLogin dialog(nullptr);
    auto *code1 = child<QPushButtonKx>(dialog, "getCode1");
    auto *code2 = child<QPushButtonKx>(dialog, "getCode2");
    // Success for page 1 starts its button at 60. Page 2 starts 30 ticks later, so one timer
    // serves two countdowns: 30 and 60 at that point, 1 and 31 after 29 more, then 0 and 30.
    dialog.slotUserRefreshVerifyResult(0, 1, QString());
    for (int i = 0; i < 30; ++i)
        dialog.slotTimeout();
    dialog.slotUserRefreshVerifyResult(0, 2, QString());
    EXPECT_EQ(code1->text(), QStringLiteral("30秒"));
    for (int i = 0; i < 29; ++i)
        dialog.slotTimeout();
    EXPECT_EQ(code1->text(), QStringLiteral("1秒"));
    EXPECT_FALSE(code1->isEnabled());
    dialog.slotTimeout(); // the 60th tick
    EXPECT_EQ(code1->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(code1->isEnabled());
    EXPECT_EQ(code2->text(), QStringLiteral("30秒"));
    // The first button is done but the second still has 30 to go, so the timer may stop only when
    // no button is counting any more.
    EXPECT_TRUE(dialog.countdownTimer()->isActive());
    for (int i = 0; i < 30; ++i)
        dialog.slotTimeout();
    EXPECT_FALSE(dialog.countdownTimer()->isActive());

    // Only the answer to the page's latest request is shown.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    auto *captcha = child<QImageCodeWidget>(dialog, "captcha2");
    // The last argument is the number of the request being answered. This page has asked for
    // nothing yet, so its latest number is 0: an answer numbered 5 is dropped, and one numbered 0
    // is shown.
    dialog.slotUserRefreshImageResult(0, 2, image, 5);
    EXPECT_TRUE(captcha->pixmap().isNull());
    dialog.slotUserRefreshImageResult(0, 2, image, 0);
    EXPECT_FALSE(captcha->pixmap().isNull());
    dialog.slotUserRefreshImageResult(-101, 2, QImage(), 0);
    EXPECT_EQ(captcha->errorText(), QStringLiteral("获取失败"));
}

TEST(QDialogLogin, TitleBarCloseGivesOne)
{
    testsupport::TempInstallDir dir;
    QDialogLogin *dialog = new QDialogLogin(nullptr);
    // The clicks wait in the event queue until exec() runs its loop; made before it, they would
    // close a dialog that is not open yet. As the context object, the dialog also cancels the call
    // if it is destroyed first.
    QTimer::singleShot(0, dialog, [dialog] {
        for (QPushButtonKx *b : dialog->titleBar()->findChildren<QPushButtonKx *>())
            b->click();
    });
    // The dialog is made by execLogin itself in real use; here the run of
    // an open dialog is what execLogin waits for.
    EXPECT_EQ(dialog->exec(), 1);
    delete dialog;
}
