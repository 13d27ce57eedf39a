// The group tree of the to-do card: records on rows, the button rule, the
// group flows the card drives through the view (add button, new node,
// rename, delete, context menu) and the column-width drag.

#include "core/QSettingManager.h"
#include "tests/support/TempInstallDir.h"
#include "tests/todo/TodoViewsTestUtil.h"
#include "todo/views/ItemMouseState.h"
#include "todo/views/QTodoTreeData.h"
#include "todo/views/QTodoTreeDelegate.h"
#include "todo/views/QTodoTreeItem.h"
#include "todo/views/QTodoTreeView.h"
#include "todo/views/TodoItemRoles.h"
#include "todo/views/TodoViewIcons.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using todoviews::click;
using todoviews::paintOnce;
using todoviews::sendMouse;

TEST(TodoItemRoles, RecordsArePointerSized)
{
    // The item is fresh and has nothing stored under the record role. That and a null item must
    // both come back as a null record, so callers can test the result alone.
    QTreeWidgetItem item;
    EXPECT_EQ(todoItemData(nullptr), nullptr);
    EXPECT_EQ(todoItemData(&item), nullptr);

    QTodoTreeData record;
    setTodoItemData(&item, &record);
    EXPECT_EQ(todoItemData(&item), &record);
    EXPECT_EQ(item.data(0, todorole::kRecordRole).userType(), qMetaTypeId<quintptr>());
    // The whole address survives, also above 4 GiB.
    const quintptr high = (quintptr(1) << (sizeof(void *) * 8 - 2)) | 0x1234;
    // Written into the role directly, since the address is made up: on a 64-bit build it is
    // 0x4000000000001234. It is compared and not dereferenced. A detour through a 32-bit integer
    // would leave 0x1234 and fail.
    item.setData(0, todorole::kRecordRole, QVariant::fromValue(qulonglong(high)));
    EXPECT_EQ(reinterpret_cast<quintptr>(todoItemData(&item)), high);
}

TEST(ItemMouseState, ButtonRule)
{
    const QRect button(10, 10, 16, 16);
    // One mouse event against one button. The states are 0 idle, 1 hovered and 2 pressed; the
    // result is 1 when the button lit up or went down, 2 for a finished click and -1 when there is
    // nothing to act on. A click runs 0 to 2 on the press with result 1, then 2 to 0 on the
    // release with result 2. Leaving the button resets the state but still answers -1, and a right
    // button or a double click leaves the state as it was. The rectangle covers 10 to 25 in both
    // directions, so x 15 hits and x 50 misses.
    struct Case
    {
        QEvent::Type type;
        Qt::MouseButton mouse;
        QPoint pos;
        QRect rect;
        int stateBefore;
        int result;
        int stateAfter;
    } cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, {15, 15}, button, 0, 1, 2},
        {QEvent::MouseButtonPress, Qt::LeftButton, {50, 15}, button, 1, -1, 0},
        {QEvent::MouseButtonPress, Qt::RightButton, {15, 15}, button, 1, -1, 1},
        {QEvent::MouseButtonRelease, Qt::LeftButton, {15, 15}, button, 2, 2, 0},
        {QEvent::MouseButtonRelease, Qt::LeftButton, {50, 15}, button, 2, -1, 0},
        {QEvent::MouseButtonRelease, Qt::RightButton, {15, 15}, button, 2, -1, 2},
        {QEvent::MouseMove, Qt::NoButton, {15, 15}, button, 0, 1, 1},
        {QEvent::MouseMove, Qt::NoButton, {50, 15}, button, 1, -1, 0},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, {15, 15}, button, 1, -1, 1},
        // A rectangle that was never painted is never hit.
        {QEvent::MouseButtonRelease, Qt::LeftButton, {0, 0}, QRect(), 0, -1, 0},
        {QEvent::MouseMove, Qt::NoButton, {0, 0}, QRect(), 1, -1, 0},
    };
    for (const Case &c : cases) {
        ItemMouseState state;
        state.type = c.type;
        state.button = c.mouse;
        state.pos = c.pos;
        // hitButton() changes the state it is given, so each case works on its own copy and the
        // result and the new state are checked separately.
        int buttonState = c.stateBefore;
        EXPECT_EQ(state.hitButton(buttonState, c.rect, QString()), c.result) << int(c.type) << " " << c.pos.x();
        EXPECT_EQ(buttonState, c.stateAfter) << int(c.type) << " " << c.pos.x();
    }
}

