// The feedback dialog: the description limits, choosing and removing
// screenshots, what reaches the local server, and a message that could not
// be sent being reported while the dialog stays open.
#include "tests/support/AccountServer.h"

#include "account/FeedbackScreenshotSlot.h"
#include "account/FeedbackUploadAddSlot.h"
#include "account/QDialogFeedback.h"
#include "account/QDialogWeChat.h"
#include "core/Account/FeedbackRules.h"
#include "core/DeviceInfo.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/edits/QTextEditKx.h"
#include "widgets/frameless/FileDialogs.h"
#include "widgets/frameless/MessageDialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <QUrl>

namespace {

// Drives the feedback dialog against a local scripted server without a window ever waiting for a
// person. Answers installs global hooks that reply to modal dialogs and to the file chooser and
// record what they were asked, so a test queues paths in it, calls the dialog's slots and compares
// the recorded texts. It must exist before the dialog acts and outlive it, which the tests ensure
// by declaring it first. Sending is asynchronous: a test waits until isSending() is false and then
// reads the requests the server has seen.
struct Answers
{
    // The lists texts, details and flags grow together, one entry per message box, so an index
    // means the same box in the three of them until a test clears one list alone.
    QStringList texts;
    QStringList details;
    QList<int> flags;
    QStringList windows;
    QStringList chosen; // one answer of the file dialog per entry, paths one per line

    Answers()
    {
        QDialogEx::setExecAnswer([this](QDialogEx *d) {
            if (auto *box = qobject_cast<MessageDialog *>(d)) {
                texts << box->messagePlainText();
                // A box without a detail label still adds an empty string, which keeps details
                // aligned with texts and flags.
                details << (box->detailLabel() ? box->detailLabel()->text() : QString());
                flags << box->flags();
            } else {
                // A dialog that is not a MessageDialog is recorded by class name, which is enough
                // to prove that it was opened.
                windows << QString::fromLatin1(d->metaObject()->className());
            }
            return 1;
        });
        filedialogs::setAnswer(
            [this](filedialogs::Kind kind, const QString &caption, const QString &, const QString &filter) {
                // These checks run at each opening of the file dialog, so a changed caption or
                // filter fails whichever test opened it.
                EXPECT_EQ(kind, filedialogs::Kind::OpenFiles);
                EXPECT_EQ(caption, QStringLiteral("选择问题截图"));
                EXPECT_EQ(filter, QStringLiteral("图片文件 (*.png *.jpg *.jpeg)"));
                // Entries are used up in order, one per opening; with none left the answer is an
                // empty string.
                return chosen.isEmpty() ? QString() : chosen.takeFirst();
            });
    }
    ~Answers()
    {
        // The hooks capture this, so they have to be cleared before the object goes; otherwise the
        // next modal dialog would call into a destroyed Answers.
        QDialogEx::setExecAnswer({});
        filedialogs::setAnswer({});
    }
};

// Creates a file of exactly the given size and returns its path. The content is a run of 'p' bytes
// whatever the suffix, so tests that list such files depend on path and size, not on a picture
// that can be decoded.
QString file(const AccountServer &server, const QString &name, qint64 size)
{
    testsupport::TempInstallDir &dir = const_cast<AccountServer &>(server).scope().dir;
    QByteArray bytes(int(size), 'p');
    dir.writeFile(name, bytes);
    return dir.filePath(name);
}

QList<FeedbackScreenshotSlot *> thumbnails(QDialogFeedback &d)
{
    // A widget released with deleteLater() stays a child until its DeferredDelete event is
    // delivered. Delivering these events first keeps findChildren() from counting tiles that are
    // already on their way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return d.screenshotRow()->findChildren<FeedbackScreenshotSlot *>();
}

bool hasAddSlot(QDialogFeedback &d)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return d.screenshotRow()->findChild<FeedbackUploadAddSlot *>() != nullptr;
}

