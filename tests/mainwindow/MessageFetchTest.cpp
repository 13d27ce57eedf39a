// The message centre from the program's side: a started main window fetches
// the server's notices once the message store has loaded, shows them on its
// message page with the unread count on the page and on the navigation bar,
// and fetches again after each reply.
#include "tests/mainwindow/MainWindowFixture.h"

#include "account/QViewMessage.h"
#include "core/Manager/QMessageFetcher.h"
#include "core/Manager/QSqliteManager.h"
#include "mainwindow/QMainNaviBar.h"
#include "widgets/QMessageItemKx.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QTabButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QStackedWidget>

#include <atomic>

namespace {

QByteArray notice(int id, const char *title, const char *time)
{
    return "{\"id\":" + QByteArray::number(id) + ",\"title\":\"" + title
           + "\",\"brief\":\"摘要\",\"descript\":\"正文\","
             "\"createTime\":\""
           + time + "\"}";
}

class MessageFetch : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The first reply serves three notices, every later one a fourth too.
        m_server.server().Get("/notice/list", [this](const httplib::Request &, httplib::Response &res) {
            QByteArray items = notice(1, "欢迎使用诺沃宝盒", "2026-01-01 09:00") + ","
                               + notice(2, "3.07 版本更新说明", "2026-02-01 10:30") + ","
                               + notice(3, "系统维护通知", "2026-03-01 18:00");
            if (m_served++ > 0)
                items += "," + notice(4, "新功能上线", "2026-04-01 08:00");
            const QByteArray body = "{\"code\":0,\"data\":[" + items + "]}";
            res.set_content(body.toStdString(), "application/json");
        });
        MainWindowTest::SetUp();
    }

    int noticeRequests() const
    {
        int n = 0;
        for (const testsupport::RecordedRequest &r : m_server.requests())
            n += r.path == "/notice/list" ? 1 : 0;
        return n;
    }

    std::atomic<int> m_served{0};
};

} // namespace

TEST_F(MessageFetch, AStartedWindowShowsTheServedNoticesAndTheUnreadCount)
{
    MainWindow window;
    // The next fetch soon after the first reply, instead of an hour later.
    window.messageFetcher()->setIntervalMs(300);
    window.show();
    QViewMessage *page = window.messagePage();
    QTabButton *navButton = window.naviBar()->messageButton();

    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 3, 20000);
    EXPECT_EQ(page->rows().first()->title(), QStringLiteral("系统维护通知"));
    EXPECT_EQ(page->unreadLabel()->text(), QStringLiteral("3条未读"));
    EXPECT_TRUE(navButton->imageStyle()->badgeShown);
    EXPECT_EQ(navButton->imageStyle()->badgeCount, 3);
    for (const testsupport::RecordedRequest &r : m_server.requests()) {
        if (r.path == "/notice/list") {
            EXPECT_EQ(r.query, QByteArray("pc_vs=3.07.009"));
            EXPECT_EQ(r.headers.value("content-type"), QByteArray("text/plain"));
        }
    }

    // Opening one lowers both counts.
    window.naviBar()->buttonGroup()->button(3)->click();
    EXPECT_EQ(window.pageStack()->currentWidget(), page);
    emit page->row(2)->clicked();
    EXPECT_TRUE(page->isDetailShown());
    EXPECT_EQ(page->unreadLabel()->text(), QStringLiteral("2条未读"));
    EXPECT_EQ(navButton->imageStyle()->badgeCount, 2);

    // The next fetch after the reply brings the new notice on top.
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 4, 20000);
    EXPECT_EQ(page->rows().first()->title(), QStringLiteral("新功能上线"));
    EXPECT_EQ(page->unreadLabel()->text(), QStringLiteral("3条未读"));
    EXPECT_EQ(navButton->imageStyle()->badgeCount, 3);
    EXPECT_FALSE(page->row(2)->isUnread()) << "a fetched notice keeps its read state";
}

TEST_F(MessageFetch, OnlyTheFirstLoadOfTheStoreFetches)
{
    MainWindow window;
    QTRY_COMPARE_WITH_TIMEOUT(window.messagePage()->rows().size(), 3, 20000);
    ASSERT_EQ(noticeRequests(), 1);
    emit QSqliteManager::instance()->signalLoadFinished();
    emit QSqliteManager::instance()->signalLoadFinished();
    settle(300);
    EXPECT_EQ(noticeRequests(), 1);
    // The next fetch is an hour after the reply.
    EXPECT_EQ(window.messageFetcher()->intervalMs(), 3600000);
    EXPECT_TRUE(window.messageFetcher()->isNextFetchArmed());
}
