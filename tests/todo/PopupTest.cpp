/*
 * Tests the to-do popups: where they are placed, how the date selector confirms a day, and how the
 * day preview shows, ticks and saves records. The preview tests run on an in-memory source that
 * counts saves and can free a record while a popup is open; the last test uses the real
 * QTodoManager singleton inside a temporary install directory. Popups are shown and then driven
 * with mouse events. Where self-deletion is checked, a QPointer watches the popup and the deferred
 * deletes are delivered by hand.
 */
#include "tests/support/Screenshots.h"
#include "tests/support/TempInstallDir.h"
#include "tests/todo/CalendarTestUtil.h"
#include "tests/todo/HolidayServerScope.h"
#include "todo/QDialogPopupBase.h"
#include "todo/QLunarCalendar.h"
#include "todo/QPopupDateSelector.h"
#include "todo/QPopupTodoPreview.h"
#include "todo/QTodoPreviewDelegate.h"
#include "todo/QTodoPreviewItem.h"
#include "todo/QTodoPreviewModel.h"
#include "todo/data/ITodoSource.h"
#include "todo/data/QTodoData.h"
#include "todo/data/QTodoManager.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/table/QBaseTableView.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Owns its records; removing one frees it, as a synchronisation may.
class FakeTodoSource : public ITodoSource
{
public:
    // Frees the records still in the list; those taken out by remove() are already gone.
    ~FakeTodoSource() override { qDeleteAll(todos); }

    // Files every record under 20 March 2024, the day the previews are opened for. The returned
    // pointer stays owned by the source.
    QTodoData *add(const QString &id, const QString &content, int priority, bool done = false)
    {
        auto *todo = new QTodoData;
        todo->id = id;
        todo->content = content;
        todo->date = todoDateText(QDate(2024, 3, 20));
        todo->priority = priority;
        todo->done = done;
        todos.append(todo);
        return todo;
    }

    // Takes the record out of the list before freeing it, so the destructor cannot free it again.
    // An unknown id gives a null pointer, for which both steps do nothing.
    void remove(const QString &id)
    {
        QTodoData *todo = findTodo(id);
        todos.removeOne(todo);
        delete todo;
    }

    QList<QTodoData *> todosOfDate(const QString &date, bool excludeDeleted) override
    {
        QList<QTodoData *> out;
        for (QTodoData *t : todos)
            if (date.isEmpty() || (t->date == date && !(excludeDeleted && t->deleted)))
                out.append(t);
        return out;
    }
    // Compares ids exactly, while the real manager is expected to ignore case.
    QTodoData *findTodo(const QString &id) override
    {
        for (QTodoData *t : todos)
            if (t->id == id)
                return t;
        return nullptr;
    }
    // Only counts the calls, so a test can tell when a popup saves and how often.
    bool saveChanges() override
    {
        ++saves;
        return true;
    }

    QList<QTodoData *> todos;
    int saves = 0;
};

class PopupTest : public ::testing::Test
{
protected:
    // The date selector contains a calendar that requests holidays, so the server must be up
    // before a popup is built.
    void SetUp() override { ASSERT_TRUE(scope.start()); }
    HolidayServerScope scope;
};

// The years a calendar opened on today's date can touch, because its grid also shows days of the
// neighbouring months.
QSet<int> aroundToday()
{
    const int y = QDate::currentDate().year();
    return {y - 1, y, y + 1};
}

} // namespace

TEST(PopupPlacement, StaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(292, 300);
    // With enough room the popup opens one pixel right of and below the point, so it does not lie
    // under the cursor.
    EXPECT_EQ(QDialogPopupBase::popupPosition(QPoint(100, 100), size, screen), QPoint(101, 101));
    // Near the bottom-right corner: above and to the left of the point.
    EXPECT_EQ(QDialogPopupBase::popupPosition(QPoint(1900, 1060), size, screen), QPoint(1900 - 293, 1060 - 301));
    // Near the right edge only.
    EXPECT_EQ(QDialogPopupBase::popupPosition(QPoint(1800, 200), size, screen), QPoint(1800 - 293, 201));
    // A screen too narrow to hold it to the left: pushed against the right edge.
    EXPECT_EQ(QDialogPopupBase::popupPosition(QPoint(250, 10), size, QRect(0, 0, 400, 1080)).x(), 399 - 293);
}

