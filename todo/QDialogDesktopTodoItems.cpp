// What the user does to to-dos in the card's list: adding, editing in place,
// the date, priority and group of a to-do, ticking, deleting to the recycle
// bin, restoring, deleting for good, clearing a node, folding past days and
// the CSV export. Every change is made on the manager's records and handed
// to QTodoManager::saveChanges.

#include "todo/QDialogDesktopTodo.h"

#include "core/SystemUtils.h"
#include "platform/base/userfolders.h"
#include "todo/QPopupDateSelector.h"
#include "todo/QTodoCardSyncFlow.h"
#include "todo/data/QTaskExportTodo.h"
#include "todo/data/QTodoData.h"
#include "todo/data/QTodoGroup.h"
#include "todo/data/QTodoManager.h"
#include "todo/data/TodoIds.h"
#include "todo/data/TodoItemOps.h"
#include "todo/views/QTodoCalendarPanel.h"
#include "todo/views/QTodoContentData.h"
#include "todo/views/QTodoContentTreeDelegate.h"
#include "todo/views/QTodoContentTreeItem.h"
#include "todo/views/QTodoContentTreeView.h"
#include "todo/views/QTodoEditorKeys.h"
#include "todo/views/QTodoTreeData.h"
#include "todo/views/QTodoTreeItem.h"
#include "todo/views/QTodoTreeView.h"
#include "todo/views/TodoItemRoles.h"
#include "todo/views/TodoViewIcons.h"
#include "widgets/QIconEngineLw.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/edits/QTextEditKx.h"
#include "widgets/frameless/FileDialogs.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QProgressMessageDialog.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>

namespace {

constexpr int kQuestion = 0x24;     // question, buttons No and OK
constexpr int kInformation2 = 0x44; // information, buttons No and OK

} // namespace

// --- adding --------------------------------------------------------------------------------------------

void QDialogDesktopTodo::slotBtnAddClicked()
{
    addTodo();
}

// A document file holds only so much: past it a new to-do is refused with
// the reason, never added to be lost at the next start.
bool QDialogDesktopTodo::refuseWhenFull()
{
    if (!QTodoManager::instance()->isDocumentFull())
        return false;
    showSyncToast(QTodoCardSyncFlow::fullText());
    return true;
}

// Works in a group node only, since a new to-do takes the id of the node shown as its group. The
// record goes to the top of today's section, is kept in m_uncommitted and opens in the editor;
// commitEditor decides later whether it joins the manager or is freed.
void QDialogDesktopTodo::addTodo()
{
    if (refuseWhenFull())
        return;
    // Off while the row is built, so every exit below this line has to switch the button on again.
    m_addButton->setEnabled(false);
    if (!todoops::isGroupNode(currentNodeId())) {
        m_addButton->setEnabled(true);
        return;
    }
    clearActiveRow();
    QTreeWidgetItem *section = ensureSection(todoDateText(QDate::currentDate()));
    // The date is copied from the section row rather than formatted again, so the record and the
    // section it stands in carry the same text.
    auto *todo = new QTodoData(todoops::newTodo(currentNodeId(), QTodoContentTreeView::itemData(section)->text));
    m_uncommitted << todo;
    insertTodoRow(section, todo, 0);
    // The empty page may be in front when the node has no to-dos yet; without the switch the new
    // row and its editor would stay out of sight.
    m_innerStack->setCurrentIndex(todoops::PageList);
    m_contentView->scrollToTop();
    m_addButton->setEnabled(true);
}

// index is the place among the section's rows: 0 puts the new to-do first, -1 puts it last. Like
// addTodo it needs a group node and room in the document, and both are checked before a record is
// allocated.
void QDialogDesktopTodo::addTodoToSection(QTreeWidgetItem *section, int index)
{
    if (!section || !todoops::isGroupNode(currentNodeId()) || refuseWhenFull())
        return;
    auto *todo = new QTodoData(todoops::newTodo(currentNodeId(), QTodoContentTreeView::itemData(section)->text));
    m_uncommitted << todo;
    clearActiveRow();
    insertTodoRow(section, todo, index);
}

