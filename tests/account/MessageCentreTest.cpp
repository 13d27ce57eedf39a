// The message centre against the local server: what the notice request
// sends and how it reads replies; fetching, merging and showing notices with
// the unread badge; read states that survive a restart, also when a notice
// was opened before the store had its row; and which notice links open.
#include "tests/support/AccountServer.h"

#include "account/QViewMessage.h"
#include "core/Account/QTaskGetMessages.h"
#include "core/Manager/QMessageFetcher.h"
#include "core/Manager/QMessageManager.h"
#include "core/Manager/QSqliteManager.h"
#include "core/Manager/QUserManager.h"
#include "widgets/QMessageItemKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QThread>
#include <QUrl>

#include <memory>

namespace {

// Runs one notice request on its own thread and returns the list it reports. The list type is
// registered first so that the spy can store it. A failed request must also report, with an empty
// list, hence exactly one signal is expected.
QList<MessageNode> fetch(const QString &token)
{
    qRegisterMetaType<QList<MessageNode>>("QList<MessageNode>");
    auto *task = new QTaskGetMessages(token);
    // A QSignalSpy is connected directly, so it records in the task's thread and needs no event
    // loop here. It is therefore read only after wait() has returned.
    QSignalSpy spy(task, &QTaskGetMessages::sigMessagesList);
    task->start();
    EXPECT_TRUE(task->wait(60000));
    EXPECT_EQ(spy.count(), 1);
    // Allowed only once the thread has ended, since destroying a running QThread aborts the
    // program.
    delete task;
    return spy.isEmpty() ? QList<MessageNode>() : spy.at(0).at(0).value<QList<MessageNode>>();
}

// Puts the text between the brackets as it is: the caller supplies the commas, an empty text gives
// an empty array, and broken elements can be passed on purpose.
QByteArray notices(const QByteArray &items)
{
    return "{\"code\":0,\"message\":\"ok\",\"data\":[" + items + "]}";
}

// The brief and the description are made from the id, so item(7, ...) carries 摘要7 and 正文 7, which
// the checks look for. Nothing is escaped, so a title may not contain a quote or backslash.
QByteArray item(int id, const QByteArray &title, const QByteArray &time)
{
    return "{\"id\":" + QByteArray::number(id) + ",\"title\":\"" + title + "\",\"brief\":\"摘要"
           + QByteArray::number(id) + "\",\"descript\":\"正文 " + QByteArray::number(id) + "\",\"createTime\":\""
           + time + "\"}";
}

// The program's pair of message list and store, on a database file of the
// install folder; a new pair is a restart.
struct Centre
{
    // Declared before the store, which gets its address. Members are destroyed in reverse order,
    // so the list outlives the store that points to it.
    QMessageManager list;
    QSqliteManager store;

    Centre()
        : store(&list)
    {
        // The two are connected before the store's thread starts, so the wiring is complete by the
        // time the store begins to work.
        list.connectStore(&store);
        store.startThread();
    }
    // The destructor body runs before the members are destroyed, so the store is shut down while
    // the list still exists.
    ~Centre() { store.shutdown(); }

