// The to-do list of the card: sections and rows with their records, row
// heights, the row buttons, and the inline editor with its keys (Enter
// commits, Alt+Enter breaks the line, an emptied text commits empty).

#include "tests/todo/TodoViewsTestUtil.h"
#include "todo/views/QTodoContentData.h"
#include "todo/views/QTodoContentTreeDelegate.h"
#include "todo/views/QTodoContentTreeItem.h"
#include "todo/views/QTodoContentTreeView.h"
#include "todo/views/QTodoEditorKeys.h"
#include "todo/views/TodoItemRoles.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

using todoviews::click;
using todoviews::makeTodo;
using todoviews::paintOnce;

namespace {

using Op = QTodoContentTreeDelegate::Operation;

class ListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The size matters to the tests: a click at y 500 has to land inside the list but below
        // its last row.
        host.resize(420, 520);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QTodoContentTreeView(&host);
        view->setHeaderHidden(true);
        view->setEditTriggers(QAbstractItemView::DoubleClicked);
        layout->addWidget(view);
        delegate = view->delegate();
        // An index of -1 appends, so `today` is top-level item 0 and `older` is item 1.
        today = addSection(QDate(2024, 5, 6), -1);
        older = addSection(QDate(2024, 5, 1), -1);
        first = addRow(today, source.add(makeTodo("a", QStringLiteral("买牛奶"), QDate(2024, 5, 6), 0)));
        // The empty text is deliberate: the height test takes this row as its one-line measure.
        second = addRow(today, source.add(makeTodo("b", QString(), QDate(2024, 5, 6), 1)));
        addRow(older, source.add(makeTodo("c", QStringLiteral("写周报"), QDate(2024, 5, 1), 2, true)));
        view->expandAll();
        host.show();
        // Keyboard focus needs an active window, and the editor tests assert that the editor has
        // it.
        QApplication::setActiveWindow(&host);
        // The tests click rectangles kept in the row data, so the list is painted once before they
        // read them.
        paintOnce(view);
    }

    QTodoContentTreeItem *addSection(const QDate &date, int index)
    {
        // Data with a text and no to-do makes a section; addRow() does the reverse and sets just
        // the to-do.
        auto *d = new QTodoContentData;
        d->text = todoDateText(date);
        return view->addItem(nullptr, d, index);
    }
    QTodoContentTreeItem *addRow(QTreeWidgetItem *section, QTodoData *todo, int index = -1)
    {
        auto *d = new QTodoContentData;
        d->todo = todo;
        return view->addItem(section, d, index);
    }
    QTodoContentData *data(QTreeWidgetItem *item) const { return QTodoContentTreeView::itemData(item); }
    int rowHeight(QTreeWidgetItem *item) const { return view->visualItemRect(item).height(); }
    // Selects a row and shows its action strip, as the card does.
    void activate(QTreeWidgetItem *item)
    {
        view->setCurrentItem(item);
        // Set before the layout, because the strip makes the active row 32 px taller; the paint
        // that follows then places the buttons in the new height.
        delegate->activeRow = item;
        view->doItemsLayout();
        paintOnce(view);
    }

    // Declared before `host`, so it is destroyed after it: the view, a child of `host`, goes while
    // the to-dos its rows point to still exist.
    todoviews::OwnedTodoSource source;
    QWidget host;
    QTodoContentTreeView *view = nullptr;
    QTodoContentTreeDelegate *delegate = nullptr;
    QTodoContentTreeItem *today = nullptr;
    QTodoContentTreeItem *older = nullptr;
    QTodoContentTreeItem *first = nullptr;
    QTodoContentTreeItem *second = nullptr;
};

} // namespace

