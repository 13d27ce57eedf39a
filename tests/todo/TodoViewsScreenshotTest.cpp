// Renders the to-do card's views as a person sees them, on the card skin:
// the title bar, the group tree and a to-do list with a selected row and its
// action strip, an open editor, and the calendar page. With
// NORVO_SCREENSHOT_DIR set the pictures are also written there.

#include "cards/skins/QSkinManager.h"
#include "tests/support/Screenshots.h"
#include "tests/todo/CalendarTestUtil.h"
#include "tests/todo/HolidayServerScope.h"
#include "tests/todo/TodoViewsTestUtil.h"
#include "todo/views/QTodoCalendarPanel.h"
#include "todo/views/QTodoContentData.h"
#include "todo/views/QTodoContentTreeDelegate.h"
#include "todo/views/QTodoContentTreeItem.h"
#include "todo/views/QTodoContentTreeView.h"
#include "todo/views/QTodoTitleBar.h"
#include "todo/views/QTodoTreeData.h"
#include "todo/views/QTodoTreeDelegate.h"
#include "todo/views/QTodoTreeItem.h"
#include "todo/views/QTodoTreeView.h"
#include "widgets/SvgTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::renderWidget;
using testsupport::saveScreenshot;
using todoviews::makeTodo;

namespace {

// A card background painted with a skin, as the card window paints it.
class SkinnedCard : public QWidget
{
public:
    explicit SkinnedCard(int skin)
        : m_skin(skin)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QSkinManager::paintCardSkin(m_skin, &p, rect(), 10, 40);
    }

private:
    int m_skin;
};