// Shared end of both ways of adding. The section is shown and unfolded first, because a row under
// a hidden or folded section has no place on screen for an editor. The delegate is told which row
// is edited before editItem opens it; editSelectedRow keeps the same order.
void QDialogDesktopTodo::insertTodoRow(QTreeWidgetItem *section, QTodoData *todo, int index)
{
    QTreeWidgetItem *row = appendTodoRow(section, todo, index);
    section->setHidden(false);
    section->setExpanded(true);
    m_contentView->setCurrentItem(row);
    m_contentView->delegate()->setEditingItem(row);
    m_contentView->editItem(row, 0);
    m_contentView->scrollToItem(row);
    // The focus is set once control is back in the event loop. The editor is asked for again when
    // the timer fires, as it may have closed within the 50 ms, and with this as context the timer
    // is dropped if the card is destroyed.
    QTimer::singleShot(50, this, [this] {
        if (QTextEdit *editor = m_contentView->delegate()->editor())
            editor->setFocus();
    });
}

// --- the inline editor ------------------------------------------------------------------------------

bool QDialogDesktopTodo::handleEditorKey(QTextEdit *editor, QEvent *event)
{
    // True means the key is used up here, false leaves the event to others. Keys other than Enter
    // go to m_editorKeys; Enter is handled in two halves, the press being remembered and the
    // release acting on it.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter)
        return m_editorKeys->handleKey(editor, event);
    if (event->type() == QEvent::KeyPress) {
        // What the press was decides the release: Alt is often let go
        // before Enter, and that release must not commit the line break.
        m_enterPress = (key->modifiers() & Qt::AltModifier) ? EnterPress::WithAlt : EnterPress::Plain;
        // Alt+Enter is passed on as a key for the text. Example: Alt down, Enter down stores
        // WithAlt; Alt up, Enter up then finds WithAlt and returns without committing, although
        // the release itself carries no Alt.
        if (m_enterPress == EnterPress::WithAlt)
            m_editorKeys->handleKey(editor, event);
        return true;
    }
    // The stored press is used once: it is reset before the check, so a release without its own
    // press in this editor finds None and is swallowed. m_inCommit stops a second commit from
    // starting while clearFocus is still working through the first.
    const EnterPress press = m_enterPress;
    m_enterPress = EnterPress::None;
    if (press != EnterPress::Plain || m_inCommit)
        return true;
    m_inCommit = true;
    QTodoContentTreeDelegate *delegate = m_contentView->delegate();
    const QTodoData *edited = todoOfRow(delegate->editingItem());
    // The id is copied before the commit because an empty text frees the record; after clearFocus
    // the pointer must not be read. Looking the id up again then shows whether the to-do survived.
    const QString editedId = edited ? edited->id : QString();
    editor->clearFocus(); // commits the text
    // The next to-do of the same day can be typed at once, unless the text
    // was empty and the to-do went away (Enter on an empty line ends adding).
    QTreeWidgetItem *row = rowOfTodo(editedId);
    // The next to-do goes to the end of the same day's section, and only while a row is active and
    // the delegate allows adding.
    if (row && delegate->activeRow && delegate->canAdd)
        addTodoToSection(row->parent(), -1);
    m_inCommit = false;
    return true;
}

void QDialogDesktopTodo::slotContentItemCloseEditor(QWidget *editor)
{
    slotContentItemCloseEditor(editor, QAbstractItemDelegate::NoHint);
}