void click(QWidget *w)
{
    // A release without a press is enough for the slots under test. Its buttons argument is
    // NoButton because the left button is already up when a release arrives.
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(10, 10), w->mapToGlobal(QPoint(10, 10)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

bool waitSent(QDialogFeedback &d)
{
    // qWaitFor() keeps processing events, which lets the reply reach the dialog. It returns false
    // after 30 seconds, so callers assert on the result before reading anything else.
    return QTest::qWaitFor([&] { return !d.isSending(); }, 30000);
}

} // namespace

TEST(QDialogFeedback, DescriptionLimits)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    Answers answers;
    QDialogFeedback dialog(nullptr);
    EXPECT_EQ(dialog.size(), QSize(476, 504));
    QTextEditKx *edit = dialog.descriptionEdit();

    // The limit counts characters, not bytes: 250 Chinese characters are cut to 200, although
    // those take 600 bytes in UTF-8. The cursor has to end up behind the last character kept.
    edit->setPlainText(QString(250, QChar(0x6587)));
    EXPECT_EQ(edit->toPlainText(), QString(200, QChar(0x6587)));
    EXPECT_EQ(edit->textCursor().position(), 200);

    // The last row is 18 characters long, 2 + 14 + 2, and would pass a minimum of 15 if blanks
    // counted. Its refusal shows that the text is trimmed before it is measured.
    const struct
    {
        QString text;
        QString warning;
    } refused[] = {
        {QString(), QStringLiteral("请描述您遇到的问题")},
        {QStringLiteral("   \n "), QStringLiteral("请描述您遇到的问题")},
        {QStringLiteral("  ") + QString(14, QChar(0x95EE)) + QStringLiteral("  "),
         QStringLiteral("请详细描述您遇到的问题和希望的优化方案（不少于15个字）")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.text.toStdString());
        edit->setPlainText(c.text);
        // Clearing the warning first makes sure that the one seen below comes from this submission
        // and not from the previous row.
        edit->setWarning(false);
        dialog.onSubmitClicked();
        EXPECT_TRUE(edit->warning());
        EXPECT_EQ(edit->warningText(), c.warning);
        EXPECT_FALSE(dialog.isSending());
    }
    // A request sent by mistake would need a moment to arrive; without this pause the empty list
    // below would prove little.
    QTest::qWait(50);
    EXPECT_TRUE(server.seen("/user/putUserOpinion").isEmpty());
    // A refused description is marked at the edit field, so no message box may have been opened.
    EXPECT_TRUE(answers.texts.isEmpty());
}

TEST(QDialogFeedback, ChoosingAndRemovingScreenshots)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    const QString a = file(server, QStringLiteral("a.png"), 10);
    const QString b = file(server, QStringLiteral("b.jpg"), 20);
    const QString c = file(server, QStringLiteral("c.png"), 30);
    // The three sizes sit around the limit: exactly on it, one byte above and five bytes above.
    // The first must be accepted and the other two refused.
    const QString exact = file(server, QStringLiteral("exact.png"), feedback::kMaximumScreenshotBytes);
    const QString big = file(server, QStringLiteral("big.png"), feedback::kMaximumScreenshotBytes + 1);
    const QString big2 = file(server, QStringLiteral("big2.png"), feedback::kMaximumScreenshotBytes + 5);

    Answers answers;
    QDialogFeedback dialog(nullptr);
    EXPECT_EQ(dialog.screenshotHint()->text(),
              QDialogFeedback::fieldLabelText(QStringLiteral("问题截图"), QStringLiteral("（0/3，单张 < 2MB）")));
    EXPECT_TRUE(thumbnails(dialog).isEmpty());
    EXPECT_TRUE(hasAddSlot(dialog));

    // Every chosen file too large: one message, nothing added.
    answers.chosen << big << big + QLatin1Char('\n') + big2;
    // The first opening returns one oversized path and the second returns two. Each gives a single
    // box, and the expected wording differs between one file and several.
    dialog.onUploadAddClicked();
    dialog.onUploadAddClicked();
    EXPECT_EQ(answers.texts, QStringList({QStringLiteral("您选择的图片大小超过了2MB,无法上传，请重新选择。"),
                                          QStringLiteral("您选择的图片大小超均过了2MB,无法上传，请重新选择。")}));
    EXPECT_TRUE(dialog.screenshots().isEmpty());

    // One too large among others: filtered with a message; exactly 2 MiB is fine.
    answers.texts.clear();
    answers.flags.clear();
    answers.chosen << a + QLatin1Char('\n') + big + QLatin1Char('\n') + exact;
    dialog.onUploadAddClicked();
    EXPECT_EQ(answers.texts, QStringList(QStringLiteral("您选择的图片中有1张大小超过了2MB,将被自动过滤掉。")));
    EXPECT_EQ(answers.flags, QList<int>({0x30}));
    // The accepted paths keep the order in which they were chosen, with the oversized one in the
    // middle dropped.
    EXPECT_EQ(dialog.screenshots(), QStringList({a, exact}));
    EXPECT_EQ(thumbnails(dialog).size(), 2);

    // A listed path adds nothing and says nothing.
    answers.texts.clear();
    answers.chosen << a;
    dialog.onUploadAddClicked();
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_EQ(dialog.screenshots(), QStringList({a, exact}));

    // Three files for the last place: the message, then only the first.
    answers.chosen << b + QLatin1Char('\n') + c + QLatin1Char('\n') + exact;
    // Two of three places are taken, so 3 - 2 = 1 is left. The path in exact is already listed but
    // still counts among the three chosen files in the message.
    dialog.onUploadAddClicked();
    EXPECT_EQ(answers.texts, QStringList(QStringLiteral(
                                 "您选择的图片数（3张）超过了剩余可添加数量（1张）,因此将只添加其中前1张图片。")));
    EXPECT_EQ(dialog.screenshots(), QStringList({a, exact, b}));
    EXPECT_EQ(thumbnails(dialog).size(), 3);
    EXPECT_FALSE(hasAddSlot(dialog));
    // The label holds rich text, so the "<" of the hint has to appear escaped.
    EXPECT_TRUE(dialog.screenshotHint()->text().contains(QStringLiteral("（3/3，单张 &lt; 2MB）")));
    // A full list asks for nothing.
    dialog.onUploadAddClicked();
    EXPECT_EQ(answers.chosen.size(), 0);

    // Clicking a thumbnail removes exactly that path; the add slot returns.
    for (FeedbackScreenshotSlot *tile : thumbnails(dialog))
        if (tile->path() == exact)
            click(tile);
    // The path removed was the middle one of a, exact, b; the others keep their order.
    EXPECT_EQ(dialog.screenshots(), QStringList({a, b}));
    EXPECT_TRUE(hasAddSlot(dialog));
    EXPECT_EQ(thumbnails(dialog).size(), 2);
    dialog.removeScreenshotAt(7); // outside the list: nothing
    EXPECT_EQ(dialog.screenshots().size(), 2);

    // A file that vanished after the size check stops the walk; the hint turns red.
    const QString gone = file(server, QStringLiteral("gone.png"), 5);
    QFile::remove(gone);
    answers.chosen << gone;
    // The path no longer exists when the file dialog hands it over, so the list must stay at two
    // entries.
    dialog.onUploadAddClicked();
    EXPECT_EQ(dialog.screenshots().size(), 2);
    EXPECT_TRUE(dialog.screenshotHint()->styleSheet().contains(QStringLiteral("#E74C3C")));
}