namespace {

// The card's tree: the group root with the add button and the groups, the
// calendar root, the status root with its filters.
class TreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings object is shared by the whole process. It is dropped before the view is
        // built and again in TearDown(), so no test works with the instance of another.
        QSettingManager::resetInstanceForTests();
        host.resize(200, 420);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QTodoTreeView(&host);
        view->setHeaderHidden(true);
        view->setMouseTracking(true);
        // The drag test counts on this width: its grip positions are taken from it, and the moves
        // that are refused must leave the view at 180.
        view->setFixedWidth(180);
        layout->addWidget(view);
        groupRoot = view->addItem(nullptr, node("ID_ROOT_GROUP", "分组清单", true));
        // The first element alone spells out std::pair; the braced ones after it take their type
        // from it. The order matters, because the tests address the groups as child 0, 1 and 2.
        for (auto [id, name] :
             {std::pair{"ID_GROUP_0_DEFAULT", "默认"}, {"ID_GROUP_1_LIFE", "生活"}, {"ID_GROUP_2_WORK", "工作"}})
            view->addItem(groupRoot, node(id, name));
        // Left without children, which makes it the root that must show no arrow.
        calendarRoot = view->addItem(nullptr, node("ID_ROOT_CALENDAR", "日历"));
        statusRoot = view->addItem(nullptr, node("ID_ROOT_STATUS", "状态"));
        view->addItem(statusRoot, node("ID_STATUS_ALL", "全部"));
        // Has to come after the children are added. The tests click on child rows and expect the
        // first click on the status root to fold it.
        view->expandAll();
        host.show();
        // The tests read the button and arrow rectangles from the records, and those are filled in
        // by painting. Without this pass addRect would still be invalid and no button could be
        // hit.
        paintOnce(view);
    }
    void TearDown() override { QSettingManager::resetInstanceForTests(); }

    // Creates a record that the fixture owns and hands out a plain pointer for the tree. Each
    // record has its own allocation, so the pointer stays good when the vector grows.
    QTodoTreeData *node(const char *id, const char *name, bool showAdd = false)
    {
        records.push_back(std::make_unique<QTodoTreeData>());
        QTodoTreeData *d = records.back().get();
        d->id = QString::fromUtf8(id);
        d->name = QString::fromUtf8(name);
        d->showAdd = showAdd;
        return d;
    }
    QPoint centre(const QRect &r) const { return r.center(); }
    QTodoTreeData *data(QTreeWidgetItem *item) const { return QTodoTreeView::itemData(item); }

    testsupport::TempInstallDir install;
    // Declared before host, so it is destroyed after it: the tree items keep plain pointers to
    // these records and must go first.
    std::vector<std::unique_ptr<QTodoTreeData>> records;
    QWidget host;
    // Owned by host as its child widget, so the fixture does not delete it.
    QTodoTreeView *view = nullptr;
    QTodoTreeItem *groupRoot = nullptr;
    QTodoTreeItem *calendarRoot = nullptr;
    QTodoTreeItem *statusRoot = nullptr;
};

} // namespace

TEST_F(TreeFixture, AddItemMarksRootsAndChildren)
{
    EXPECT_TRUE(data(groupRoot)->isRoot);
    EXPECT_FALSE(data(groupRoot->child(0))->isRoot);
    EXPECT_EQ(groupRoot->child(1)->text(0), QStringLiteral("生活"));
    // Row 1 below the first top-level row is the second group, so the model index and the item
    // must lead to the same node.
    EXPECT_EQ(todoIndexItem(view->model()->index(1, 0, view->model()->index(0, 0))), groupRoot->child(1));
    EXPECT_EQ(view->findItem(QStringLiteral("ID_GROUP_2_WORK"), groupRoot), groupRoot->child(2));
    EXPECT_EQ(view->findItem(QStringLiteral("ID_ROOT_STATUS")), statusRoot);
    EXPECT_EQ(view->findItem(QStringLiteral("ID_GROUP_9")), nullptr);
    EXPECT_EQ(view->itemDelegate(), view->delegate());
}