// How the editor was closed makes no difference: the hint is ignored and the text is committed on
// every path that ends a QTextEditKx.
void QDialogDesktopTodo::slotContentItemCloseEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint)
{
    QTodoContentTreeDelegate *delegate = m_contentView->delegate();
    auto *text = qobject_cast<QTextEditKx *>(editor);
    if (!text) {
        delegate->setEditingItem(nullptr);
        return;
    }
    // The edited row is found by position: the centre of the editor, (100, 20) for one of 200 x
    // 40, is taken through global coordinates into the viewport. If no to-do row lies there, for
    // instance after scrolling, the delegate's own editing item is used.
    QTreeWidgetItem *row = m_contentView->itemAt(m_contentView->viewport()->mapFromGlobal(
        editor->mapToGlobal(QPoint(editor->width() / 2, editor->height() / 2))));
    if (!todoOfRow(row))
        row = delegate->editingItem();
    commitEditor(text, row);
}

// Settles an edit in one of three ways. Changed text is stored and saved, unchanged text only
// refreshes the counts, and empty text removes the row together with its record.
void QDialogDesktopTodo::commitEditor(QTextEdit *editor, QTreeWidgetItem *row)
{
    QTodoContentTreeDelegate *delegate = m_contentView->delegate();
    const QString text = editor->toPlainText().trimmed();
    // Cleared before the early return, so the delegate does not go on treating a row as edited
    // when no to-do is found. The caller has already fetched the row, so nothing is lost by it.
    delegate->setEditingItem(nullptr);
    QTodoData *todo = todoOfRow(row);
    if (!todo)
        return;
    setTodoItemEditor(row, nullptr);
    QTodoManager *manager = QTodoManager::instance();

    if (!text.isEmpty()) {
        if (text != todo->content) {
            // removeOne answers true just for a record still waiting for its first text. The same
            // call ends the card's ownership, and the append below hands the record to the
            // manager; that must happen before saveChanges for the new to-do to be part of the
            // save.
            const bool isNew = m_uncommitted.removeOne(todo);
            todo->content = text;
            if (isNew)
                manager->todos.append(todo);
            manager->saveChanges();
            // A new to-do adds an entry to its day, which the calendar has to pick up; a changed
            // text leaves the day as it was.
            if (isNew)
                m_calendarPanel->slotCalendarMonthChanged();
            scheduleRelayout(20, false);
        }
        updateNodeCounts();
        return;
    }

    // An empty text deletes the to-do for good (a new one was never saved).
    const bool wasNew = m_uncommitted.removeOne(todo);
    // The row goes before its record is freed, because the row holds the record's address.
    removeRowAndTidy(row);
    // An uncommitted record is not in the manager's list, so forgetTodo would not free it. It is
    // deleted directly, and with the manager's data unchanged there is nothing to save.
    if (wasNew) {
        delete todo;
    } else {
        forgetTodo(todo);
        manager->saveChanges();
    }
    clearActiveRow(); // the view would select a neighbour
    applyNodeFilter();
    updateNodeCounts();
}

// Frees the record only if the manager's list held it, so a pointer the manager does not know is
// left alone. It does not save: callers do that afterwards, which lets a whole section or node be
// deleted with a single save.
void QDialogDesktopTodo::forgetTodo(QTodoData *todo)
{
    QTodoManager *manager = QTodoManager::instance();
    if (manager->todos.removeOne(todo))
        delete todo;
}

void QDialogDesktopTodo::slotContentItemDoubleClicked(QTreeWidgetItem *, int)
{
    editSelectedRow();
}

void QDialogDesktopTodo::editSelectedRow()
{
    const QList<QTreeWidgetItem *> selected = m_contentView->selectedItems();
    if (selected.isEmpty() || !todoOfRow(selected.first()))
        return;
    m_contentView->delegate()->setEditingItem(selected.first());
    m_contentView->editItem(selected.first(), 0);
}

// --- the active row -----------------------------------------------------------------------------------

void QDialogDesktopTodo::slotContentItemClicked(QTreeWidgetItem *, int)
{
    // The selection slot reads the view and the cursor, not its arguments, so empty ones will do.
    // The extra call is needed because a click on a row that is already selected changes no
    // selection, yet may still change the active row.
    slotContentItemSelectionChanged(QItemSelection(), QItemSelection());
}