    // Every request queued to the store so far has run.
    void sync()
    {
        // The empty call is queued behind the earlier requests in the store's thread, and this
        // thread blocks until it has run. It would deadlock if called from the store's own thread.
        // processEvents() then delivers what the store sent back to this thread.
        QMetaObject::invokeMethod(
            &store, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }
};

// Takes the place of the browser. The URL handler is called by the slot's name, so the class needs
// Q_OBJECT and a public slot called open.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

TEST(MessageCentre, NoticeRequestAndReplies)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    struct Case
    {
        const char *name;
        ScriptedReply reply;
        QList<int> ids;
    };
    // A reply counts only with HTTP success, JSON, code 0 or none, and an array as data. Elements
    // are read in order up to the first bad one: with 1, a broken 2 and 3 the result is {1}, and
    // with the bad one in front it is empty.
    const QList<Case> cases = {
        {"two notices", {200, notices(item(7, "t7", "2024-01-02") + "," + item(8, "t8", "2024-01-01"))}, {7, 8}},
        {"empty data", {200, notices("")}, {}},
        {"HTTP 500", {500, notices(item(7, "t", "x"))}, {}},
        {"not JSON", {200, "<html>oops</html>"}, {}},
        {"code not 0", {200, "{\"code\":3,\"message\":\"no\",\"data\":[" + item(7, "t", "x") + "]}"}, {}},
        {"data not an array", {200, "{\"code\":0,\"data\":{\"id\":1}}"}, {}},
        {"no code reads as 0", {200, "{\"data\":[" + item(5, "t", "x") + "]}"}, {5}},
        {"a bad element stops the reading",
         {200, notices(item(1, "a", "x") + ",{\"id\":2,\"title\":{\"x\":1}}," + item(3, "c", "y"))},
         {1}},
        {"an element that is no object", {200, notices(item(1, "a", "x") + ",5," + item(3, "c", "y"))}, {1}},
        {"an id that is text", {200, notices("{\"id\":\"abc\"}," + item(3, "c", "y"))}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/notice/list", {c.reply});
        // Cleared per case, so the count of one below also shows that a failed request is not
        // repeated within the task.
        server.clearSeen();
        const QList<MessageNode> list = fetch(QStringLiteral("tok-n"));
        QList<int> ids;
        for (const MessageNode &n : list) {
            ids << n.nId;
            // The server tells nothing about these three, so a fetched notice starts without a
            // database row (-1), unread (0) and not yet shown.
            EXPECT_EQ(n.nDatabaseId, -1) << c.name;
            EXPECT_EQ(n.nStatus, 0) << c.name;
            EXPECT_FALSE(n.bDisplayed) << c.name;
        }
        EXPECT_EQ(ids, c.ids) << c.name;
        const QList<AccountServer::Seen> seen = server.seen(QByteArrayLiteral("/notice/list"));
        ASSERT_EQ(seen.size(), 1) << c.name;
        EXPECT_EQ(seen.at(0).method, QByteArray("GET"));
        EXPECT_EQ(seen.at(0).target, QByteArray("/notice/list?pc_vs=3.07.009"));
        EXPECT_EQ(seen.at(0).headers.value("json"), QByteArray("tok-n"));
        EXPECT_EQ(seen.at(0).headers.value("content-type"), QByteArray("text/plain"));
    }

    // The texts of a record, and missing members.
    server.reply("/notice/list", notices(item(7, "标题", "2024-05-01 10:00") + ",{\"title\":\"only\"}"));
    const QList<MessageNode> list = fetch(QString());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).szTitle, QStringLiteral("标题"));
    EXPECT_EQ(list.at(0).szBrief, QStringLiteral("摘要7"));
    EXPECT_EQ(list.at(0).szDescript, QStringLiteral("正文 7"));
    EXPECT_EQ(list.at(0).szDateTime, QStringLiteral("2024-05-01 10:00"));
    // A missing member is no error, unlike one of the wrong type: the id becomes 0, the time stays
    // empty and the reading goes on.
    EXPECT_EQ(list.at(1).nId, 0);
    EXPECT_EQ(list.at(1).szDateTime, QString());
    // Without a token the header carries nothing after the colon.
    EXPECT_EQ(server.seen(QByteArrayLiteral("/notice/list")).last().headers.value("json"), QByteArray());
}

