// The message-centre and tool-box pages and the navigation bar's account
// card, menu and unread badge.
#include "tests/mainwindow/MainWindowFixture.h"

#include "account/QUserWidgetKx.h"
#include "core/Manager/QMessageManager.h"
#include "core/Manager/QUserManager.h"
#include "core/QStaticManager.h"
#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QToolItem.h"
#include "mainwindow/QViewTools.h"
#include "tests/support/Screenshots.h"
#include "tools/QToolManager.h"
#include "widgets/QMessageItemKx.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QTabButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

using MessageAndToolPages = MainWindowTest;

// Builds a message whose brief and description derive from the arguments. The two arg() calls fill
// %1 with the API host and then %2 with the id, so id 100 gives a link ending in /notice/100, next
// to a second link on a different host and markup meant as literal text.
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

// Swaps in a catalogue of eight tools and an opener that only records its calls, so a click on a
// tile can be checked without starting a tool. The swap has to come before the page is built and
// be undone before the test ends.
TEST_F(MessageAndToolPages, ToolBoxTilesOpenTheirToolsAndFollowTheLogin)
{
    QList<CatalogueTool> rows;
    for (int id : {100, 101, 2, 3, 4, 5, 6, 7})
        rows << CatalogueTool{id,
                              QStringLiteral(":/Img/res/colorsvg/icon-folder.svg"),
                              QStringLiteral("工具 %1").arg(id),
                              QStringLiteral("说明 %1").arg(id),
                              QString(),
                              QColor(QStringLiteral("#EEF2FF"))};
    QList<QPair<int, QString>> opened;
    toolcatalogue::install([rows] { return rows; },
                           [&](int id, QWidget *, const QString &source) { opened << qMakePair(id, source); });
    QViewTools page;
    QList<int> ids;
    for (QToolItem *item : page.items())
        ids << item->info().toolId;
    // The rows went in as 100, 101, 2 to 7, so this order is the page's own. It puts 101 at index
    // 6, the tile used below.
    EXPECT_EQ(ids, (QList<int>{2, 6, 4, 3, 5, 7, 101, 100}));

    QToolItem *catcher = page.items().at(6);
    catcher->slotCardHover(true);
    // The page has not been shown yet, so isVisible() would be false either way; isHidden()
    // reflects the label's own state.
    EXPECT_FALSE(catcher->hoverLabel()->isHidden());
    catcher->slotCardHover(false);
    EXPECT_TRUE(catcher->hoverLabel()->isHidden());
    Q_EMIT catcher->clicked();
    // Exactly one entry also proves that hovering opened nothing.
    EXPECT_EQ(opened, (QList<QPair<int, QString>>{qMakePair(101, QStringLiteral("急救工具箱"))}));

    // Nothing is asserted from here on; the login status and size only shape the saved picture.
    page.slotUserStatusChanged(3);
    page.resize(852, 644);
    page.show();
    settle();
    testsupport::saveScreenshot(testsupport::renderWidget(&page), "page-tools.png");
    // The opener holds a reference to the local list, so it must be dropped before that list goes
    // out of scope.
    toolcatalogue::install({}, {});
}

TEST_F(MessageAndToolPages, ToolBoxShowsTheProgramsCatalogueByDefault)
{
    // Empty functions select the built-in catalogue, whatever an earlier test installed.
    toolcatalogue::install({}, {});
    QViewTools page;
    // Without a tile the loop below would pass without checking anything.
    ASSERT_FALSE(page.items().isEmpty());
    for (QToolItem *item : page.items()) {
        const ToolInfo info = QToolManager::instance()->toolInfo(item->info().toolId);
        EXPECT_NE(info.id, -1) << item->info().toolId;
        EXPECT_EQ(item->info().name, info.name);
        EXPECT_EQ(item->info().lightColor, QColor(info.backgroundColor));
    }
}

TEST_F(MessageAndToolPages, NavigationBarBadgeAccountCardAndMenu)
{
    QMainNaviBar bar;
    QSignalSpy tabs(&bar, &QMainNaviBar::sigTabChanged);
    EXPECT_TRUE(bar.buttonGroup()->button(0)->isChecked());
    EXPECT_EQ(tabs.count(), 0);
    // Button 0 is already checked, yet clicking it still announces the tab, once.
    bar.buttonGroup()->button(0)->click();
    EXPECT_EQ(tabs.count(), 1);

    QMessageManager *messages = QMessageManager::instance();
    bar.slotMessageChanged(MessageNode());
    EXPECT_FALSE(bar.messageButton()->imageStyle()->badgeShown);
    QList<MessageNode> twelve;
    // Ids run from 100 to 111, so no two nodes share one, and status 0 makes each count towards
    // the badge.
    for (int i = 0; i < 12; ++i)
        twelve << node(100 + i, 0, QStringLiteral("m"), QStringLiteral("2026"));
    // The bar is not called here: the new count has to reach it through the message manager.
    messages->mergeMessages(twelve);
    EXPECT_TRUE(bar.messageButton()->imageStyle()->badgeShown);
    EXPECT_EQ(bar.messageButton()->imageStyle()->badgeCount, 12);

    // Logged out: the card shows the guest state.
    bar.slotUserStatusChanged(1);
    EXPECT_EQ(bar.accountCard()->loadingKind(), QUserWidgetKx::LoadingAuto);
    // Status 4 ends the loading begun by status 1 and leaves the guest card with no account text.
    bar.slotUserStatusChanged(4);
    EXPECT_EQ(bar.accountCard()->cardState(), QUserWidgetKx::StateGuest);
    EXPECT_TRUE(bar.accountCard()->accountText().isEmpty());

    // A synchronisation without a logged-in profile is ignored.
    bar.slotMenuActionClicked(2);
    EXPECT_FALSE(bar.isSyncing());
    // Synchronising was requested as action 2, but its entry sits at index 1: action numbers are
    // not list positions.
    QList<QMainNaviBar::MenuEntry> entries = bar.accountMenuEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].text, QStringLiteral("同步账号信息"));
    EXPECT_TRUE(entries[1].enabled);
    // A refresh the bar did not start shows no toast and changes nothing.
    bar.slotUserInfoRefreshFinished(0);
    EXPECT_FALSE(bar.isSyncing());
    // "用户信息" opens the profile dialog.
    QStringList shown;
    dialogAnswer = [&](QDialogEx *dialog) {
        // metaObject() is virtual, so this records the dialog's actual class, not QDialogEx.
        shown << QString::fromLatin1(dialog->metaObject()->className());
        return int(QDialogEx::ResultClosed);
    };
    bar.slotMenuActionClicked(0);
    EXPECT_EQ(shown, QStringList{QStringLiteral("QDialogUserInfo")});
}