// How many different colours a picture holds, in a coarse sample.
int distinctColours(const QImage &image)
{
    // Samples every third pixel in both directions, about one in nine, and the set keeps each
    // colour once. A card that rendered as one flat colour gives 1, far below the 40 that the
    // tests ask for.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

// Holds one complete card for one skin, with every record its views show. The views are children
// of card and die with it. The destructor body deletes the to-dos first, then the members go in
// reverse order, so nodes is freed before card and its views.
struct CardViews
{
    explicit CardViews(int skin)
        : card(skin)
    {
        // A fixed size keeps the picture's dimensions the same on every run; the tree takes 180
        // pixels of the width, the divider 1 and the list the rest.
        card.resize(640, 520);
        auto *column = new QVBoxLayout(&card);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        titleBar = new QTodoTitleBar(QStringLiteral("我的待办"), &card);
        titleBar->applySkin(skin);
        column->addWidget(titleBar);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        column->addLayout(row, 1);

        tree = new QTodoTreeView(&card);
        tree->setHeaderHidden(true);
        tree->setFixedWidth(180);
        tree->delegate()->setSkin(skin);
        row->addWidget(tree);
        auto *divider = new QLabel(&card);
        divider->setFixedWidth(1);
        divider->setStyleSheet(QStringLiteral("background:%1").arg(QSkinManager::skinHighlightColor(skin)));
        row->addWidget(divider);
        list = new QTodoContentTreeView(&card);
        list->setHeaderHidden(true);
        list->delegate()->setSkin(skin);
        row->addWidget(list, 1);

        // The trip through name() gives a plain #RRGGBB text, so the icons are tinted with an
        // opaque colour even if the palette's colour carries alpha.
        const QColor icon(QSkinManager::cardPaletteForSkin(skin).color(CardPalette::Icon).name());
        auto rootIcon = [&](const char *name) {
            return tintedSvgPixmapSquare(QStringLiteral(":/Img/res/colorsvg/%1.svg").arg(QLatin1String(name)),
                                         icon, 20);
        };
        QTreeWidgetItem *groups =
            tree->addItem(nullptr, node("ID_ROOT_GROUP", "分组清单", rootIcon("icon-tree-todos"), true));
        // Matched to the group names below by position: 默认 gets 3, 生活 1, 工作 2 and the very long
        // name 0. A name added to the loop needs a count here, or n runs past the end of the
        // array.
        const int counts[] = {3, 1, 2, 0};
        int n = 0;
        for (const char *name : {"默认", "生活", "工作", "一个名字很长很长的自定义分组"}) {
            tree->addItem(groups, node("ID_GROUP_x", name, QPixmap()));
            // nodes.back() is the record that node() made in the line above, so the count must be
            // set before another node is created.
            nodes.back()->count = counts[n++];
        }
        tree->addItem(nullptr, node("ID_ROOT_CALENDAR", "日历", rootIcon("icon-tree-calendar")));
        QTreeWidgetItem *status =
            tree->addItem(nullptr, node("ID_ROOT_STATUS", "状态", rootIcon("icon-tree-status")));
        for (const char *name : {"全部", "未完成", "已完成", "回收站", "已过期"})
            tree->addItem(status, node("ID_STATUS_x", name, QPixmap()));
        tree->expandAll();
        tree->setCurrentItem(groups->child(0));

        // A fixed day keeps the section headings the same from run to run. The older section falls
        // on 2024-05-03, three days before.
        const QDate day(2024, 5, 6);
        QTreeWidgetItem *today = section(day);
        selected = addRow(today, makeTodo("a", QStringLiteral("给客户回电话，确认下周的演示时间"), day, 0));
        addRow(today, makeTodo("b", QStringLiteral("买牛奶和面包"), day, 1, true));
        editing = addRow(today, makeTodo("c", QStringLiteral("整理周报"), day, 2));
        QTreeWidgetItem *older = section(day.addDays(-3));
        addRow(older, makeTodo("d",
                               QStringLiteral("很长的一条待办：把旧电脑里的照片都备份到移动硬盘，然后把"
                                              "硬盘放进抽屉，别忘了贴上标签写明日期"),
                               day.addDays(-3), 2));
        list->expandAll();
    }
    // Frees the to-dos only; the tree's records are freed by their unique_ptrs.
    ~CardViews() { qDeleteAll(todos); }

    // Creates a tree record that nodes owns and returns a plain pointer for the tree. When the
    // vector grows it moves the unique_ptrs, not the records, so pointers handed out earlier stay
    // valid. The name is read as UTF-8 because the callers pass Chinese literals; the id must be
    // Latin-1.
    QTodoTreeData *node(const char *id, const char *name, const QPixmap &icon, bool add = false)
    {
        nodes.push_back(std::make_unique<QTodoTreeData>());
        QTodoTreeData *d = nodes.back().get();
        d->id = QLatin1String(id);
        d->name = QString::fromUtf8(name);
        d->icon = icon;
        d->showAdd = add;
        return d;
    }
    // Adds a date heading at the top level: its record gets a text and no to-do, while addRow()
    // sets a to-do and no text.
    QTreeWidgetItem *section(const QDate &date)
    {
        auto *d = new QTodoContentData;
        d->text = todoDateText(date);
        return list->addItem(nullptr, d, -1);
    }
    QTreeWidgetItem *addRow(QTreeWidgetItem *parent, QTodoData *todo)
    {
        todos.append(todo);
        auto *d = new QTodoContentData;
        d->todo = todo;
        return list->addItem(parent, d, -1);
    }

    SkinnedCard card;
    QTodoTitleBar *titleBar = nullptr;
    QTodoTreeView *tree = nullptr;
    QTodoContentTreeView *list = nullptr;
    QTreeWidgetItem *selected = nullptr;
    QTreeWidgetItem *editing = nullptr;
    std::vector<std::unique_ptr<QTodoTreeData>> nodes;
    QList<QTodoData *> todos;
};

} // namespace