// Three blocks stand for three runs of the program on one database. The first fetches and reads a
// notice, the second merges a changed text into the stored notices, and the third only loads, to
// see what was really stored.
TEST(MessageCentre, NoticesAppearAndTheirReadStateSurvivesARestart)
{
    AccountServer server;
    server.reply("/notice/list", {ScriptedReply{200, notices(item(1, "欢迎", "2024-05-01") + ","
                                                             + item(2, "更新说明", "2024-05-20") + ","
                                                             + item(3, "维护通知", "2024-06-02"))},
                                  ScriptedReply{500, "{}"}});
    ASSERT_TRUE(server.start());
    {
        Centre centre;
        // The view and the fetcher point into the Centre, so they are declared after it and are
        // gone before it is.
        QViewMessage view(&centre.list);
        QMessageFetcher fetcher(&centre.list, &centre.store);
        // Short enough for the second, failing fetch to happen within the test.
        fetcher.setIntervalMs(300);
        QSignalSpy merged(&fetcher, &QMessageFetcher::sigFetchMerged);
        QSignalSpy unread(&view, &QViewMessage::sigUnreadCountChanged);
        fetcher.start();
        ASSERT_TRUE(waitForCount(merged, 1));
        // The signal carries the number of notices the fetch brought: 3 here, and 0 for the failed
        // fetch further down.
        EXPECT_EQ(merged.at(0).at(0).toInt(), 3);

        // Newest first, all unread, the badge counts them.
        QList<QMessageItemKx *> rows = view.rows();
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows.at(0)->title(), QStringLiteral("维护通知"));
        EXPECT_EQ(rows.at(2)->title(), QStringLiteral("欢迎"));
        for (QMessageItemKx *row : rows)
            EXPECT_TRUE(row->isUnread());
        EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("3条未读"));
        EXPECT_EQ(unread.last().at(0).toInt(), 3);
        // Set once the page has made a row for the notice; a fetched node starts with false.
        for (const MessageNode &n : centre.list.messages())
            EXPECT_TRUE(n.bDisplayed) << n.nId;

        // Opened at once: the store may not have sent the row id back yet.
        view.row(2)->clicked();
        // Until the store answers, the notice has no row id to write its read state to. Whether
        // that state was kept for later does not show here, only after the restart, when notice 2
        // has to come back with status 1.
        EXPECT_TRUE(view.isDetailShown());
        EXPECT_FALSE(view.row(2)->isUnread());
        EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("2条未读"));

        // The next fetch fails: nothing changes, and one more is armed.
        ASSERT_TRUE(waitForCount(merged, 2));
        EXPECT_EQ(merged.at(1).at(0).toInt(), 0);
        EXPECT_EQ(centre.list.messages().size(), 3);
        EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("2条未读"));
        // Lets the queued writes finish before this run ends, because the next one reads them
        // back.
        centre.sync();
    }
    // A restart: the stored notices come back with their read states, and
    // the fetched texts of a listed notice replace the shown ones only.
    server.reply("/notice/list", notices(item(2, "更新说明（修订）", "2024-05-21")));
    {
        Centre centre;
        QViewMessage view(&centre.list);
        QMessageFetcher fetcher(&centre.list, &centre.store);
        QSignalSpy merged(&fetcher, &QMessageFetcher::sigFetchMerged);
        fetcher.start();
        ASSERT_TRUE(waitForCount(merged, 1));
        // The store brings 1, 2 and 3 and the server 2 again. Notices are matched by id, so there
        // are still three and not four.
        ASSERT_EQ(centre.list.messages().size(), 3);
        // The fetched copy of notice 2 comes in as unread. The merge must take its texts but keep
        // the stored status, or each fetch would turn read notices unread again.
        EXPECT_EQ(centre.list.message(2).nStatus, 1);
        EXPECT_EQ(centre.list.message(1).nStatus, 0);
        EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("2条未读"));
        EXPECT_FALSE(view.row(2)->isUnread());
        EXPECT_EQ(view.row(2)->title(), QStringLiteral("更新说明（修订）"));

        view.slotBtnReadAllClicked();
        EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("暂无未读"));
        centre.sync();
    }
    {
        Centre centre;
        // No fetcher exists in this run, so the load is asked for by hand, and everything checked
        // below comes from the database alone. It has to come before sync(), which waits only for
        // what is already queued.
        emit centre.store.signalLoadData();
        centre.sync();
        EXPECT_EQ(centre.list.unreadCount(), 0);
        EXPECT_EQ(centre.list.messages().size(), 3);
        // The stored row keeps the texts the notice was first seen with.
        EXPECT_EQ(centre.list.message(2).szTitle, QStringLiteral("更新说明"));
    }
}