TEST_F(ListFixture, SectionsAndRowsCarryTheirRecords)
{
    EXPECT_TRUE(data(today)->isSection);
    EXPECT_FALSE(data(first)->isSection);
    EXPECT_EQ(data(first)->todo->id, QStringLiteral("a"));
    EXPECT_TRUE(first->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(today->text(0), todoDateText(QDate(2024, 5, 6)));

    // Inserting at an index puts the section or row there.
    QTodoContentTreeItem *newest = addSection(QDate(2024, 5, 9), 0);
    EXPECT_EQ(view->topLevelItem(0), newest);
    QTodoContentTreeItem *top =
        addRow(today, source.add(makeTodo("d", QStringLiteral("新"), QDate(2024, 5, 6))), 0);
    EXPECT_EQ(today->child(0), top);

    view->removeRow(today, top);
    // Back to the two rows from SetUp.
    EXPECT_EQ(today->childCount(), 2);
    EXPECT_NE(source.findTodo(QStringLiteral("d")), nullptr) << "the to-do stays with its owner";

    // Index 17 is out of range and must change nothing. Both calls return 0, so the item count is
    // what shows whether a section went.
    EXPECT_EQ(view->removeTopLevel(17), 0);
    EXPECT_EQ(view->topLevelItemCount(), 3);
    EXPECT_EQ(view->removeTopLevel(0), 0);
    EXPECT_EQ(view->topLevelItemCount(), 2);
    // `newest` was at index 0; with it gone, `today` moves back to the top.
    EXPECT_EQ(view->topLevelItem(0), today);
}

TEST_F(ListFixture, RowHeights)
{
    EXPECT_EQ(rowHeight(today), QTodoContentTreeDelegate::kSectionHeight);
    // An empty text measures as one line, at least 32 px; the action strip adds 32.
    const int oneLine = rowHeight(second);
    EXPECT_GE(oneLine, 32);
    // The padding is 16 px: a font height of 20 gives 36, while 14 would give 30 and is raised to
    // 32.
    EXPECT_EQ(oneLine, std::max(32, QFontMetrics(delegate->normalFont()).height() + 16));
    data(first)->todo->content = QStringLiteral("milk");
    // The text was changed directly in the record, which tells the view nothing, so the layout has
    // to be redone by hand.
    view->doItemsLayout();
    EXPECT_EQ(rowHeight(first), oneLine);
    activate(second);
    EXPECT_EQ(rowHeight(second), oneLine + 32);

    // Long text wraps; a very narrow list still lays it out 55 px wide.
    data(first)->todo->content = QString(60, QChar(u'字'));
    view->doItemsLayout();
    const int wide = rowHeight(first);
    EXPECT_GT(wide, 32);
    // Measured for no widget and a tiny cell, the text still gets 55 px.
    QStyleOptionViewItem tiny;
    // The option names no widget and is 10 px wide, so neither can supply a usable text width.
    tiny.rect = QRect(0, 0, 10, 30);
    // Drops the rectangle kept from the earlier layout, so its width cannot stand in for the tiny
    // cell.
    data(first)->rowRect = QRect();
    // Child 0 of top-level item 0, which is `first`; the assertion below guards against a changed
    // order.
    const QModelIndex index = view->model()->index(0, 0, view->model()->index(0, 0));
    ASSERT_EQ(todoIndexItem(index), first);
    const QFontMetrics metrics(delegate->normalFont());
    // Recomputes the expected height with the minimum width of 55. The height of 10000 is just a
    // bound large enough not to limit the text.
    const int textHeight =
        metrics
            .boundingRect(QRect(0, 0, 55, 10000), Qt::AlignLeft | Qt::TextWrapAnywhere, data(first)->todo->content)
            .height();
    EXPECT_EQ(delegate->sizeHint(tiny, index).height(), textHeight + 16);
    // The same 60 characters need more lines at 55 px than in the 420 px list, so the result must
    // be taller than before.
    EXPECT_GT(textHeight + 16, wide);
}

TEST_F(ListFixture, CheckBoxFlipsDoneBothWays)
{
    QSignalSpy ops(delegate, &QTodoContentTreeDelegate::sigOperationClicked);
    QTreeWidgetItem *doneRow = older->child(0);
    QTodoData *todo = data(doneRow)->todo;
    ASSERT_TRUE(todo->done);
    // Copied by value, so the second click hits the same spot even if a repaint rewrites the row
    // data.
    const QRect check = data(doneRow)->checkRect;
    ASSERT_EQ(check.size(), QSize(16, 16));
    click(view->viewport(), check.center());
    EXPECT_FALSE(todo->done);
    // One click can report several operations, so the test looks at the last one.
    ASSERT_FALSE(ops.isEmpty());
    EXPECT_EQ(ops.last().at(1).toInt(), int(Op::OpDone));
    EXPECT_EQ(ops.last().at(0).value<QTodoContentTreeItem *>(), doneRow);
    // The second click shows that the box toggles and does not merely clear the state.
    click(view->viewport(), check.center());
    EXPECT_TRUE(todo->done);
}

TEST_F(ListFixture, RowButtonsReportTheirOperations)
{
    QSignalSpy ops(delegate, &QTodoContentTreeDelegate::sigOperationClicked);
    // No action strip unless the row is the active one.
    EXPECT_TRUE(data(first)->dateRect.isNull());
    activate(first);
    const QTodoContentData *d = data(first);
    ASSERT_FALSE(d->dateRect.isNull());
    // QRect::right() is the last pixel inside the rectangle, so this is a gap of 7 free pixels:
    // with a left edge of 50 and a width of 20, right() is 69 and the next button starts at 77,
    // leaving 70 to 76 empty.
    EXPECT_EQ(d->priorityRect.left(), d->dateRect.right() + 8);
    EXPECT_EQ(d->moveRect.left(), d->priorityRect.right() + 8);

    // The rectangles are copied into the table, so repaints during the loop cannot move the
    // targets.
    struct Case
    {
        QRect rect;
        int op;
        const char *tip;
    } cases[] = {{d->dateRect, Op::OpDate, "修改日期"},
                 {d->priorityRect, Op::OpPriority, "优先级"},
                 {d->moveRect, Op::OpMove, "移动分组"},
                 {data(today)->addRect, Op::OpAdd, "添加待办"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        // The pointer moves with no button held, which brings up the tooltip before anything is
        // pressed.
        todoviews::sendMouse(view->viewport(), QEvent::MouseMove, c.rect.center(), Qt::NoButton);
        EXPECT_EQ(QTooltipsEx::instance(0)->text(), QString::fromUtf8(c.tip));
        // Drops whatever the hover reported, so that first() below belongs to the press.
        ops.clear();
        click(view->viewport(), c.rect.center());
        ASSERT_FALSE(ops.isEmpty()) << c.op;
        EXPECT_EQ(ops.first().at(1).toInt(), int(Op::OpRepaint)) << "the press lights the button";
        EXPECT_EQ(ops.last().at(1).toInt(), c.op);
    }
    EXPECT_TRUE(today->isExpanded()) << "the add button does not fold the section";
}

TEST_F(ListFixture, SectionsFoldFromTheirLabelAndArrow)
{
    const QRect row = view->visualItemRect(today);
    // x 60 lies on the label, away from the arrow and the add button, and still folds the section.
    click(view->viewport(), QPoint(60, row.center().y()));
    EXPECT_FALSE(today->isExpanded());
    click(view->viewport(), data(today)->arrowRect.center());
    EXPECT_TRUE(today->isExpanded());

    // Without the add button the label area reaches the arrow.
    delegate->canAdd = false;
    // The button rectangles are refreshed by painting, so `addRect` is null only after this.
    paintOnce(view);
    EXPECT_TRUE(data(today)->addRect.isNull());
    // 8 px left of the arrow, where a click now has to count as the label.
    click(view->viewport(), QPoint(data(today)->arrowRect.left() - 8, row.center().y()));
    EXPECT_FALSE(today->isExpanded());
}

TEST_F(ListFixture, RightButtonReportsTheRowAndLeftOnEmptySpaceClears)
{
    QSignalSpy menu(view, &QTodoContentTreeView::sigContextMenu);
    click(view->viewport(), view->visualItemRect(first).center(), Qt::RightButton);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(todoIndexItem(menu.at(0).at(0).value<QModelIndex>()), first);

    click(view->viewport(), view->visualItemRect(first).center());
    EXPECT_TRUE(first->isSelected());
    // No row lies under this point, so the right button must send no menu signal and the count
    // stays at 1.
    click(view->viewport(), QPoint(100, 500), Qt::RightButton);
    EXPECT_EQ(menu.count(), 1);
    // The row was selected just above, so an empty selection here can come only from this click.
    click(view->viewport(), QPoint(100, 500));
    EXPECT_TRUE(view->selectedItems().isEmpty());
}

namespace {

// The editor as the card wires it: the key filter on every editor, and the
// card's commit ahead of the view's own close.
class EditorFixture : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        delegate->editorFilter = &keys;
        // Qt's view connects this signal to its own slot when it gets a delegate. That link is
        // removed so the two connections below decide the order. The string form is used because
        // closeEditor() is a protected slot of the view, which a member pointer could not name
        // from here.
        QObject::disconnect(delegate, SIGNAL(closeEditor(QWidget *, QAbstractItemDelegate::EndEditHint)), view,
                            SLOT(closeEditor(QWidget *, QAbstractItemDelegate::EndEditHint)));
        // Direct slots run in the order they were connected: commit() reads the text first, then
        // slotCloseEditor() closes the editor.
        QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, view,
                         [this](QWidget *editor) { commit(qobject_cast<QTextEdit *>(editor)); });
        QObject::connect(delegate, &QAbstractItemDelegate::closeEditor, view,
                         &QTodoContentTreeView::slotCloseEditor);
    }

    // What the card does on a close: read the text, forget the editing row,
    // drop a row whose text was emptied.
    void commit(QTextEdit *editor)
    {
        ASSERT_NE(editor, nullptr);
        // Trimming makes a text of blanks count as empty and drops line breaks at the end.
        committed.append(editor->toPlainText().trimmed());
        QTreeWidgetItem *row = delegate->editingItem();
        // Forgotten before the row may be removed below, so the delegate keeps no pointer to a row
        // that is gone.
        delegate->setEditingItem(nullptr);
        // With no editing row the text is still logged in `committed`, but no record changes.
        if (!row)
            return;
        if (committed.last().isEmpty())
            view->removeRow(row->parent(), row);
        else
            data(row)->todo->content = committed.last();
    }

    QTextEdit *openEditor(QTreeWidgetItem *row)
    {
        view->setCurrentItem(row);
        // commit() learns the row from the delegate, since the close signal carries just the
        // editor; without this the typed text would reach no record.
        delegate->setEditingItem(row);
        view->editItem(row, 0);
        QTextEdit *editor = delegate->editor();
        // A null editor is passed on, and the callers assert on it.
        if (editor)
            editor->setFocus();
        return editor;
    }

    // A test may end with its editor still open. Destroying the view could then emit a close, and
    // the lambda would use `committed` after its destruction.
    void TearDown() override
    {
        // The fixture's members go before the view: no commit may reach them.
        QObject::disconnect(delegate, &QAbstractItemDelegate::closeEditor, nullptr, nullptr);
        ListFixture::TearDown();
    }

    QTodoEditorKeys keys;
    QStringList committed;
};

} // namespace