// Decides which row is active. A click beside the tick box activates the row; a click on the box
// does not, but leaves the row active if it was so already. With nothing selected, or a row
// without a to-do, no row is active.
void QDialogDesktopTodo::slotContentItemSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    QTodoContentTreeDelegate *delegate = m_contentView->delegate();
    const QList<QTreeWidgetItem *> selected = m_contentView->selectedItems();
    QTreeWidgetItem *row = selected.isEmpty() ? nullptr : selected.first();
    if (!todoOfRow(row)) {
        delegate->activeRow = nullptr;
    } else {
        const QTodoContentData *data = QTodoContentTreeView::itemData(row);
        const QPoint cursor = m_contentView->viewport()->mapFromGlobal(QCursor::pos());
        if (!data->checkRect.contains(cursor))
            delegate->activeRow = row;
        else if (delegate->activeRow != row)
            delegate->activeRow = nullptr;
    }
    scheduleRelayout(20, false);
}

// --- row buttons --------------------------------------------------------------------------------------

void QDialogDesktopTodo::slotContentItemOperation(QTodoContentTreeItem *pItem, int nOpType)
{
    QTreeWidgetItem *row = pItem;
    switch (nOpType) {
    case QTodoContentTreeDelegate::OpDate: openDateSelector(row); break;
    case QTodoContentTreeDelegate::OpPriority: openPriorityMenu(row); break;
    case QTodoContentTreeDelegate::OpMove: openGroupMenu(row); break;
    // The index is relative to the clicked section: 0 adds above its rows, -1 below them.
    case QTodoContentTreeDelegate::OpAdd: addTodoToSection(row, 0); break;
    case QTodoContentTreeDelegate::OpAddAtEnd: addTodoToSection(row, -1); break;
    // The tick is not set here; this case saves the records, repaints and recounts.
    case QTodoContentTreeDelegate::OpDone:
        QTodoManager::instance()->saveChanges();
        m_contentView->viewport()->update();
        updateNodeCounts();
        break;
    case QTodoContentTreeDelegate::OpRepaint: m_contentView->viewport()->update(); break;
    default: break;
    }
}

void QDialogDesktopTodo::openDateSelector(QTreeWidgetItem *row)
{
    const QTodoData *todo = todoOfRow(row);
    if (!todo)
        return;
    // The popup is given the to-do's id instead of its row. The answer arrives later through
    // slotDateSelected, and by then the row may have been replaced.
    auto *popup = new QPopupDateSelector(todo->id);
    connect(popup, &QPopupDateSelector::sigDateChanged, this, &QDialogDesktopTodo::slotDateSelected);
    const QPoint at = QCursor::pos();
    popup->showAt(at.x(), at.y());
}

void QDialogDesktopTodo::slotDateSelected(QDate date)
{
    auto *popup = qobject_cast<QPopupDateSelector *>(sender());
    QTreeWidgetItem *row = popup ? rowOfTodo(popup->targetId()) : nullptr;
    QTodoData *todo = todoOfRow(row);
    const QString text = todoDateText(date);
    // Days are compared by key and not by text, so choosing the day the to-do already has changes
    // nothing, even if its stored text is written differently.
    if (!todo || todoDateKey(text) == todoDateKey(todo->date))
        return;
    // moveTodoToDate saves by itself and removes the old row, so row must not be used after this
    // call. What follows only brings the active row, counts and calendar up to date.
    moveTodoToDate(row, text);
    clearActiveRow();
    updateNodeCounts();
    scheduleRelayout(20, false);
    m_calendarPanel->slotCalendarMonthChanged();
}