TEST(MessageCentre, OnlyApiHostLinksOpen)
{
    AccountServer server;
    ASSERT_TRUE(server.start());
    LinkRecorder links;
    // Both schemes go to the recorder, so an http link that slipped through would be noticed too
    // and no browser starts. The handlers hold for the whole process and are therefore removed at
    // the end.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &links, "open");

    QMessageManager list;
    MessageNode n;
    n.nId = 4;
    n.szTitle = QStringLiteral("<b>活动</b>");
    n.szDescript = QStringLiteral("详情 https://%1/notice/4 <i>与</i> https://evil.test/x")
                       .arg(QStaticManager::instance()->apiHost());
    list.addMessage(n, false);
    QViewMessage view(&list);
    list.notifyMessageChanged(MessageNode());
    view.slotMessageItemClicked(4);
    ASSERT_TRUE(view.isDetailShown());
    // Server texts are shown as typed.
    EXPECT_EQ(view.row(4)->title(), QStringLiteral("<b>活动</b>"));
    const QString html = view.detailText()->text();
    // The server's markup is escaped, so tags in a notice appear as text and the only anchor is
    // the one the page makes itself.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;i&gt;与&lt;/i&gt;")));
    // The text holds two addresses, but only the one on the API host becomes a link.
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1);

    const QString allowed = QStringLiteral("https://%1/notice/4").arg(QStaticManager::instance()->apiHost());
    // The signal is emitted directly, also for addresses the page never turned into links. The
    // slot behind it must therefore check host and scheme itself: a foreign host is refused, and
    // so is the right host over http.
    for (const QString &link : {allowed, QStringLiteral("https://evil.test/x"),
                                QStringLiteral("http://%1/notice/4").arg(QStaticManager::instance()->apiHost())})
        emit view.detailText()->linkActivated(link);
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.at(0), QUrl(allowed));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

// There is no store here: the spy on signalUpateData shows which notices would be written to it.
TEST(MessageCentre, PageStatesAndReadMarks)
{
    QMessageManager list;
    QViewMessage view(&list);
    EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("暂无未读"));
    EXPECT_TRUE(view.rows().isEmpty());
    // The read-all button is there with nothing to read; it changes nothing.
    EXPECT_FALSE(view.readAllButton()->isHidden());
    EXPECT_EQ(view.readAllButton()->text(), QStringLiteral("全部标记为已读"));
    QSignalSpy written(&list, &QMessageManager::signalUpateData);
    view.slotBtnReadAllClicked();
    EXPECT_EQ(written.count(), 0);
    EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("暂无未读"));

    // Three unread (0), one read (1) and one with status 2, which gets no row: four rows in all
    // and a badge of 3.
    const struct
    {
        int id;
        int status;
        const char *time;
    } notices[] = {{1, 0, "2024-01-01"},
                   {2, 0, "2024-01-02"},
                   {3, 0, "2024-01-03"},
                   {4, 2, "2024-01-04"},
                   {5, 1, "2024-01-05"}};
    for (const auto &n : notices) {
        MessageNode node;
        node.nId = n.id;
        node.nStatus = n.status;
        node.szTitle = QStringLiteral("通知%1").arg(n.id);
        node.szDescript = QStringLiteral("正文%1").arg(n.id);
        node.szDateTime = QString::fromLatin1(n.time);
        list.addMessage(node, false);
    }
    // An empty node is enough to refresh the page, as the rows are made from the manager's whole
    // list and not from the node passed along.
    list.notifyMessageChanged(MessageNode());
    list.notifyMessageChanged(MessageNode()); // a second change adds no rows
    QList<QMessageItemKx *> rows = view.rows();
    ASSERT_EQ(rows.size(), 4) << "status 2 is never listed";
    EXPECT_EQ(view.row(4), nullptr);
    EXPECT_EQ(rows.first()->title(), QStringLiteral("通知5")) << "the manager's last node on top";
    EXPECT_FALSE(view.row(5)->isUnread());
    EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("3条未读"));

    // Opening an unread notice: detail, dot out, one fewer, status 1 stored.
    qRegisterMetaType<QMessageItemKx *>("QMessageItemKx*");
    QSignalSpy clicked(&view, &QViewMessage::sigMessageClicked);
    emit view.row(2)->clicked();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<QMessageItemKx *>(), view.row(2));
    EXPECT_TRUE(view.isDetailShown());
    EXPECT_EQ(view.detailTitle()->text(), QStringLiteral("通知2"));
    EXPECT_FALSE(view.row(2)->isUnread());
    EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("2条未读"));
    // Opening one notice writes that notice once. The node passed along already has the new status
    // 1, and the manager's own copy agrees with it.
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.at(0).at(0).value<MessageNode>().nId, 2);
    EXPECT_EQ(written.at(0).at(0).value<MessageNode>().nStatus, 1);
    EXPECT_EQ(list.message(2).nStatus, 1);

    // "返回消息列表" leads back; the row stays, read.
    EXPECT_EQ(view.backButton()->text(), QStringLiteral("返回消息列表"));
    view.backButton()->click();
    EXPECT_FALSE(view.isDetailShown());
    EXPECT_EQ(view.rows().size(), 4);
    EXPECT_FALSE(view.row(2)->isUnread());

    // "全部标记为已读": every unread row, once each.
    written.clear();
    view.slotBtnReadAllClicked();
    // Only 1 and 3 are still unread. Notice 2 was read above, 5 was read from the start and 4 is
    // not listed, so none of these is written again. The spy was cleared to leave out the write
    // for 2.
    EXPECT_EQ(written.count(), 2);
    EXPECT_EQ(view.unreadLabel()->text(), QStringLiteral("暂无未读"));
    EXPECT_EQ(list.unreadCount(), 0);
}