TEST_F(EditorFixture, EditorShowsTheTextAndIsRemembered)
{
    QTextEdit *editor = openEditor(first);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("买牛奶"));
    EXPECT_EQ(todoItemEditor(first), editor);
    EXPECT_EQ(editor->placeholderText(), QStringLiteral("「Alt+回车」可换行输入"));
    // The text has three characters, so position 3 puts the cursor at its end.
    EXPECT_EQ(editor->textCursor().position(), 3);
    EXPECT_EQ(editor->geometry().left(), 50);
    // Sections get no editor.
    view->editItem(today, 0);
    // The editor opened for the row is still the delegate's current one after the attempt on a
    // section.
    EXPECT_EQ(delegate->editor(), editor);

    // The row grows with the text being typed.
    const int before = rowHeight(first);
    editor->setPlainText(QStringLiteral("一\n二\n三\n四"));
    // No layout call is made here: typing alone has to trigger the new measure.
    EXPECT_GT(rowHeight(first), before);
    EXPECT_EQ(editor->height(), rowHeight(first));
}

TEST_F(EditorFixture, AltEnterBreaksTheLineAndEnterCommits)
{
    QSignalSpy relayout(&keys, &QTodoEditorKeys::sigRelayoutRequested);
    QSignalSpy commits(&keys, &QTodoEditorKeys::sigCommitted);
    QPointer<QTextEdit> editor = openEditor(first);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->hasFocus());

    QTest::keyClick(editor, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(editor, Qt::Key_A);
    // The keypad Enter arrives with the keypad modifier as well, so the filter must not demand Alt
    // as the sole modifier.
    QTest::keyClick(editor, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("买牛奶\na\n"));
    // One request for each of the three keys, the plain letter included.
    EXPECT_EQ(relayout.count(), 3);
    EXPECT_TRUE(committed.isEmpty());

    // Enter: the press does nothing, the release commits.
    QTest::keyPress(editor, Qt::Key_Return);
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("买牛奶\na\n"));
    QTest::keyRelease(editor, Qt::Key_Return);
    ASSERT_EQ(committed.size(), 1);
    // The editor text ended in a line break, which the trimming in commit() removed.
    EXPECT_EQ(committed.first(), QStringLiteral("买牛奶\na"));
    EXPECT_EQ(commits.count(), 1);
    EXPECT_EQ(data(first)->todo->content, QStringLiteral("买牛奶\na"));
    EXPECT_EQ(todoItemEditor(first), nullptr);
    EXPECT_EQ(delegate->editor(), nullptr);
    // Objects passed to deleteLater() wait for an event loop, and none runs here, so their
    // deletion is forced before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_FALSE(view->isPersistentEditorOpen(first));
}