TEST_F(PopupTest, DateSelectorConfirmsOnlyWithOk)
{
    // Allocated with new because the popup deletes itself after closing; the QPointer becomes null
    // when that happens.
    QPointer<QPopupDateSelector> popup = new QPopupDateSelector(QStringLiteral("TODO0000000000ID"));
    EXPECT_EQ(popup->size(), QSize(360, 380));
    EXPECT_TRUE(popup->calendar()->popupStyle());
    EXPECT_EQ(popup->targetId(), QStringLiteral("TODO0000000000ID"));
    QSignalSpy spy(popup.data(), &QPopupDateSelector::sigDateChanged);
    popup->showAt(10, 10);
    // Picking a day only selects it.
    for (QCalendarItem *item : popup->calendar()->items()) {
        // Takes tomorrow's cell only if it belongs to the shown month, a test that relies on the
        // order of the DayType values. If no cell qualifies, as can happen on the last day of a
        // month, nothing is pressed and the later checks still hold.
        if (item->date() == QDate::currentDate().addDays(1)
            && item->dayType() >= QCalendarItem::DayType_MonthCurrent) {
            QTest::mousePress(item, Qt::LeftButton);
            break;
        }
    }
    EXPECT_EQ(spy.count(), 0);
    // The calendar dies with its popup, so its requests are finished before the popup is hidden.
    EXPECT_TRUE(settleHolidayRequests(*popup->calendar(), aroundToday()));
    // A click outside hides the popup: closed and deleted, nothing emitted.
    popup->hide();
    QTest::qWait(0);
    // Delivers the pending deleteLater() explicitly, since the test does not return to an event
    // loop that would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(spy.count(), 0);

    QPointer<QPopupDateSelector> second = new QPopupDateSelector;
    QSignalSpy okSpy(second.data(), &QPopupDateSelector::sigDateChanged);
    second->showAt(10, 10);
    EXPECT_TRUE(settleHolidayRequests(*second->calendar(), aroundToday()));
    QTest::mouseClick(second->okButton(), Qt::LeftButton);
    ASSERT_EQ(okSpy.count(), 1);
    // Nothing was picked in this popup, so OK must report the date it opened with, which is today.
    EXPECT_EQ(okSpy.at(0).at(0).toDate(), QDate::currentDate());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST(TodoPreview, HeightFollowsTheRows)
{
    FakeTodoSource source;
    for (int i = 0; i < 10; ++i)
        source.add(QStringLiteral("id%1").arg(i), QStringLiteral("to-do %1").arg(i), i % 3);
    QPopupTodoPreview two(QStringLiteral("2024/03/20"), nullptr, &source);
    two.setTodos(source.todos.mid(0, 2));
    // Each row takes 28 pixels and the frame around them 52, so two rows give 108.
    EXPECT_EQ(two.height(), 2 * 28 + 52);
    EXPECT_EQ(two.width(), 292);
    QPopupTodoPreview ten(QStringLiteral("2024/03/20"), nullptr, &source);
    ten.setTodos(source.todos);
    // Ten rows would need 10 * 28 + 52 = 332 pixels. The height stops at 300, while the model
    // still holds every row.
    EXPECT_EQ(ten.height(), 300);
    EXPECT_EQ(ten.model()->rowCount(), 10);
}

TEST(TodoPreview, OneLineText)
{
    // A run of line breaks of any mix becomes one mark, the spaces around each line are dropped,
    // and empty lines leave no mark. Text made only of breaks therefore ends up empty.
    EXPECT_EQ(QTodoPreviewDelegate::oneLine(QStringLiteral("buy milk\r\n  call Li \n\n\rpay rent ")),
              QStringLiteral("buy milk ⏎ call Li ⏎ pay rent"));
    EXPECT_EQ(QTodoPreviewDelegate::oneLine(QStringLiteral("one")), QStringLiteral("one"));
    EXPECT_EQ(QTodoPreviewDelegate::oneLine(QStringLiteral("\n \n")), QString());
}

TEST(TodoPreview, TickingTogglesAtOnceAndSavesOnClose)
{
    FakeTodoSource source;
    source.add(QStringLiteral("a"), QStringLiteral("first\nsecond\nthird"), 0);
    source.add(QStringLiteral("b"), QStringLiteral("other"), 2, true);
    QPointer<QPopupTodoPreview> popup = new QPopupTodoPreview(QStringLiteral("2024/03/20"), nullptr, &source);
    popup->setTodos(source.todosOfDate(todoDateText(QDate(2024, 3, 20)), true));
    popup->showAt(20, 20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.data()));
    // The click position comes from the row's checkRect, so a paint is forced first and the
    // rectangle is checked for validity before it is used.
    popup->view()->viewport()->repaint();

    QTodoPreviewItem *row = popup->model()->rowItem(0);
    ASSERT_TRUE(row->checkRect.isValid());
    EXPECT_EQ(row->checkRect.size(), QSize(16, 16));
    const QPoint box = row->checkRect.center();
    QTest::mouseMove(popup->view()->viewport(), box);
    EXPECT_TRUE(row->checkHovered);
    // Gives the record a known old time, so that a tick that touched it would show in the
    // comparison below.
    source.findTodo(QStringLiteral("a"))->modifyTime = QStringLiteral("2024/03/01 08:00:00");
    QTest::mouseClick(popup->view()->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_TRUE(source.findTodo(QStringLiteral("a"))->done);
    EXPECT_EQ(source.findTodo(QStringLiteral("a"))->modifyTime, QStringLiteral("2024/03/01 08:00:00"))
        << "ticking never changes the modification time";
    // Ticking changes the record in the source at once, but writing is left until the popup
    // closes.
    EXPECT_EQ(source.saves, 0);
    QTest::mouseClick(popup->view()->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_FALSE(source.findTodo(QStringLiteral("a"))->done);
    // A click on the text does not tick.
    QTest::mouseClick(popup->view()->viewport(), Qt::LeftButton, Qt::NoModifier, row->textRect.center());
    EXPECT_FALSE(source.findTodo(QStringLiteral("a"))->done);

    popup->hide();
    // The save happens on hiding, and once for all ticks. It happens even though two ticks brought
    // the record back to where it began.
    EXPECT_EQ(source.saves, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    // Deleting the popup after it was hidden must not save a second time.
    EXPECT_EQ(source.saves, 1);
}

TEST(TodoPreview, SelectedRowIsFilledWithTheRowColourNotTheHighlight)
{
    FakeTodoSource source;
    source.add(QStringLiteral("a"), QStringLiteral("done one"), 0, true);
    source.add(QStringLiteral("b"), QStringLiteral("open one"), 1);
    source.add(QStringLiteral("c"), QStringLiteral("third"), 2);
    QPopupTodoPreview popup(QStringLiteral("2024/03/20"), nullptr, &source);
    popup.setTodos(source.todos);
    popup.showAt(20, 20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QBaseTableView *view = popup.view();
    view->selectRow(0);
    // A point of each row right of its text, where only the fill is drawn.
    const auto fillOf = [&](int row) {
        const QRect rect = view->visualRect(popup.model()->index(row, 0));
        return view->viewport()->grab().toImage().pixelColor(rect.right() - 2, rect.center().y());
    };
    const QColor rowColour(0xF0, 0xF4, 0xF8);
    EXPECT_EQ(fillOf(0), rowColour) << qPrintable(fillOf(0).name());
    EXPECT_NE(fillOf(2), rowColour) << "an unselected row that is not hovered has no fill";
    testsupport::saveScreenshot(testsupport::renderWidget(&popup, QColor(0xD0, 0xD4, 0xDA)),
                                "todo-preview-selected.png");
    // Moving the selection shows that the fill follows it: row 2 gains the colour and row 0 loses
    // it.
    view->selectRow(2);
    EXPECT_EQ(fillOf(2), rowColour) << qPrintable(fillOf(2).name());
    EXPECT_NE(fillOf(0), rowColour);
    popup.close();
}

TEST(TodoPreview, RowsKeepIdsSoAFreedRecordIsNotTouched)
{
    FakeTodoSource source;
    source.add(QStringLiteral("a"), QStringLiteral("will be removed"), 1);
    source.add(QStringLiteral("b"), QStringLiteral("stays"), 1);
    QPopupTodoPreview popup(QStringLiteral("2024/03/20"), nullptr, &source);
    popup.setTodos(source.todos);
    popup.showAt(20, 20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    popup.view()->viewport()->repaint();
    // The position is taken while the record still exists, so the later click lands where its box
    // was drawn.
    const QPoint box = popup.model()->rowItem(0)->checkRect.center();

    source.remove(QStringLiteral("a")); // a sync freed the record while the popup is open
    // The row itself remains in the model, but its record is looked up by id in the source, which
    // no longer knows it, so the result is null.
    EXPECT_EQ(popup.model()->todoOf(popup.model()->rowItem(0)), nullptr);
    popup.view()->viewport()->repaint();
    QTest::mouseMove(popup.view()->viewport(), box);
    QTest::mouseClick(popup.view()->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    // The click on the orphaned row must not fall through to the remaining record.
    EXPECT_FALSE(source.findTodo(QStringLiteral("b"))->done);
    popup.close();
}

TEST(TodoManager, DayListsAndIds)
{
    testsupport::TempInstallDir install; // saveChanges writes the guest document
    QTodoManager *manager = QTodoManager::instance();
    auto *a = new QTodoData;
    a->id = QStringLiteral("AbC");
    a->content = QStringLiteral("x");
    a->date = todoDateText(QDate(2000, 1, 3));
    // The copy takes over the date, so both records fall on the same day and differ in id,
    // content, priority and state.
    auto *b = new QTodoData(*a);
    b->id = QStringLiteral("d");
    b->content = QStringLiteral("y");
    b->priority = 1;
    b->done = true;
    b->deleted = true;
    manager->todos = {a, b};
    EXPECT_EQ(manager->todosOfDate(a->date, true), QList<QTodoData *>{a});
    EXPECT_EQ(manager->todosOfDate(a->date, false), (QList<QTodoData *>{a, b}));
    // Without a date the manager lists everything, so the deleted record appears although
    // excludeDeleted is true.
    EXPECT_EQ(manager->todosOfDate(QString(), true), (QList<QTodoData *>{a, b}));
    EXPECT_EQ(manager->findTodo(QStringLiteral("abc")), a);
    EXPECT_EQ(manager->findTodo(QStringLiteral("zz")), nullptr);
    // Attached before saveChanges() so that the signal of the sync it sets off is observed.
    QSignalSpy finished(manager, &QTodoManager::sigSyncFinished);
    EXPECT_TRUE(manager->saveChanges());
    EXPECT_TRUE(manager->dirty);
    // Saving also refreshes the overdue flags: both dates are in the past, but only the open to-do
    // counts as overdue.
    EXPECT_TRUE(a->overdue);
    EXPECT_FALSE(b->overdue); // done
    // Only the "yyyy/MM/dd" prefix counts: a day name of another language
    // still names the day; a text without a date never is past.
    EXPECT_TRUE(isTodoDatePast(QStringLiteral("2000/01/03 xyz")));
    EXPECT_FALSE(isTodoDatePast(QStringLiteral("xyz")));
    // The records must outlive the sync, so they are freed only after it reports that it has
    // finished.
    ASSERT_TRUE(finished.wait(10000));
    qDeleteAll(manager->todos);
    // The manager is a singleton that outlives this test, so its list and dirty flag are reset to
    // leave no dangling pointers or pending state for other tests.
    manager->todos.clear();
    manager->dirty = false;
}
