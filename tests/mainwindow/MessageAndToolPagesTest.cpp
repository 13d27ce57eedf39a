// The message-centre and tool-box pages and the navigation bar's account
// card, menu and unread badge.
#include "tests/mainwindow/MainWindowFixture.h"

#include "account/QUserWidgetKx.h"
#include "core/Manager/QMessageManager.h"
#include "core/Manager/QUserManager.h"
#include "core/QStaticManager.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QToolItem.h"
#include "mainwindow/QViewMessage.h"
#include "mainwindow/QViewTools.h"
#include "tests/support/Screenshots.h"
#include "widgets/QMessageItemKx.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QTabButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

using MessageAndToolPages = MainWindowTest;

MessageNode node(int id, int status, const QString &title, const QString &time)
{
    MessageNode n;
    n.nId = id;
    n.nStatus = status;
    n.szTitle = title;
    n.szBrief = title + QStringLiteral(" 摘要");
    n.szDescript = QStringLiteral("<b>不是粗体</b>\n详情见 https://%1/notice/%2 或 https://evil.example/x")
                       .arg(QStaticManager::instance()->apiHost())
                       .arg(id);
    n.szDateTime = time;
    return n;
}

} // namespace

TEST_F(MessageAndToolPages, MessageListReadStatesAndDetail)
{
    QMessageManager *messages = QMessageManager::instance();
    QViewMessage page;
    EXPECT_EQ(page.unreadLabel()->text(), QStringLiteral("暂无未读"));
    messages->mergeReceived({node(1, 0, QStringLiteral("一"), QStringLiteral("2026-01-01")),
                             node(2, 0, QStringLiteral("二"), QStringLiteral("2026-01-02")),
                             node(3, 2, QStringLiteral("隐藏"), QStringLiteral("2026-01-03")),
                             node(4, 0, QStringLiteral("三"), QStringLiteral("2026-01-04"))});
    ASSERT_EQ(page.rows().size(), 3);
    EXPECT_EQ(page.unreadLabel()->text(), QStringLiteral("3条未读"));
    // A second change adds no rows; a received message already stored only
    // takes the new texts.
    messages->mergeReceived({node(4, 0, QStringLiteral("三（更新）"), QStringLiteral("2026-01-04"))});
    EXPECT_EQ(page.rows().size(), 3);
    EXPECT_EQ(messages->messages().size(), 4);
    EXPECT_EQ(messages->message(4).szTitle, QStringLiteral("三（更新）"));

    QSignalSpy updates(messages, &QMessageManager::signalUpateData);
    QMessageItemKx *first = page.rows().first();
    Q_EMIT first->clicked();
    EXPECT_EQ(page.pageStack()->currentIndex(), 1);
    EXPECT_FALSE(first->isUnread());
    EXPECT_EQ(page.unreadLabel()->text(), QStringLiteral("2条未读"));
    EXPECT_EQ(messages->message(1).nStatus, 1);
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates.at(0).at(0).value<MessageNode>().nId, 1);
    // Server text shows literally; only the API host's link is a link.
    const QString html = page.detailContent()->text();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;不是粗体&lt;/b&gt;")));
    EXPECT_EQ(html.count(QStringLiteral("<a href")), 1);
    EXPECT_FALSE(html.contains(QStringLiteral("href=\"https://evil")));

    page.slotBtnReadAllClicked();
    EXPECT_EQ(page.unreadLabel()->text(), QStringLiteral("暂无未读"));
    EXPECT_EQ(messages->unreadCount(), 0);
    EXPECT_EQ(updates.count(), 3);
    page.slotBtnReadAllClicked(); // nothing left to mark
    EXPECT_EQ(updates.count(), 3);

    page.resize(852, 644);
    page.show();
    settle();
    testsupport::saveScreenshot(testsupport::renderWidget(&page), "page-message-detail.png");
    page.pageStack()->setCurrentIndex(0);
    settle();
    testsupport::saveScreenshot(testsupport::renderWidget(&page), "page-message-list.png");
}