void QDialogDesktopTodo::moveTodoToDate(QTreeWidgetItem *row, const QString &dateText)
{
    QTodoData *todo = todoOfRow(row);
    if (!todo)
        return;
    if (todo->date != dateText) {
        todo->date = dateText;
        QTodoManager::instance()->saveChanges();
    }
    // Asked before ensureSection, which creates the missing section and would make the answer true
    // every time.
    const bool existed = m_sections.contains(dateText);
    QTreeWidgetItem *section = ensureSection(dateText);
    // The new row is added before the old one is removed. If the to-do already stands in this
    // section as its only row, removing it first would take the emptied section away while it is
    // still needed here.
    QTreeWidgetItem *moved = appendTodoRow(section, todo);
    // A row hidden by the current node's filter has to stay hidden in its new place; tidySection
    // below then hides the target section too if none of its rows can be seen.
    moved->setHidden(row->isHidden());
    removeRowAndTidy(row);
    tidySection(section);
    if (!existed)
        QTimer::singleShot(100, this, [this, dateText] {
            // Looked up again by date text, since the section may have been removed before the
            // timer fires.
            if (QTreeWidgetItem *s = m_sections.value(dateText))
                s->setExpanded(true);
        });
}

// A null row is accepted, as the menu entry finds its row by id when it is chosen and the to-do
// may be gone. The priority does not decide which rows a node shows, so a repaint is enough and no
// filter is run.
void QDialogDesktopTodo::setTodoPriority(QTreeWidgetItem *row, int priority)
{
    QTodoData *todo = todoOfRow(row);
    if (!todo || todo->priority == priority)
        return;
    todo->priority = priority;
    QTodoManager::instance()->saveChanges();
    m_contentView->viewport()->update();
    m_calendarPanel->slotCalendarMonthChanged();
}

void QDialogDesktopTodo::setTodoGroup(QTreeWidgetItem *row, const QString &groupId)
{
    QTodoData *todo = todoOfRow(row);
    if (!todo || todo->groupId == groupId)
        return;
    todo->groupId = groupId;
    QTodoManager::instance()->saveChanges();
    // The new group can take the row out of the node on display, so both the counts and the filter
    // are run again.
    updateNodeCounts();
    applyNodeFilter();
}

void QDialogDesktopTodo::openPriorityMenu(QTreeWidgetItem *row)
{
    const QTodoData *todo = todoOfRow(row);
    if (!todo)
        return;
    const QString id = todo->id;
    auto *menu = new FacileMenu(this);
    const QString names[] = {tr("高优先级"), tr("中优先级"), tr("低优先级（默认）")};
    // p is the stored priority and the index of icon and name alike: 0 is high, 1 medium, 2 low,
    // the default. The order of names must therefore not change.
    for (int p = 0; p < 3; ++p) {
        const QIcon icon(new QIconEngineLw(&todoViewIcons().priority, p, 0));
        FacileMenuItem *item =
            menu->addAction(icon, names[p], [this, id, p] { setTodoPriority(rowOfTodo(id), p); });
        item->setCheckable(true);
        item->setState(todo->priority == p);
    }
    menu->exec(QCursor::pos());
}

void QDialogDesktopTodo::openGroupMenu(QTreeWidgetItem *row)
{
    const QTodoData *todo = todoOfRow(row);
    if (!todo)
        return;
    const QString id = todo->id;
    auto *menu = new FacileMenu(this);
    for (const QTodoGroup *group : qAsConst(QTodoManager::instance()->groups)) {
        // The id is copied because the action may run after a sync has freed the group; the loop's
        // pointer would then be stale.
        const QString groupId = group->id;
        FacileMenuItem *item =
            menu->addTextAction(group->name, [this, id, groupId] { setTodoGroup(rowOfTodo(id), groupId); });
        item->setCheckable(true);
        item->setState(todo->groupId == groupId);
    }
    menu->exec(QCursor::pos());
}

// --- context menu -------------------------------------------------------------------------------------