TEST(TodoViewsScreenshot, CardWithTreeAndList)
{
    // Runs once with skin 0 and once with the thirteenth skin id. value(12) yields 0 when the list
    // is shorter, and then the second pass repeats skin 0 instead of reading past the end.
    for (int skin : {0, QSkinManager::skinIds().value(12)}) {
        SCOPED_TRACE(testing::Message() << skin);
        CardViews views(skin);
        views.card.show();
        QApplication::setActiveWindow(&views.card);
        views.list->setCurrentItem(views.selected);
        // The active row is set by hand, so the view has to be laid out again before the row can
        // take the height of its action strip. The grab that follows paints the list once, which
        // lets the delegate record the dateRect used for the mouse move below.
        views.list->delegate()->activeRow = views.selected;
        views.list->doItemsLayout();
        views.list->grab();
        // The pointer rests on the "生活" group and on the date button.
        const QPoint overLife = views.tree->visualItemRect(views.tree->topLevelItem(0)->child(1)).center();
        QHoverEvent hover(QEvent::HoverMove, overLife, QPoint(-1, -1));
        QApplication::sendEvent(views.tree->viewport(), &hover);
        // An event sent by hand arrives whether or not the viewport tracks hovering, so the
        // attribute is checked separately: without it a real pointer would cause no hover events.
        EXPECT_TRUE(views.tree->viewport()->testAttribute(Qt::WA_Hover));
        todoviews::sendMouse(views.list->viewport(), QEvent::MouseMove,
                             QTodoContentTreeView::itemData(views.selected)->dateRect.center(), Qt::NoButton);
        QTest::qWait(10);
        const QImage image = renderWidget(&views.card);
        saveScreenshot(image, skin == 0 ? "todo-views-card.png" : "todo-views-card-skin.png");
        EXPECT_GT(distinctColours(image), 40);

        // The selected row shows its action strip below its text.
        EXPECT_EQ(views.list->visualItemRect(views.selected).height() >= 64, true);

        // An open editor replaces the row's painted text.
        views.list->delegate()->activeRow = nullptr;
        // The delegate learns which row is being edited before editItem() opens the editor on that
        // row.
        views.list->setCurrentItem(views.editing);
        views.list->delegate()->setEditingItem(views.editing);
        views.list->editItem(views.editing, 0);
        QTextEdit *editor = views.list->delegate()->editor();
        // Stops the test here, since the next line writes through the pointer.
        ASSERT_NE(editor, nullptr);
        editor->setPlainText(QStringLiteral("整理周报\n附上本周数据"));
        QTest::qWait(10);
        saveScreenshot(renderWidget(&views.card),
                       skin == 0 ? "todo-views-editing.png" : "todo-views-editing-skin.png");
        views.list->delegate()->setEditingItem(nullptr);
        // Cuts every connection of closeEditor while the views still exist, so an editor that
        // closes during teardown can no longer call back into them.
        QObject::disconnect(views.list->delegate(), &QAbstractItemDelegate::closeEditor, nullptr, nullptr);
    }
}

TEST(TodoViewsScreenshot, CalendarPage)
{
    HolidayServerScope scope;
    ASSERT_TRUE(scope.start());
    // Declared before the loop, like the server scope, so both outlive each panel that is given
    // the source's address.
    todoviews::OwnedTodoSource source;
    // The to-dos are placed around the real current date. Near the start or end of a month the
    // offsets of -4 and +2 days fall into the neighbouring month.
    const QDate today = QDate::currentDate();
    source.add(makeTodo("1", QStringLiteral("晨跑"), today, 0));
    source.add(makeTodo("2", QStringLiteral("交房租"), today, 2));
    source.add(makeTodo("3", QStringLiteral("牙医"), today.addDays(2), 1));
    source.add(makeTodo("4", QStringLiteral("生日"), today.addDays(-4), 2));
    // The default skin, and one with dark text on a light card.
    int lightSkin = 0;
    // Keeps the first skin whose text is not white. Zero doubles as "none found yet", so if no
    // skin qualifies, both passes below use skin 0.
    for (int id : QSkinManager::skinIds())
        if (lightSkin == 0 && QSkinManager::cardPaletteForSkin(id).color(CardPalette::Text) != QColor(Qt::white))
            lightSkin = id;
    for (int skin : {0, lightSkin}) {
        SCOPED_TRACE(testing::Message() << skin);
        SkinnedCard card(skin);
        card.resize(460, 480);
        auto *layout = new QVBoxLayout(&card);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *panel = new QTodoCalendarPanel(skin, &card, &source);
        layout->addWidget(panel);
        card.show();
        QTest::qWait(10);
        const QImage image = renderWidget(&card);
        saveScreenshot(image, skin == 0 ? "todo-views-calendar.png" : "todo-views-calendar-light.png");
        EXPECT_GT(distinctColours(image), 40);
        // The shown page can reach into a second year, as when a January page begins with days of
        // December. The set drops repeated years.
        const QSet<int> years{panel->calendar()->firstShownDate().year(),
                              panel->calendar()->lastShownDate().year(), today.year()};
        // Settled inside the loop, while this pass's panel and the server scope are both alive;
        // the panel is destroyed at the end of the pass.
        EXPECT_TRUE(settleHolidayRequests(*panel->calendar(), years));
    }
}
