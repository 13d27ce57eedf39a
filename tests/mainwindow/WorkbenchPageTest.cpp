// The workbench page: its status cards follow the settings and the to-do
// store, its clicks lead to the other pages, the desktop host and the tools.
#include "tests/mainwindow/MainWindowFixture.h"

#include "mainwindow/QMainNaviBar.h"
#include "mainwindow/QTodoLine.h"
#include "mainwindow/QViewDesktop.h"
#include "mainwindow/QViewSetting.h"
#include "mainwindow/QViewWork.h"
#include "tests/support/Screenshots.h"
#include "todo/data/QTodoData.h"
#include "todo/data/QTodoManager.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/tabs/QTabWidgetKx.h"

#include <QButtonGroup>
#include <QStackedWidget>

namespace {

// Adds two calls to what the base class records. Both go into the same `calls` list as text, so a
// test can compare arguments and order in one step. A bool is formatted as a number:
// `setPinnedTop(false)` becomes "setPinnedTop(0)".
class RecordingTodoHost : public RecordingDesktopHost
{
public:
    void setPinnedTop(bool on) override { calls << QStringLiteral("setPinnedTop(%1)").arg(on); }
    void showTodoDialog(int page) override { calls << QStringLiteral("showTodoDialog(%1)").arg(page); }
};

// Sets up the main window fixture with the desktop section switched on and a recording host in
// place. To-do items that a test adds live in the manager's singleton, which outlasts the test, so
// the fixture has to take them out again.
class WorkbenchPage : public MainWindowTest
{
protected:
    void SetUp() override
    {
        m_extraSettings = "[Desktop]\nEnable=true\n";
        MainWindowTest::SetUp();
        s_todoHost = &m_todoHost;
        // Installed after the base SetUp, so this provider is the one in force when the test body
        // starts. The lambda captures nothing and therefore reaches the current fixture's host
        // through the static pointer, which has to be set first.
        DesktopHost::setProvider([]() -> DesktopHost * { return s_todoHost; });
    }
    void TearDown() override
    {
        QTodoManager *todos = QTodoManager::instance();
        // Each item leaves the manager's list before it is deleted; the other order would leave a
        // dangling pointer in a list that later tests read.
        for (QTodoData *todo : m_added) {
            todos->todos.removeAll(todo);
            delete todo;
        }
        // Drops the functions a test installed. The opener in EyeCardHintsAndSceneRows holds a
        // reference to a local list, which no longer exists once the test body has returned.
        toolcatalogue::install({}, {});
        MainWindowTest::TearDown();
    }
    QTodoData *addTodo(const QDate &date, bool done, int priority, const QString &content)
    {
        auto *todo = new QTodoData;
        // The id comes from the number of items added so far, padded to 15 digits: the first is
        // "t000000000000000", the second ends in 1. Ids stay distinct within a test because
        // `m_added` only grows there.
        todo->id = QStringLiteral("t%1").arg(m_added.size(), 15, 10, QLatin1Char('0'));
        todo->date = todoDateText(date);
        todo->done = done;
        todo->priority = priority;
        todo->content = content;
        QTodoManager::instance()->todos.append(todo);
        // Runs after the append so that the new item is part of what the manager works out. Code
        // that changes an item later has to bring this about itself.
        QTodoManager::instance()->updateOverdue();
        m_added << todo;
        return todo;
    }

    RecordingTodoHost m_todoHost;
    // Serves both as the counter for ids and as the list of items TearDown removes and deletes.
    QList<QTodoData *> m_added;
    static inline RecordingTodoHost *s_todoHost = nullptr;
};

} // namespace