void QDialogDesktopTodo::slotContentTreeViewContextMenu(QModelIndex index)
{
    QTreeWidgetItem *row = todoIndexItem(index);
    const QTodoContentData *data = row ? QTodoContentTreeView::itemData(row) : nullptr;
    if (!data)
        return;
    // Menu entries find their row again by what it shows: a sync may run
    // before the user chooses.
    const bool section = data->isSection;
    const QString key = section ? data->text : (data->todo ? data->todo->id : QString());
    auto find = [this, section, key]() -> QTreeWidgetItem * {
        return section ? m_sections.value(key) : rowOfTodo(key);
    };
    auto *menu = new FacileMenu(this);
    // In the recycle bin the entries restore or delete for good (true); in other nodes deleting
    // passes false, which moves to-dos to the bin. Each action calls find first and does nothing
    // if its row or section has gone.
    if (currentNodeId() == QLatin1String(todoid::kStatusDeleted)) {
        menu->addTextAction(tr("恢复待办"), [this, section, find] {
            if (QTreeWidgetItem *r = find())
                section ? restoreSectionTodos(r) : restoreTodo(r);
        });
        menu->addTextAction(tr("彻底删除"), [this, section, find] {
            if (QTreeWidgetItem *r = find())
                section ? deleteSectionTodos(r, true) : deleteTodo(r, true);
        });
    } else if (section) {
        menu->addTextAction(tr("展开往日所有"), [this, find] {
            if (QTreeWidgetItem *r = find())
                setPastDaysExpanded(true, r);
        });
        menu->addTextAction(tr("收起往日所有"), [this, find] {
            if (QTreeWidgetItem *r = find())
                setPastDaysExpanded(false, r);
        });
        menu->addTextAction(tr("删除"), [this, find] {
            if (QTreeWidgetItem *r = find())
                deleteSectionTodos(r, false);
        });
    } else {
        menu->addTextAction(tr("编辑"), [this, find] {
            if (QTreeWidgetItem *r = find()) {
                // editSelectedRow works on the view's selection, so the row is made current first.
                m_contentView->setCurrentItem(r);
                editSelectedRow();
            }
        });
        menu->addTextAction(tr("删除"), [this, find] {
            if (QTreeWidgetItem *r = find())
                deleteTodo(r, false);
        });
    }
    menu->exec(QCursor::pos());
}

// --- delete, restore, clear ---------------------------------------------------------------------------

void QDialogDesktopTodo::deleteTodo(QTreeWidgetItem *row, bool forGood)
{
    QTodoData *todo = todoOfRow(row);
    if (!todo)
        return;
    // Moving to the bin sets a flag and hides the row. The record stays in the manager and the row
    // in the list, where the bin node can show it again. Deleting for good removes both, row
    // first.
    if (!forGood) {
        todo->deleted = true;
        row->setHidden(true);
        tidySection(row->parent());
        showToast(tr("删除成功，可在“回收站”中恢复待办！"));
        m_calendarPanel->slotCalendarMonthChanged();
    } else {
        removeRowAndTidy(row);
        forgetTodo(todo);
    }
    QTodoManager::instance()->saveChanges();
    updateContentPage();
    updateNodeCounts();
}