TEST_F(TreeFixture, GroupFlowAddRenameDelete)
{
    QSignalSpy added(view->delegate(), &QTodoTreeDelegate::sigTreeViewItemAddClicked);
    QSignalSpy updated(view->delegate(), &QTodoTreeDelegate::sigTreeViewItemUpdate);
    const QRect add = data(groupRoot)->addRect;
    ASSERT_TRUE(add.isValid());
    EXPECT_EQ(add.size(), QSize(16, 16));

    // Hovering the add button lights it and asks for a repaint; leaving it
    // resets it quietly.
    sendMouse(view->viewport(), QEvent::MouseMove, centre(add), Qt::NoButton);
    EXPECT_EQ(data(groupRoot)->addState, 1);
    EXPECT_EQ(QTooltipsEx::instance(0)->text(), QStringLiteral("添加分组"));
    EXPECT_TRUE(QTooltipsEx::instance(0)->isVisible());
    // Remembered so that the move off the button can be shown to add no further report. The state
    // goes back to 0 without a signal.
    const int updates = updated.count();
    EXPECT_GE(updates, 1);
    // The same row but left of the button, so the root is still under the mouse and only the
    // button is left.
    sendMouse(view->viewport(), QEvent::MouseMove, QPoint(60, add.center().y()), Qt::NoButton);
    EXPECT_EQ(data(groupRoot)->addState, 0);
    EXPECT_EQ(updated.count(), updates);

    sendMouse(view->viewport(), QEvent::MouseMove, centre(add), Qt::NoButton);
    EXPECT_EQ(data(groupRoot)->addState, 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view->viewport(), &leave);
    EXPECT_EQ(data(groupRoot)->addState, 0) << "leaving the view puts the button back";

    // A press and a release on the button must give one report, and the state must end at 0.
    // Elsewhere on the root row a release folds it, so the click has to be used up by the button.
    click(view->viewport(), centre(add));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).value<QTodoTreeItem *>(), groupRoot);
    EXPECT_EQ(data(groupRoot)->addState, 0);
    EXPECT_TRUE(groupRoot->isExpanded()) << "the add button does not fold the root";

    // The card answers with a new node under the root.
    QTodoTreeItem *mine = view->addItem(groupRoot, node("ID_GROUP_3_abc", "我的分组"));
    EXPECT_EQ(groupRoot->childCount(), 4);
    EXPECT_EQ(view->findItem(QStringLiteral("ID_GROUP_3_abc"), groupRoot), mine);

    view->renameItem(mine, QStringLiteral("读书"));
    EXPECT_EQ(data(mine)->name, QStringLiteral("读书"));
    EXPECT_EQ(mine->text(0), QStringLiteral("读书"));

    // Fetched while the item is still in the tree. After removeItem() the test uses the record and
    // leaves the item pointer alone.
    QTodoTreeData *record = data(mine);
    view->removeItem(mine);
    EXPECT_EQ(groupRoot->childCount(), 3);
    EXPECT_EQ(view->findItem(QStringLiteral("ID_GROUP_3_abc"), groupRoot), nullptr);
    EXPECT_EQ(record->name, QStringLiteral("读书")) << "the record stays with the card";
}

TEST_F(TreeFixture, RootRowsFoldAndChildRowsOnlySelect)
{
    // Both spies exist before the first click, so the zero counts at the end cover the folding
    // clicks as well as the one on the child row.
    QSignalSpy added(view->delegate(), &QTodoTreeDelegate::sigTreeViewItemAddClicked);
    QSignalSpy updated(view->delegate(), &QTodoTreeDelegate::sigTreeViewItemUpdate);
    // A root without children has no arrow.
    EXPECT_TRUE(data(calendarRoot)->arrowRect.isNull());
    EXPECT_FALSE(data(statusRoot)->arrowRect.isNull());

    // A release on the root's name folds it, the next one unfolds it.
    const QRect statusRow = view->visualItemRect(statusRoot);
    click(view->viewport(), QPoint(70, statusRow.center().y()));
    EXPECT_FALSE(statusRoot->isExpanded());
    click(view->viewport(), QPoint(70, statusRow.center().y()));
    EXPECT_TRUE(statusRoot->isExpanded());
    // The last 40 px of the row do not fold.
    click(view->viewport(), QPoint(statusRow.right() - 20, statusRow.center().y()));
    EXPECT_TRUE(statusRoot->isExpanded());

    // A child row is selected, and the delegate says nothing.
    const QRect childRow = view->visualItemRect(groupRoot->child(1));
    click(view->viewport(), childRow.center());
    EXPECT_EQ(view->currentItem(), groupRoot->child(1));
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(updated.count(), 0);
}

TEST_F(TreeFixture, RightButtonReportsTheRow)
{
    QSignalSpy menu(view, &QTodoTreeView::sigContextMenu);
    const QRect row = view->visualItemRect(groupRoot->child(2));
    click(view->viewport(), row.center(), Qt::RightButton);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(todoIndexItem(menu.at(0).at(0).value<QModelIndex>()), groupRoot->child(2));
    EXPECT_NE(view->currentItem(), groupRoot->child(2)) << "a right press does not select";

    const QRect last = view->visualItemRect(statusRoot->child(0));
    // This point is 40 px below the last row, where there is no item. The count stays at 1, so
    // empty space opens no menu.
    click(view->viewport(), QPoint(20, last.bottom() + 40), Qt::RightButton);
    EXPECT_EQ(menu.count(), 1);
}