TEST_F(WorkbenchPage, TodoCardStates)
{
    const QDate today = QDate::currentDate();
    {
        // Each stage builds a new page, so the labels show the store as it is at construction and
        // do not depend on the page noticing the items added in between.
        QViewWork page;
        EXPECT_EQ(page.todoStatusLabel()->text(), QStringLiteral("暂无今日待办"));
        EXPECT_EQ(page.todoHintLabel()->text(), QStringLiteral("日程空空，需要时点此添加"));
        EXPECT_EQ(page.todoLinkLabel()->text(), QStringLiteral("添加待办"));
        page.sloCardTotoClicked();
        EXPECT_EQ(m_todoHost.calls,
                  (QStringList{QStringLiteral("setPinnedTop(0)"), QStringLiteral("showTodoDialog(2)")}));
    }
    // The content begins with an empty line and has text on a later one. The card should skip the
    // empty line, trim "  写周报  " and add "…" because more text follows.
    addTodo(today, false, 0, QStringLiteral("\n  写周报  \n\n再看一遍"));
    addTodo(today, false, 1, QStringLiteral("开会"));
    addTodo(today, false, 2, QStringLiteral("买菜"));
    {
        QViewWork page;
        EXPECT_EQ(page.todoStatusLabel()->text(), QStringLiteral("3 项未完成"));
        const QTodoLine *lines[] = {page.todoLine(0), page.todoLine(1)};
        // `isHidden` looks at the widget's own hidden state, so it gives a useful answer although
        // the page is never shown; `isVisible` would be false here in either case.
        EXPECT_FALSE(lines[1]->isHidden());
        EXPECT_EQ(lines[0]->text(), QStringLiteral("写周报…"));
        EXPECT_EQ(lines[0]->dotStyle(), QStringLiteral("background:#FF0000;border-radius:3px;"));
        EXPECT_EQ(lines[1]->text(), QStringLiteral("开会"));
    }
    addTodo(today, true, 2, QStringLiteral("done"));
    {
        QViewWork page;
        EXPECT_EQ(page.todoStatusLabel()->text(), QStringLiteral("1 项已完成，3 项未完成"));
    }
    // The flags are set directly on the items. The two addTodo calls that follow run
    // updateOverdue, so the manager sees the finished items as well. Today then has four done and
    // none open, and the hint counts the two older ones.
    for (QTodoData *todo : m_added)
        todo->done = true;
    addTodo(today.addDays(-2), false, 0, QStringLiteral("old 1"));
    addTodo(today.addDays(-3), false, 0, QStringLiteral("old 2"));
    {
        QViewWork page;
        EXPECT_EQ(page.todoStatusLabel()->text(), QStringLiteral("今日待办已完成"));
        EXPECT_EQ(page.todoHintLabel()->text(), QStringLiteral("另有 2项 逾期未处理"));
        EXPECT_EQ(page.todoLinkLabel()->text(), QStringLiteral("查看逾期"));
        EXPECT_EQ(page.todoLinkLabel()->property("type").toInt(), 0);
        // The to-do switch off: the card invites to switch it on.
        QSettingManager::instance()->setTodoEnabled(false);
        // This is the same page object as above, so here the card has to follow the setting live.
        EXPECT_EQ(page.todoStatusLabel()->text(), QStringLiteral("待办功能未开启"));
        EXPECT_EQ(page.todoLinkLabel()->text(), QStringLiteral("去开启"));
    }
    // A carriage return counts as a line break too. "a\r\rb" has an empty line in the middle and
    // text after it, hence the "…"; a single line is only trimmed.
    EXPECT_EQ(QTodoLine::firstLine(QStringLiteral("a\r\rb")), QStringLiteral("a…"));
    EXPECT_EQ(QTodoLine::firstLine(QStringLiteral("  only  ")), QStringLiteral("only"));
}