TEST(MessageCentre, LinksCarryTheAccountOfALoggedInUser)
{
    // The account becomes the last query parameter, joined with ? or & depending on whether there
    // is a query, and always in front of a fragment. An empty account leaves the link as it was.
    const struct
    {
        const char *name;
        const char *link;
        const char *account;
        const char *opened;
    } cases[] = {
        {"no query", "https://h.test/notice/4", "13812345678", "https://h.test/notice/4?account=13812345678"},
        {"a query", "https://h.test/n?id=4", "13812345678", "https://h.test/n?id=4&account=13812345678"},
        {"a fragment stays after the query", "https://h.test/n#top", "13812345678",
         "https://h.test/n?account=13812345678#top"},
        {"logged out", "https://h.test/n?id=4", "", "https://h.test/n?id=4"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QViewMessage::linkWithAccount(QString::fromLatin1(c.link), QString::fromLatin1(c.account)),
                  QUrl(QString::fromLatin1(c.opened)))
            << c.name;
    }

    // Through the page: an allowed link, logged in and then logged out.
    AccountServer server;
    ASSERT_TRUE(server.start());
    LinkRecorder links;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
    QMessageManager list;
    QViewMessage view(&list);
    const QString allowed = QStringLiteral("https://%1/notice/4").arg(QStaticManager::instance()->apiHost());
    QUserManager *user = QUserManager::instance();
    // A copy, not a reference: the user manager is shared by the whole process, so the changes
    // below have to be undone.
    const UserProfile before = user->profile();
    user->profile().loggedIn = true;
    user->profile().account = QStringLiteral("13812345678");
    view.slotOpenUrl(allowed);
    // Puts the old profile back before the second link is opened. That link is expected without an
    // account, so the saved profile has to be a logged-out one.
    user->profile() = before;
    view.slotOpenUrl(allowed);
    // Done before the ASSERT, which would leave the test on failure and keep the handler in place
    // for later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(links.opened.size(), 2);
    EXPECT_EQ(links.opened.at(0), QUrl(allowed + QStringLiteral("?account=13812345678")));
    EXPECT_EQ(links.opened.at(1), QUrl(allowed));
}

#include "MessageCentreTest.moc"