TEST(QDialogFeedback, FeedbackWithScreenshotsReachesTheServer)
{
    AccountServer server;
    server.reply("/user/putUserOpinion", AccountServer::envelope(0, "ok"));
    ASSERT_TRUE(server.start());
    Answers answers;
    // Real pictures are needed here because the uploaded data is decoded again further down.
    QImage shot(40, 30, QImage::Format_RGB32);
    shot.fill(Qt::blue);
    // The upper-case suffix checks that the type is found regardless of case; the .jpeg file below
    // must be announced as image/jpg.
    const QString png = server.scope().dir.filePath(QStringLiteral("Shot.PNG"));
    shot.save(png, "PNG");
    const QString jpeg = server.scope().dir.filePath(QStringLiteral("photo.jpeg"));
    shot.save(jpeg, "JPEG");
    answers.chosen << png + QLatin1Char('\n') + jpeg;

    QDialogFeedback dialog(nullptr);
    dialog.show();
    QSignalSpy closed(&dialog, &QDialogEx::signalClosed);
    dialog.onUploadAddClicked();
    dialog.descriptionEdit()->setPlainText(QStringLiteral("  切换皮肤后分区标题栏的颜色没有更新，需要重启。  "));
    dialog.contactEdit()->setText(QStringLiteral(" qq 10001 "));
    dialog.submitButton()->click();
    // Checked before the event loop runs again, so the sending state has to be set within the
    // click itself.
    EXPECT_TRUE(dialog.isSending());
    EXPECT_TRUE(dialog.submitButton()->isLoading());
    ASSERT_TRUE(waitSent(dialog));

    const QList<AccountServer::Seen> seen = server.seen("/user/putUserOpinion");
    ASSERT_EQ(seen.size(), 1);
    const AccountServer::Seen &s = seen.at(0);
    EXPECT_EQ(s.method, QByteArray("POST"));
    const QByteArray query =
        "/user/putUserOpinion?pc_vs=3.07.009&pcguid=" + deviceId() + "&pcos=" + osVersionNumber();
    EXPECT_EQ(s.target, query);
    // The part from the first "&" on is "&pcguid=...&pcos=...", so the referer is the feedback
    // page's URL followed by the query without its path and pc_vs.
    EXPECT_EQ(s.headers.value("referer"),
              QStaticManager::instance()->feedbackUrl().toUtf8() + query.mid(query.indexOf('&')));
    EXPECT_FALSE(s.headers.contains("accept-language")); // no default headers beside the one added
    const QJsonObject body = QJsonDocument::fromJson(s.body).object();
    EXPECT_EQ(body.value("comment").toString(), QStringLiteral("切换皮肤后分区标题栏的颜色没有更新，需要重启。"));
    // Unlike the description, which arrives trimmed, the contact is sent with its outer blanks.
    EXPECT_EQ(body.value("contact").toString(), QStringLiteral(" qq 10001 "));
    EXPECT_EQ(body.value("type").toInt(), 1);
    EXPECT_EQ(body.value("client").toInt(), 1);
    const QJsonArray attachments = body.value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_TRUE(attachments.at(0).toString().startsWith(QStringLiteral("data:image/png;base64,")));
    EXPECT_TRUE(attachments.at(1).toString().startsWith(QStringLiteral("data:image/jpg;base64,")));
    // Everything after the first comma is the Base64 payload. Decoding it to 40 x 30 shows that
    // the picture arrives intact and at its original size.
    const QByteArray decoded =
        QByteArray::fromBase64(attachments.at(0).toString().section(QLatin1Char(','), 1).toLatin1());
    EXPECT_EQ(QImage::fromData(decoded, "PNG").size(), QSize(40, 30));

    // Sent: a thank-you box, then the dialog closes.
    EXPECT_EQ(answers.texts, QStringList(QStringLiteral("感谢您的反馈，我们会尽快处理！")));
    EXPECT_EQ(closed.count(), 1);
}