TEST_F(WorkbenchPage, EyeCardHintsAndSceneRows)
{
    QSettingManager *s = QSettingManager::instance();
    s->setEyeGuard(true);
    s->setEyeColorMode(1);
    s->setEyeColorValue(1500);
    QList<CatalogueTool> tools;
    // Tool 3 gets no problem text and so no scene tile. Of the ids 0 to 7, seven remain, and index
    // 3 in the tile list is tool 4.
    for (int i = 0; i < 8; ++i)
        tools << CatalogueTool{
            i,         QStringLiteral(":/Img/res/colorsvg/icon-folder.svg"), QStringLiteral("工具%1").arg(i),
            QString(), i == 3 ? QString() : QStringLiteral("问题%1").arg(i), QColor()};
    QList<int> opened;
    // The tool list is captured by value, while `opened` is captured by reference and must outlive
    // each click made in this test. The functions are installed before the page is built, so its
    // tiles come from this list.
    toolcatalogue::install([tools] { return tools; },
                           [&](int id, QWidget *, const QString &source) {
                               opened << id;
                               EXPECT_EQ(source, QStringLiteral("工作台"));
                           });
    QViewWork page;
    EXPECT_EQ(page.eyeDetailLabel()->text(), QStringLiteral("冷色调 · 强度 50%"));
    // The setting is stored before the signal is sent by hand, so 29 is in place when the page
    // reacts. The two readings fit a scale from 0 to 3000 with the fraction cut off: 1500 gives 50
    // %, and 29 gives 0.97 %, shown as 0 %.
    s->setEyeColorValue(29);
    Q_EMIT s->sigDesktopEyeGuardValueChanged(6629);
    EXPECT_EQ(page.eyeDetailLabel()->text(), QStringLiteral("冷色调 · 强度 0%"));

    // Seven tools with a problem text: four rows, the last with one tile.
    ASSERT_EQ(page.sceneItems().size(), 7);
    EXPECT_EQ(page.sceneItems()[3]->info().toolId, 4);
    Q_EMIT page.sceneItems()[3]->clicked();
    EXPECT_EQ(opened, QList<int>{4});

    auto *quick = page.findChild<QCardWidgetKx *>(QStringLiteral("guideQuickAccess"));
    ASSERT_NE(quick, nullptr);
    // The shortcut changes after the page was built, so the hint has to be updated in place. It is
    // looked for among the card's labels in the platform's own spelling of the key sequence.
    s->setFrequentPanelShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
    const QList<QLabel *> labels = quick->findChildren<QLabel *>();
    const bool hintShown = std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
        return l->text()
               == QStringLiteral("%1 唤起常用项")
                      .arg(QKeySequence(QStringLiteral("Ctrl+Alt+Q")).toString(QKeySequence::NativeText));
    });
    EXPECT_TRUE(hintShown);
}

TEST_F(WorkbenchPage, CardsLeadToTheirPagesAndTabs)
{
    MainWindow window;
    QViewWork *work = window.workPage();
    ASSERT_NE(work, nullptr);
    // Starts from a tab other than the expected one; otherwise the check below would pass even if
    // the click changed nothing. The desktop page is prepared the same way, with the tabs the
    // other way round.
    window.settingsPage()->tabWidget()->setCurrentIndex(0);
    work->slotCardEyeGurdClicked();
    EXPECT_EQ(window.pageStack()->currentIndex(), 4);
    EXPECT_EQ(window.settingsPage()->tabWidget()->currentIndex(), 1);
    window.desktopPage()->tabWidget()->setCurrentIndex(1);
    work->slotCardDesktopClicked();
    EXPECT_EQ(window.pageStack()->currentIndex(), 1);
    EXPECT_EQ(window.desktopPage()->tabWidget()->currentIndex(), 0);
    work->slotCardToolClicked();
    EXPECT_EQ(window.pageStack()->currentIndex(), 2);
    // The button ids match the page indexes, so the navigation bar has to move along when a card
    // changes the page.
    EXPECT_TRUE(window.naviBar()->buttonGroup()->button(2)->isChecked());

    // The guide button hides while the guide runs.
    work->setGuideActive(true);
    EXPECT_TRUE(work->guideButton()->isHidden());
    work->setGuideActive(false);
    EXPECT_FALSE(work->guideButton()->isHidden());

    window.show();
    // Lets pending events run after showing the window and again after the page change, so that
    // the layout is finished before the window is grabbed.
    settle();
    window.pageStack()->setCurrentIndex(0);
    settle();
    testsupport::saveScreenshot(window.grab().toImage(), "page-workbench.png");
}
