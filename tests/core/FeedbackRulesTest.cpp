// The feedback limits: description lengths, which chosen screenshots are
// taken, the data URLs and the request body; and the link rule of notices.
#include "core/Account/FeedbackRules.h"
#include "core/Account/MessageLinks.h"
#include "core/Account/QTaskFeedback.h"
#include "core/QStaticManager.h"
#include "tests/support/TempInstallDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace feedback;

namespace {

// Writes a file of exactly the given size and returns its full path. The content is no image,
// which is enough for rules that look at size and presence. The buffer is built in memory, so
// sizes must fit an int.
QString fileOf(const testsupport::TempInstallDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    dir.writeFile(name, QByteArray(int(size), 'x'));
    return path;
}

} // namespace

TEST(FeedbackRules, DescriptionLengths)
{
    // The length is taken after trimming. The third row has 2 + 14 + 3 = 19 characters but only 14
    // that count, one short of the limit. They are characters and not bytes: those 14 would
    // already take 42 bytes in UTF-8.
    const struct
    {
        QString text;
        Description result;
    } cases[] = {
        {QString(), Description::Empty},
        {QStringLiteral(" \n\t "), Description::Empty},
        {QStringLiteral("  ") + QString(14, QChar(0x95EE)) + QStringLiteral("   "), Description::TooShort},
        {QString(15, QChar(0x95EE)), Description::Ok},
        {QStringLiteral("\n") + QString(15, QLatin1Char('a')) + QStringLiteral("\n"), Description::Ok},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkDescription(c.text), c.result) << c.text.toStdString();
}

TEST(FeedbackRules, ChosenScreenshots)
{
    testsupport::TempInstallDir dir;
    const QString a = fileOf(dir, QStringLiteral("a.png"), 100);
    const QString b = fileOf(dir, QStringLiteral("b.jpg"), 200);
    const QString c = fileOf(dir, QStringLiteral("c.png"), 300);
    // These two files lie on either side of the limit: the first has the largest accepted size,
    // the next is one byte over.
    const QString exact = fileOf(dir, QStringLiteral("exact.png"), kMaximumScreenshotBytes);
    const QString big = fileOf(dir, QStringLiteral("big.png"), kMaximumScreenshotBytes + 1);
    const QString big2 = fileOf(dir, QStringLiteral("big2.png"), kMaximumScreenshotBytes + 10);
    const QString gone = dir.filePath(QStringLiteral("gone.png"));

    struct Case
    {
        const char *name;
        // The list before the call, the paths picked by the user and the list expected afterwards.
        QStringList current, chosen, list;
        // The free places are counted before anything is added: a list of one leaves 3 - 1 = 2,
        // even when the call then fills them.
        int remaining, tooLarge;
        // Too many means more paths chosen than places free, whatever their size. All too large
        // needs every chosen file to be over the limit. Stopped is set when a file has vanished.
        bool tooMany, allTooLarge, stopped;
    };
    const Case cases[] = {
        {"two into an empty list", {}, {a, b}, {a, b}, 3, 0, false, false, false},
        {"exactly 2 MiB is accepted", {}, {exact}, {exact}, 3, 0, false, false, false},
        {"one byte more is filtered", {}, {big, a}, {a}, 3, 1, false, false, false},
        {"every file too large", {a}, {big, big2}, {a}, 2, 2, false, true, false},
        {"three for one place: only the first", {a, b}, {c, exact, big}, {a, b, c}, 1, 1, true, false, false},
        {"a listed path adds nothing", {a}, {a}, {a}, 2, 0, false, false, false},
        {"a vanished file stops the walk", {}, {b, gone, c}, {b}, 3, 0, false, false, true},
        {"a full list takes nothing", {a, b, c}, {exact}, {a, b, c}, 0, 0, true, false, false},
    };
    for (const Case &k : cases) {
        // In the row with one free place, c.png takes it and exact.png is left out, yet big.png is
        // still counted as too large. A full list therefore does not end the walk, while a
        // vanished file does.
        const ScreenshotChoice r = addScreenshots(k.current, k.chosen);
        EXPECT_EQ(r.list, k.list) << k.name;
        // Every path handed in counts, also those after a vanished file: that row expects 3
        // although only one was added.
        EXPECT_EQ(r.chosen, k.chosen.size()) << k.name;
        EXPECT_EQ(r.remaining, k.remaining) << k.name;
        EXPECT_EQ(r.tooLarge, k.tooLarge) << k.name;
        EXPECT_EQ(r.tooMany(), k.tooMany) << k.name;
        EXPECT_EQ(r.allTooLarge(), k.allTooLarge) << k.name;
        EXPECT_EQ(r.stoppedEarly, k.stopped) << k.name;
        EXPECT_LE(r.list.size(), kMaximumScreenshots) << k.name;
    }
}