TEST(QDialogFeedback, AMessageThatCouldNotBeSentIsReported)
{
    AccountServer server;
    // The replies are used in order by the three submissions below: an HTTP error, a refusal with
    // code 4003 and a success with code 0.
    server.reply("/user/putUserOpinion",
                 {ScriptedReply{500, "{}"},
                  ScriptedReply{200, AccountServer::envelope(4003, "提交过于频繁<br>请稍后")},
                  ScriptedReply{200, AccountServer::envelope(0, "ok")}});
    ASSERT_TRUE(server.start());
    Answers answers;
    const QString a = file(server, QStringLiteral("a.png"), 10);
    answers.chosen << a;
    QDialogFeedback dialog(nullptr);
    dialog.show();
    QSignalSpy closed(&dialog, &QDialogEx::signalClosed);
    dialog.onUploadAddClicked();
    const QString text = QStringLiteral("没有网络的时候提交反馈，应当提示失败并保留内容。");
    dialog.descriptionEdit()->setPlainText(text);

    dialog.onSubmitClicked();
    ASSERT_TRUE(waitSent(dialog));
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(answers.texts.at(0), QStringLiteral("反馈未能提交，请稍后重试。"));
    EXPECT_TRUE(answers.details.at(0).contains(QStringLiteral("网络错误或服务器错误")));
    EXPECT_EQ(answers.flags.at(0), 0x10);
    // After a failure the dialog must be ready for another try: still open, with text and
    // screenshots kept and the button no longer loading.
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.descriptionEdit()->toPlainText(), text);
    EXPECT_EQ(dialog.screenshots(), QStringList(a));
    EXPECT_FALSE(dialog.submitButton()->isLoading());

    // The server's own refusal is shown as plain text.
    dialog.onSubmitClicked();
    ASSERT_TRUE(waitSent(dialog));
    ASSERT_EQ(answers.texts.size(), 2);
    // The reply contains a literal <br>. It must be escaped in the detail label, or the server's
    // text would be interpreted as markup.
    EXPECT_TRUE(answers.details.at(1).contains(QStringLiteral("&lt;br&gt;")))
        << answers.details.at(1).toStdString();
    EXPECT_EQ(closed.count(), 0);

    dialog.onSubmitClicked();
    ASSERT_TRUE(waitSent(dialog));
    EXPECT_EQ(closed.count(), 1);
    // Each submission made exactly one request, so the failed ones were not repeated on their own.
    EXPECT_EQ(server.seen("/user/putUserOpinion").size(), 3);

    // No server at all.
    server.scope().writeSettings(QStringLiteral("127.0.0.1:1"), server.server().caFile());
    QDialogFeedback offline(nullptr);
    offline.show();
    offline.descriptionEdit()->setPlainText(text);
    offline.onSubmitClicked();
    ASSERT_TRUE(waitSent(offline));
    // The list already holds the boxes of the earlier submissions, so the newest entry is the one
    // to compare.
    EXPECT_EQ(answers.texts.last(), QStringLiteral("反馈未能提交，请稍后重试。"));
    EXPECT_TRUE(offline.isVisible());
}

TEST(QDialogFeedback, FooterLinks)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    Answers answers;
    QDialogFeedback dialog(nullptr);
    auto *mail = dialog.findChild<QLabel *>(QStringLiteral("mailLink"));
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(mail->text().contains(QStringLiteral("href=\"mailto:feedback@norvo.cn\"")));
    // With this property set, QLabel opens the mail link itself and no slot has to handle it.
    EXPECT_TRUE(mail->openExternalLinks());
    dialog.findChild<QPushButtonKx *>(QStringLiteral("weChat"))->click();
    // The hook answers the WeChat window at once, so click() returns and the class name is left as
    // proof.
    EXPECT_EQ(answers.windows, QStringList(QStringLiteral("QDialogWeChat")));
}