TEST_F(TreeFixture, DraggingTheRightEdgeKeepsTheWidthInRange)
{
    QSettingManager *settings = QSettingManager::instance();
    // The steps below depend on this start value, so a different one ends the test here.
    ASSERT_EQ(settings->todoLeftWidth(), 160);
    QWidget *viewport = view->viewport();
    const int y = 100;
    // Takes x in view coordinates, where the edge is measured, and maps it for the viewport that
    // receives the event. The move carries no button, so it is the earlier press that keeps the
    // drag going.
    auto moveTo = [&](int viewX) {
        sendMouse(viewport, QEvent::MouseMove, viewport->mapFrom(view, QPoint(viewX, y)), Qt::NoButton);
    };

    // Outside the grip a press starts nothing.
    sendMouse(viewport, QEvent::MouseButtonPress, viewport->mapFrom(view, QPoint(view->width() - 10, y)));
    EXPECT_FALSE(view->isDragging());
    sendMouse(viewport, QEvent::MouseButtonRelease, viewport->mapFrom(view, QPoint(view->width() - 10, y)));

    // The grip is the last four pixel columns, reached through the overlay
    // scroll bar's events as well.
    sendMouse(viewport, QEvent::MouseButtonPress, viewport->mapFrom(view, QPoint(view->width() - 2, y)));
    ASSERT_TRUE(view->isDragging());
    // The press alone leaves the arrow. The resize cursor comes with the first move, even one
    // whose width is refused.
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    // The new width is x + 1, as column x becomes the last one, and widths from 160 to 220 are
    // taken. Others are dropped, not pulled to the nearest limit: x 158 means 159 and leaves 180,
    // and x 240 means 241 and leaves 220. The steps build on each other, so their order matters.
    struct Step
    {
        int x;       // cursor x in the view
        int width;   // the view's width afterwards
        int setting; // Desktop/TodoLeftWidth afterwards
    } steps[] = {
        {158, 180, 160},                  // 159: too narrow
        {220, 180, 160},                  // 221: too wide
        {159, 160, 160},                  // exactly the minimum; the setting already holds it
        {199, 200, 200}, {219, 220, 220}, // exactly the maximum
        {240, 220, 220},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.x);
        moveTo(s.x);
        EXPECT_EQ(view->width(), s.width) << s.x;
        EXPECT_EQ(settings->todoLeftWidth(), s.setting) << s.x;
        EXPECT_EQ(view->cursor().shape(), Qt::SizeHorCursor);
    }
    // The release may come through the parent once the pointer left the view.
    sendMouse(&host, QEvent::MouseButtonRelease, QPoint(150, y));
    EXPECT_FALSE(view->isDragging());
    moveTo(100);
    EXPECT_EQ(view->width(), 220);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);

    // The value is stored for the next start.
    QSettingManager::resetInstanceForTests();
    EXPECT_EQ(QSettingManager::instance()->todoLeftWidth(), 220);
}

TEST(TodoViewIcons, SkinRetintsTheSharedSheets)
{
    // A reference to the one set of sheets that the delegates share, so a tint set by one delegate
    // shows up here.
    TodoViewIcons &icons = todoViewIcons();
    EXPECT_TRUE(icons.expand.isLoaded());
    EXPECT_TRUE(icons.add.isLoaded());
    EXPECT_TRUE(icons.toolbar.isLoaded());
    EXPECT_TRUE(icons.check.isLoaded());
    EXPECT_TRUE(icons.checkInvert.isLoaded());
    EXPECT_TRUE(icons.priority.isLoaded());
    EXPECT_EQ(icons.toolbar.columns(), 6);
    EXPECT_EQ(icons.toolbar.rows(), 4);

    QTodoTreeDelegate delegate;
    delegate.setSkin(0);
    QColor tint = delegate.dotColor();
    // The dot colour may be translucent, while the sheets are tinted with the opaque colour, so
    // the alpha is raised before comparing.
    tint.setAlpha(255);
    EXPECT_EQ(icons.tint, tint);
    // Changes the shared tint without the delegate knowing. Setting skin 0 again must still
    // restore it, so setSkin() may not return early just because the id is the one it already has.
    icons.retint(Qt::red);
    delegate.setSkin(0);
    EXPECT_EQ(icons.tint, tint);
}