TEST_F(EditorFixture, EmptyTextCommitsEmptyAndTheRowGoes)
{
    QPointer<QTextEdit> editor = openEditor(first);
    ASSERT_TRUE(editor);
    editor->clear();
    // Leaves a single blank, showing that a text of blanks removes the row just like no text at
    // all.
    QTest::keyClick(editor, Qt::Key_Space);
    // keyClick() sends press and release, and the release is what commits.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(committed.size(), 1);
    EXPECT_TRUE(committed.first().isEmpty());
    EXPECT_EQ(today->childCount(), 1);
    // `first` has left the tree, so the rest of the test works with `second`.
    EXPECT_EQ(today->child(0), second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());

    // The list goes on working: another row opens an editor of its own.
    QTextEdit *next = openEditor(second);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, editor.data());
    // Laying out again would reach any reference to the removed row that the view or delegate had
    // kept.
    view->doItemsLayout();
}

TEST_F(EditorFixture, EscapeClosesWithoutTheKeyFilter)
{
    QPointer<QTextEdit> editor = openEditor(first);
    ASSERT_TRUE(editor);
    editor->setPlainText(QStringLiteral("改了"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // The close by Escape takes the same signal, and commit() ignores the hint that comes with it,
    // so the text is recorded once here too.
    ASSERT_EQ(committed.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
}