// Acts on the rows of the section that are visible, which are those of the node named in the
// question. Hidden rows belong to to-dos the user does not see there and are left untouched.
void QDialogDesktopTodo::deleteSectionTodos(QTreeWidgetItem *section, bool forGood)
{
    const QTodoContentData *data = section ? QTodoContentTreeView::itemData(section) : nullptr;
    const QTodoTreeData *node = m_currentNode ? QTodoTreeView::itemData(m_currentNode) : nullptr;
    if (!data || !data->isSection || !node)
        return;
    const QString dateText = data->text;
    const QString question = forGood ? tr("彻底删除后将无法恢复，您确定要彻底删除“%1”中所有待办吗？").arg(dateText)
                                     : tr("确定要删除“%1”分组中“%2”下的所有待办吗？").arg(node->name, dateText);
    if (MessageDialog::showMessage(this, question, tr("我的待办"), kQuestion, tr("删除"), tr("取消")) != 6)
        return;
    // The date text was copied before the question because a sync may rebuild the list while the
    // dialog is open; the section is fetched afresh and may be gone.
    section = m_sections.value(dateText);
    if (!section)
        return;
    // Collected first, since removing while counting up would skip rows: once child 0 is gone, the
    // old child 1 becomes child 0 and an index of 1 passes it over.
    QList<QTreeWidgetItem *> visible;
    for (int r = 0; r < section->childCount(); ++r) {
        if (!section->child(r)->isHidden())
            visible << section->child(r);
    }
    for (QTreeWidgetItem *row : qAsConst(visible)) {
        QTodoData *todo = todoOfRow(row);
        if (forGood) {
            // The active row may be the one about to be freed, so it is cleared first. The plain
            // removeRow is used because removeRowAndTidy would drop the section with its last row,
            // while tidySection still needs it after the loop.
            m_contentView->delegate()->activeRow = nullptr;
            m_contentView->removeRow(section, row);
            forgetTodo(todo);
        } else if (todo) {
            todo->deleted = true;
            row->setHidden(true);
        }
    }
    if (!forGood) {
        showToast(tr("删除成功，可在“回收站”中恢复待办！"));
        m_calendarPanel->slotCalendarMonthChanged();
    }
    tidySection(section);
    QTodoManager::instance()->saveChanges();
    updateContentPage();
    updateNodeCounts();
}

void QDialogDesktopTodo::restoreTodo(QTreeWidgetItem *row)
{
    QTodoData *todo = todoOfRow(row);
    if (!todo)
        return;
    todoops::restoreTodo(*todo, QTodoManager::instance()->groups);
    // A restored to-do no longer belongs to the bin on display, so its row is hidden, not removed;
    // other nodes show it again through the filter.
    row->setHidden(true);
    tidySection(row->parent());
    QTodoManager::instance()->saveChanges();
    showToast(tr("待办恢复成功！"));
    m_calendarPanel->slotCalendarMonthChanged();
    updateContentPage();
    updateNodeCounts();
}

void QDialogDesktopTodo::restoreSectionTodos(QTreeWidgetItem *section)
{
    if (!isSectionRow(section))
        return;
    int restored = 0;
    for (int r = 0; r < section->childCount(); ++r) {
        QTreeWidgetItem *row = section->child(r);
        row->setHidden(true);
        if (QTodoData *todo = todoOfRow(row)) {
            // Counts the to-dos for which the restore reported success; the toast names that
            // number and is left out when it is 0.
            if (todoops::restoreTodo(*todo, QTodoManager::instance()->groups))
                ++restored;
        }
    }
    section->setHidden(true);
    QTodoManager::instance()->saveChanges();
    if (restored > 0)
        showToast(tr(" %1 项待办恢复成功！").arg(restored));
    m_calendarPanel->slotCalendarMonthChanged();
    updateContentPage();
    updateNodeCounts();
}

void QDialogDesktopTodo::slotBtnClearClicked()
{
    if (!m_currentNode)
        return;
    const QTodoTreeData *node = QTodoTreeView::itemData(m_currentNode);
    const bool bin = node->id == QLatin1String(todoid::kStatusDeleted);
    // Kept as a copy to compare after the question: if another node has become current while the
    // dialog was open, nothing is cleared.
    const QString nodeId = node->id;
    const int answer =
        MessageDialog::showMessage(this, todoops::clearQuestion(node->id, node->name), tr("我的待办"), kQuestion,
                                   bin ? tr("确定") : tr("删除"), tr("取消"));
    if (answer != 6 || currentNodeId() != nodeId)
        return;
    clearActiveRow();
    // Both loops run backwards because rows, and in tidySection whole sections, may be removed on
    // the way. With three sections, dropping index 2 leaves 0 and 1 where they were.
    for (int s = m_contentView->topLevelItemCount() - 1; s >= 0; --s) {
        QTreeWidgetItem *section = m_contentView->topLevelItem(s);
        for (int r = section->childCount() - 1; r >= 0; --r) {
            QTreeWidgetItem *row = section->child(r);
            // Hidden rows are to-dos outside the current node, and clearing must not reach them.
            if (row->isHidden())
                continue;
            QTodoData *todo = todoOfRow(row);
            if (bin) {
                m_contentView->removeRow(section, row);
                forgetTodo(todo);
            } else if (todo) {
                todo->deleted = true;
                row->setHidden(true);
            }
        }
        tidySection(section);
    }
    QTodoManager::instance()->saveChanges();
    updateContentPage();
    updateNodeCounts();
    m_calendarPanel->slotCalendarMonthChanged();
    scheduleRelayout(20, false);
}