TEST(FeedbackRules, DataUrlsAndBody)
{
    testsupport::TempInstallDir dir;
    // The suffix decides the type, in either case of letters: .PNG gives png, and other suffixes,
    // .gif included, give jpg. The bytes are not images, so content cannot play a part.
    dir.writeFile(QStringLiteral("UPPER.PNG"), "png!");
    dir.writeFile(QStringLiteral("photo.jpeg"), "jpeg");
    dir.writeFile(QStringLiteral("typed.gif"), "gif!");
    const QString upper = dir.filePath(QStringLiteral("UPPER.PNG"));
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpeg"));
    const QString other = dir.filePath(QStringLiteral("typed.gif"));
    EXPECT_EQ(QTaskFeedback::imageToDataUrl(upper), QByteArray("data:image/png;base64,cG5nIQ=="));
    EXPECT_EQ(QTaskFeedback::imageToDataUrl(jpeg), QByteArray("data:image/jpg;base64,anBlZw=="));
    EXPECT_EQ(QTaskFeedback::imageToDataUrl(other), QByteArray("data:image/jpg;base64,Z2lmIQ=="));
    EXPECT_TRUE(QTaskFeedback::imageToDataUrl(dir.filePath(QStringLiteral("missing.png"))).isEmpty());

    // Without readable screenshots "attachments" is null; members are in key order.
    QTaskFeedback none({dir.filePath(QStringLiteral("missing.png"))},
                       QStringLiteral("这里有一个问题需要反馈给你们"), QString(), 1);
    const QByteArray body = none.requestBody();
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    // A member that is absent reads as undefined, which is not null in Qt. The check therefore
    // demands that the member is present with a null value.
    EXPECT_TRUE(o.value(QStringLiteral("attachments")).isNull());
    EXPECT_EQ(o.value(QStringLiteral("client")).toInt(), 1);
    EXPECT_EQ(o.value(QStringLiteral("type")).toInt(), 1);
    EXPECT_EQ(o.value(QStringLiteral("contact")).toString(), QString()); // an empty contact is an empty text
    EXPECT_EQ(o.value(QStringLiteral("comment")).toString(), QStringLiteral("这里有一个问题需要反馈给你们"));
    const int at = body.indexOf("\"attachments\""), cl = body.indexOf("\"client\""),
              co = body.indexOf("\"comment\""), ct = body.indexOf("\"contact\""), ty = body.indexOf("\"type\"");
    EXPECT_TRUE(at < cl && cl < co && co < ct && ct < ty) << body.constData();
    EXPECT_TRUE(body.contains('\n')); // indented

    // The unreadable file stands between two good ones, so it must be skipped without ending the
    // list or leaving a gap in it.
    QTaskFeedback two({upper, dir.filePath(QStringLiteral("missing.png")), jpeg}, QStringLiteral("c"),
                      QStringLiteral("qq 123"), 1);
    const QJsonArray list =
        QJsonDocument::fromJson(two.requestBody()).object().value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toString(), QStringLiteral("data:image/png;base64,cG5nIQ=="));
    EXPECT_EQ(list.at(1).toString(), QStringLiteral("data:image/jpg;base64,anBlZw=="));
}

TEST(MessageLinks, OnlyHttpsOnTheApiHostIsALink)
{
    testsupport::TempInstallDir dir;
    dir.writeFile(QStringLiteral("config/settings.ini"), "[Server]\nApiHost=api.example.test:8443\n");
    // The manager is shared by the whole process and keeps its settings, so the host just written
    // takes effect only after a reload.
    QStaticManager::instance()->reloadServerSettings();
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://api.example.test:8443/notice/1", true},
        {"HTTPS://API.example.test:8443/x?y=1#z", true},
        {"https://api.example.test/notice/1", false},     // another port
        {"http://api.example.test:8443/notice/1", false}, // not https
        {"https://evil.test/api.example.test:8443", false},
        {"https://api.example.test.evil.test:8443/", false},
        {"https://user@api.example.test:8443/", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"mailto:a@api.example.test", false},
    };
    // Scheme, host and port must all match, with upper and lower case treated alike in the first
    // two. A user name before the host is refused even when the rest is right.
    for (const auto &c : cases)
        EXPECT_EQ(messagelinks::isAllowedLink(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;

    // Three addresses stand in the text, but only the first is https on the configured host and
    // port. The text's own tags must come out escaped, or a notice could bring in markup.
    const QString html =
        messagelinks::messageTextToHtml(QStringLiteral("<b>更新</b> 见 https://api.example.test:8443/n/1。\n另见 "
                                                       "https://evil.test/x 与 http://api.example.test:8443/y"));
    EXPECT_TRUE(html.startsWith(QStringLiteral("&lt;b&gt;更新&lt;/b&gt;"))) << html.toStdString();
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://api.example.test:8443/n/1\""))) << html.toStdString();
    // The Chinese full stop right after the address must stay outside the link, and the line break
    // becomes a tag.
    EXPECT_TRUE(html.contains(QStringLiteral("</a>。<br/>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("https://evil.test/x"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));

    // The settings are emptied and read again so that the shared manager does not carry this host
    // into later tests.
    dir.writeFile(QStringLiteral("config/settings.ini"), QByteArray());
    QStaticManager::instance()->reloadServerSettings();
}