TEST_F(MessageAndToolPages, MessageLinksOpenOnlyOnTheApiHost)
{
    const QString api = QStringLiteral("api.norvo.test");
    const struct
    {
        const char *link;
        const char *account;
        const char *opened; // empty: refused
    } cases[] = {
        {"https://api.norvo.test/a", "", "https://api.norvo.test/a"},
        {"https://api.norvo.test/a", "138 0000", "https://api.norvo.test/a?account=138%200000"},
        {"https://API.norvo.test/a?x=1", "u&x", "https://api.norvo.test/a?x=1&account=u%26x"},
        {"http://api.norvo.test/a", "u", ""},                // not https
        {"https://api.norvo.test.evil.example/a", "u", ""},  // another host
        {"https://api.norvo.test:8443/a", "u", ""},          // another port
        {"https://user@api.norvo.test/a", "u", ""},          // credentials in the link
        {"javascript:alert(1)", "", ""},
        {"file:///etc/passwd", "", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        const QUrl url = QViewMessage::linkToOpen(QString::fromUtf8(c.link), QString::fromUtf8(c.account), api);
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.opened));
    }
    EXPECT_EQ(QViewMessage::linkToOpen(QStringLiteral("https://api.norvo.test:8443/a"), QString(),
                                       QStringLiteral("api.norvo.test:8443"))
                  .port(),
              8443);

    // The page opens through the opener only what the rule lets through.
    QList<QUrl> opened;
    QViewMessage::setUrlOpener([&](const QUrl &url) { opened << url; });
    QViewMessage page;
    page.slotOpenUrl(QStringLiteral("https://elsewhere.example/x"));
    page.slotOpenUrl(QStringLiteral("https://%1/ok").arg(QStaticManager::instance()->apiHost()));
    QViewMessage::setUrlOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/ok"));
    EXPECT_FALSE(opened[0].hasQuery()); // logged out: no account
}

TEST_F(MessageAndToolPages, ToolBoxTilesOpenTheirToolsAndFollowTheLogin)
{
    QList<ToolEntry> rows;
    for (int id : {100, 101, 2, 3, 4, 5, 6, 7})
        rows << ToolEntry{id, QStringLiteral(":/Img/res/colorsvg/icon-folder.svg"), QStringLiteral("工具 %1").arg(id),
                          QStringLiteral("说明 %1").arg(id), QString(), QColor(QStringLiteral("#EEF2FF"))};
    QList<QPair<int, QString>> opened;
    toolcatalogue::install([rows] { return rows; },
                           [&](int id, QWidget *, const QString &source) { opened << qMakePair(id, source); });
    QViewTools page;
    QList<int> ids;
    for (QToolItem *item : page.items())
        ids << item->info().toolId;
    EXPECT_EQ(ids, (QList<int>{2, 6, 4, 3, 5, 7, 101, 100}));

    QToolItem *catcher = page.items().at(6);
    catcher->slotCardHover(true);
    EXPECT_FALSE(catcher->hoverLabel()->isHidden());
    catcher->slotCardHover(false);
    EXPECT_TRUE(catcher->hoverLabel()->isHidden());
    Q_EMIT catcher->clicked();
    EXPECT_EQ(opened, (QList<QPair<int, QString>>{qMakePair(101, QStringLiteral("急救工具箱"))}));

    page.slotUserStatusChanged(3);
    page.resize(852, 644);
    page.show();
    settle();
    testsupport::saveScreenshot(testsupport::renderWidget(&page), "page-tools.png");
    toolcatalogue::install({}, {});
}

TEST_F(MessageAndToolPages, NavigationBarBadgeAccountCardAndMenu)
{
    QMainNaviBar bar;
    QSignalSpy tabs(&bar, &QMainNaviBar::sigTabChanged);
    EXPECT_TRUE(bar.buttonGroup()->button(0)->isChecked());
    EXPECT_EQ(tabs.count(), 0);
    bar.buttonGroup()->button(0)->click();
    EXPECT_EQ(tabs.count(), 1);

    QMessageManager *messages = QMessageManager::instance();
    bar.slotMessageChanged(MessageNode());
    EXPECT_FALSE(bar.messageButton()->imageStyle()->badgeShown);
    QList<MessageNode> twelve;
    for (int i = 0; i < 12; ++i)
        twelve << node(100 + i, 0, QStringLiteral("m"), QStringLiteral("2026"));
    messages->mergeReceived(twelve);
    EXPECT_TRUE(bar.messageButton()->imageStyle()->badgeShown);
    EXPECT_EQ(bar.messageButton()->imageStyle()->badgeCount, 12);

    // Logged out: the card shows the guest state.
    bar.slotUserStatusChanged(1);
    EXPECT_EQ(bar.accountCard()->loadingKind(), QUserWidgetKx::LoadingAuto);
    bar.slotUserStatusChanged(4);
    EXPECT_EQ(bar.accountCard()->cardState(), QUserWidgetKx::StateGuest);
    EXPECT_TRUE(bar.accountCard()->accountText().isEmpty());

    // A synchronisation without a logged-in profile is ignored.
    bar.slotMenuActionClicked(2);
    EXPECT_FALSE(bar.isSyncing());
    QList<QMainNaviBar::MenuEntry> entries = bar.accountMenuEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].text, QStringLiteral("同步账号信息"));
    EXPECT_TRUE(entries[1].enabled);
    // A refresh the bar did not start shows no toast and changes nothing.
    bar.slotUserInfoRefreshFinished(0);
    EXPECT_FALSE(bar.isSyncing());
}