// Folds or unfolds the chosen day and every earlier one. With the 10th chosen, the 10th and the
// 9th change while the 11th keeps its state.
void QDialogDesktopTodo::setPastDaysExpanded(bool expand, QTreeWidgetItem *section)
{
    const QTodoContentData *chosen = section ? QTodoContentTreeView::itemData(section) : nullptr;
    if (!chosen)
        return;
    const QDate day = todoDateDay(chosen->text);
    for (int s = 0; s < m_contentView->topLevelItemCount(); ++s) {
        QTreeWidgetItem *item = m_contentView->topLevelItem(s);
        if (todoDateDay(QTodoContentTreeView::itemData(item)->text) <= day)
            item->setExpanded(expand);
    }
}

// --- export -------------------------------------------------------------------------------------------

void QDialogDesktopTodo::slotBtnExportClicked()
{
    if (!m_currentNode)
        return;
    const QString proposal = platform::userFolder(platform::UserFolder::Desktop) + QLatin1Char('/')
                             + todoops::exportFileName(QDateTime::currentDateTime());
    const QString path = filedialogs::getSaveFileName(this, tr("导出待办"), proposal, QStringLiteral("*.csv"));
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty())
        return;
    startExport(QDir::toNativeSeparators(path));
}

// Runs the export on its own thread and returns at once; slotExportFinished closes the progress
// dialog. The node id is handed over at the start, so choosing another node meanwhile does not
// change what is exported.
void QDialogDesktopTodo::startExport(const QString &path)
{
    if (m_exportDialog)
        m_exportDialog->close();
    auto *dialog = new QProgressMessageDialog(this, tr("导出待办"));
    dialog->hasCancelButton = false;
    dialog->buildBody();
    dialog->setMessage(tr("正在导出待办，请稍侯..."));
    dialog->setProgress(100);
    m_exportDialog = dialog;

    auto *task = new QTaskExportTodo;
    task->path = path;
    task->filterId = currentNodeId();
    // The task has no parent, so this connection is what frees it once its thread has ended.
    connect(task, &QThread::finished, task, &QObject::deleteLater);
    connect(task, &QTaskExportTodo::sigExportFinished, this, &QDialogDesktopTodo::slotExportFinished);
    task->start(QThread::InheritPriority);
    dialog->show();
}

void QDialogDesktopTodo::slotExportFinished(QString sPath, int nCount)
{
    if (m_exportDialog)
        m_exportDialog->close();
    // A negative count reports that the file could not be written; 0 is a success with no to-dos.
    if (nCount < 0) {
        MessageDialog::showMessage(this, tr("导出待办失败，无法写入文件“%1”。").arg(sPath), tr("导出待办"), 0x10,
                                   tr("确定"));
        return;
    }
    const int answer = MessageDialog::showMessage(this, tr("已成功导出 %1 条待办！").arg(nCount), tr("导出待办"),
                                                  kInformation2, tr("确定"), tr("打开文件夹"));
    // The box offers OK and a button to open the folder; only answer 7 opens it, with the exported
    // file selected.
    if (answer == 7)
        openFolderAndSelect(sPath);
}
