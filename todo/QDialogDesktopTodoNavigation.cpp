// The to-do card's tree of nodes and its list: keeping the list in step with
// the to-do manager, the filter of the current node, the per-node counts and
// the group commands of the tree.

#include "todo/QDialogDesktopTodo.h"

#include "core/Encoding.h"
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
#include "todo/views/QTodoTreeData.h"
#include "todo/views/QTodoTreeItem.h"
#include "todo/views/QTodoTreeView.h"
#include "todo/views/TodoItemRoles.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QDialogInputeText.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QCursor>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QStackedWidget>

namespace {

constexpr int kWarning = 0x30;

QDate sectionDay(const QString &dateText)
{
    return todoDateDay(dateText);
}

} // namespace

// Empty when no node is current. refreshContent reads an empty id as "no filter" and shows every
// row.
QString QDialogDesktopTodo::currentNodeId() const
{
    const QTodoTreeData *data = m_currentNode ? QTodoTreeView::itemData(m_currentNode) : nullptr;
    return data ? data->id : QString();
}

// Tests each root's own id before searching below it, so the three roots must exist and carry a
// record. Callers also use it to find a node again by id after a dialog, when an older pointer may
// no longer be valid.
QTreeWidgetItem *QDialogDesktopTodo::findNode(const QString &id) const
{
    for (QTreeWidgetItem *root : {m_groupRoot, m_calendarRoot, m_statusRoot}) {
        if (QTodoTreeView::itemData(root)->id == id)
            return static_cast<QTodoTreeItem *>(root);
        if (QTodoTreeItem *child = m_treeView->findItem(id, root))
            return child;
    }
    return nullptr;
}

// Walks all sections, hidden rows included, and returns the first row whose record has exactly
// this id. Where records can share an id, match on the record pointer instead, as
// slotTodoDataChanged does.
QTreeWidgetItem *QDialogDesktopTodo::rowOfTodo(const QString &id) const
{
    for (int s = 0; s < m_contentView->topLevelItemCount(); ++s) {
        QTreeWidgetItem *section = m_contentView->topLevelItem(s);
        for (int r = 0; r < section->childCount(); ++r) {
            const QTodoData *todo = todoOfRow(section->child(r));
            if (todo && todo->id == id)
                return section->child(r);
        }
    }
    return nullptr;
}

// Null for a null row, a row without data or a section header, so callers can pass whatever the
// list gives them and test only the result.
QTodoData *QDialogDesktopTodo::todoOfRow(QTreeWidgetItem *row) const
{
    const QTodoContentData *data = row ? QTodoContentTreeView::itemData(row) : nullptr;
    return data && !data->isSection ? data->todo : nullptr;
}

bool QDialogDesktopTodo::isSectionRow(QTreeWidgetItem *row) const
{
    const QTodoContentData *data = row ? QTodoContentTreeView::itemData(row) : nullptr;
    return data && data->isSection;
}

// Calls the click handler directly because Qt emits no current-item change when the node is
// already current. If the handler has already run for this node, the second run returns early for
// ordinary nodes.
void QDialogDesktopTodo::selectNode(const QString &id)
{
    if (QTreeWidgetItem *node = findNode(id)) {
        m_treeView->setCurrentItem(node);
        slotTreeViewItemClicked(node, 0);
    }
}

// --- sections and rows --------------------------------------------------------------------------------

QTreeWidgetItem *QDialogDesktopTodo::ensureSection(const QString &dateText)
{
    // Sections are keyed by the exact date text, not by the parsed day, and the same text is
    // stored in the section's record so that tidySection can drop the key again.
    if (QTreeWidgetItem *section = m_sections.value(dateText))
        return section;
    // Newest first: before the first section of an earlier day.
    const QDate day = sectionDay(dateText);
    int index = -1;
    for (int i = 0; i < m_contentView->topLevelItemCount(); ++i) {
        const QTodoContentData *data = QTodoContentTreeView::itemData(m_contentView->topLevelItem(i));
        // With sections for the 12th, 10th and 8th, a new section for the 11th stops at i = 1, the
        // place of the 10th. The comparison is strict, so a section of the same day does not stop
        // the search. If no section is earlier, index stays -1.
        if (data && sectionDay(data->text) < day) {
            index = i;
            break;
        }
    }
    auto *data = new QTodoContentData;
    data->text = dateText;
    QTreeWidgetItem *section = m_contentView->addItem(nullptr, data, index);
    m_sections.insert(dateText, section);
    return section;
}

// The row holds a pointer to the manager's record, not a copy. A record must therefore lose its
// row, through slotTodoDataChanged, before the list is next walked.
QTreeWidgetItem *QDialogDesktopTodo::appendTodoRow(QTreeWidgetItem *section, QTodoData *todo, int index)
{
    auto *data = new QTodoContentData;
    data->todo = todo;
    return m_contentView->addItem(section, data, index);
}

// Removes a section without rows, and otherwise shows its header exactly when at least one of its
// rows is not hidden. The section may be gone afterwards, so callers must not use the pointer
// again.
void QDialogDesktopTodo::tidySection(QTreeWidgetItem *section)
{
    if (!section)
        return;
    if (section->childCount() == 0) {
        const QTodoContentData *data = QTodoContentTreeView::itemData(section);
        // The key is read from the section's own record, so this has to happen before the section
        // is removed. A key left behind would make ensureSection hand out a section that is no
        // longer in the list.
        if (data)
            m_sections.remove(data->text);
        m_contentView->removeTopLevel(m_contentView->indexOfTopLevelItem(section));
        return;
    }
    bool visible = false;
    // isHidden reports the row's own flag, not that of its parent, so a hidden section comes back
    // as soon as one of its rows is unhidden and the section is tidied.
    for (int r = 0; r < section->childCount() && !visible; ++r)
        visible = !section->child(r)->isHidden();
    section->setHidden(!visible);
}

void QDialogDesktopTodo::removeRowAndTidy(QTreeWidgetItem *row)
{
    // The parent is read first because the row cannot be asked for it once removed. The row must
    // be a child of a section, not a section itself.
    QTreeWidgetItem *section = row->parent();
    QTodoContentTreeDelegate *delegate = m_contentView->delegate();
    // The delegate keeps plain pointers to rows. They are cleared before the removal so that it
    // does not paint or edit through a row that is gone.
    if (delegate->activeRow == row)
        delegate->activeRow = nullptr;
    if (delegate->editingItem() == row)
        delegate->setEditingItem(nullptr);
    m_contentView->removeRow(section, row);
    tidySection(section);
}

void QDialogDesktopTodo::clearActiveRow()
{
    m_contentView->delegate()->activeRow = nullptr;
    m_contentView->clearSelection();
}

bool QDialogDesktopTodo::anyRowVisible() const
{
    // Looks at section headers alone, which is enough as long as applyNodeFilter or tidySection
    // has brought them in line with their rows. Call it after those, not straight after hiding
    // single rows.
    for (int s = 0; s < m_contentView->topLevelItemCount(); ++s) {
        if (!m_contentView->topLevelItem(s)->isHidden())
            return true;
    }
    return false;
}

// --- keeping the list in step with the manager --------------------------------------------------------

void QDialogDesktopTodo::slotTodoDataChanged(QList<QTodoData *> lsTodosDelete, QList<QTodoGroup *> lsGroupsDelete)
{
    // Rows are matched by the record itself: two records may share an id
    // that differs only in case, or even the same id.
    const QSet<QTodoData *> gone(lsTodosDelete.begin(), lsTodosDelete.end());
    // Rows are collected first and removed afterwards, since a removal shifts the child indexes
    // and may take the whole section with it.
    QList<QTreeWidgetItem *> rows;
    for (int s = 0; s < m_contentView->topLevelItemCount(); ++s) {
        QTreeWidgetItem *section = m_contentView->topLevelItem(s);
        for (int r = 0; r < section->childCount(); ++r) {
            if (gone.contains(todoOfRow(section->child(r))))
                rows << section->child(r);
        }
    }
    for (QTreeWidgetItem *row : qAsConst(rows))
        removeRowAndTidy(row);
    for (QTodoGroup *group : qAsConst(lsGroupsDelete)) {
        // The group's id is read here, so the deleted group records must still be alive when this
        // slot is called.
        QTodoTreeItem *node = m_treeView->findItem(group->id, m_groupRoot);
        if (!node)
            continue;
        QTodoTreeData *data = QTodoTreeView::itemData(node);
        // Cleared before the node goes, so that refreshContent below does not filter by a node
        // that no longer exists; it then falls back to the first group.
        if (node == m_currentNode)
            m_currentNode = nullptr;
        m_treeView->removeItem(node);
        m_nodeRecords.removeOne(data);
        // The tree record belongs to this class, which tracks it in m_nodeRecords. It is freed
        // last, after the item that refers to it has left the tree.
        delete data;
    }
    refreshContent();
}

// Adds and updates but does not remove: nodes of vanished groups and rows of vanished to-dos must
// already be gone, because the row records are dereferenced below. slotTodoDataChanged does that
// removal before calling it.
void QDialogDesktopTodo::refreshContent()
{
    QTodoManager *manager = QTodoManager::instance();
    for (const QTodoGroup *group : qAsConst(manager->groups)) {
        if (QTodoTreeItem *node = m_treeView->findItem(group->id, m_groupRoot)) {
            m_treeView->renameItem(node, group->name);
        } else {
            auto *data = new QTodoTreeData;
            data->id = group->id;
            data->name = group->name;
            m_nodeRecords << data;
            m_treeView->addItem(m_groupRoot, data);
        }
    }

    // One pass builds a map from record to row, so the loop over the manager's to-dos needs no
    // search of the list for each of them. Keying by pointer keeps records with equal ids apart.
    QHash<const QTodoData *, QTreeWidgetItem *> rows;
    for (int s = 0; s < m_contentView->topLevelItemCount(); ++s) {
        QTreeWidgetItem *section = m_contentView->topLevelItem(s);
        for (int r = 0; r < section->childCount(); ++r)
            rows.insert(todoOfRow(section->child(r)), section->child(r));
    }
    const QString nodeId = currentNodeId();
    for (QTodoData *todo : qAsConst(manager->todos)) {
        QTreeWidgetItem *row = rows.value(todo);
        if (!row)
            row = appendTodoRow(ensureSection(todo->date), todo);
        // This sets the row's flag alone. Section headers are brought in line later by
        // applyNodeFilter, when a node is current.
        row->setHidden(!nodeId.isEmpty() && !todo->matchesNode(nodeId));
    }
    // A to-do whose day changed (on the server, say) moves to its new section.
    for (bool moved = true; moved;) {
        // Moving a row can add or remove sections, which makes both loop indexes stale, so the
        // scan restarts from the top after each move. It ends with a full pass that finds no
        // mismatch, which requires moveTodoToDate to put the row under a section whose text equals
        // the to-do's date.
        moved = false;
        for (int s = 0; s < m_contentView->topLevelItemCount() && !moved; ++s) {
            QTreeWidgetItem *section = m_contentView->topLevelItem(s);
            const QString sectionText = QTodoContentTreeView::itemData(section)->text;
            for (int r = 0; r < section->childCount(); ++r) {
                QTodoData *todo = todoOfRow(section->child(r));
                if (todo && todo->date != sectionText) {
                    moveTodoToDate(section->child(r), todo->date);
                    moved = true;
                    break;
                }
            }
        }
    }

    // Runs after the moves so that sections created by them get the right visibility too.
    if (m_currentNode)
        applyNodeFilter();
    updateNodeCounts();
    if (m_contentView->topLevelItemCount() > 0) {
        clearActiveRow();
        m_calendarPanel->slotCalendarMonthChanged();
    } else if (currentNodeId() != QLatin1String(todoid::kRootCalendar)) {
        m_innerStack->setCurrentIndex(todoops::PageEmptyWithAdd);
    }
    QTreeWidgetItem *target = m_currentNode ? m_currentNode : m_groupRoot->child(0);
    if (target && m_treeView->currentItem() != target)
        m_treeView->setCurrentItem(target);
}

// Sets the hidden flag of every row and section from the current node, then picks the page. A
// section with three rows of which one matches stays visible with two rows hidden; a section
// without a match is hidden as a whole.
void QDialogDesktopTodo::applyNodeFilter()
{
    if (!m_currentNode)
        return;
    const QString nodeId = currentNodeId();
    bool any = false;
    for (int s = 0; s < m_contentView->topLevelItemCount(); ++s) {
        QTreeWidgetItem *section = m_contentView->topLevelItem(s);
        bool visible = false;
        for (int r = 0; r < section->childCount(); ++r) {
            const QTodoData *todo = todoOfRow(section->child(r));
            const bool shown = todo && todo->matchesNode(nodeId);
            section->child(r)->setHidden(!shown);
            visible |= shown;
        }
        section->setHidden(!visible);
        any |= visible;
    }
    m_innerStack->setCurrentIndex(todoops::contentPageFor(nodeId, any));
    if (any)
        scheduleRelayout(20, true);
}

// Picks the page from the flags already set on the sections, without filtering again.
void QDialogDesktopTodo::updateContentPage()
{
    m_innerStack->setCurrentIndex(todoops::contentPageFor(currentNodeId(), anyRowVisible()));
}

void QDialogDesktopTodo::updateNodeCounts()
{
    QTodoManager *manager = QTodoManager::instance();
    const QMap<QString, int> counts = todoops::nodeCounts(manager->todos, manager->groups);
    for (QTreeWidgetItem *root : {m_groupRoot, m_calendarRoot, m_statusRoot}) {
        for (int i = 0; i < root->childCount(); ++i) {
            // Ids missing from the map get 0, so a node whose last to-do has left does not keep
            // its old count.
            if (QTodoTreeData *data = QTodoTreeView::itemData(root->child(i)))
                data->count = counts.value(data->id, 0);
        }
    }
    // The counts live in the records rather than in the items, so Qt does not notice the change
    // and the repaint must be requested.
    m_treeView->viewport()->update();
}

// --- the tree ----------------------------------------------------------------------------------------

void QDialogDesktopTodo::setCurrentNode(QTreeWidgetItem *item)
{
    // Stores the pointer alone; selection, header and filter are left to the caller.
    m_currentNode = static_cast<QTodoTreeItem *>(item);
}

void QDialogDesktopTodo::slotTreeViewCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    if (current)
        slotTreeViewItemClicked(current, 0);
}

// Switches the card to a node. The group and status roots have no list of their own and pass the
// selection on, the calendar root shows its own page, and any other node filters the list.
void QDialogDesktopTodo::slotTreeViewItemClicked(QTreeWidgetItem *pItem, int)
{
    if (!pItem)
        return;
    QTodoContentTreeDelegate *delegate = m_contentView->delegate();
    // The active and edited rows belong to the node being left and may be hidden by the new
    // filter, so both are reset before anything else.
    delegate->activeRow = nullptr;
    delegate->setEditingItem(nullptr);
    m_contentView->clearSelection();

    if (pItem == m_groupRoot || pItem == m_statusRoot) {
        QTreeWidgetItem *fallback = pItem == m_groupRoot ? m_groupRoot->child(0) : m_statusRoot->child(0);
        // Clicking one of these roots returns the selection to the node already shown. Coming from
        // the calendar, or with no current node, it goes to the root's first child instead, which
        // may be null if the root is empty.
        QTreeWidgetItem *target = m_currentNode && m_currentNode != m_calendarRoot ? m_currentNode : fallback;
        if (target)
            m_treeView->setCurrentItem(target);
        m_clearButton->setToolTip(tr("全部删除"));
        m_clearButton->show();
        return;
    }
    if (pItem == m_calendarRoot) {
        m_calendarPanel->slotCalendarMonthChanged();
        m_innerStack->setCurrentIndex(todoops::PageCalendar);
        m_clearButton->hide();
        setCurrentNode(pItem);
        return;
    }
    // Makes repeated calls for the same node cheap. Code that needs the filter applied again must
    // call applyNodeFilter or clear m_currentNode first, as deleteGroup does.
    if (pItem == m_currentNode)
        return;
    const QTodoTreeData *data = QTodoTreeView::itemData(pItem);
    if (!data)
        return;
    m_clearButton->setToolTip(data->id == QLatin1String(todoid::kStatusDeleted) ? tr("清空") : tr("全部删除"));
    m_clearButton->show();
    // Must come before applyNodeFilter, which takes the node id from m_currentNode.
    setCurrentNode(pItem);
    const bool group = todoops::isGroupNode(data->id);
    // Adding a to-do is offered on group nodes alone, both in the bottom bar and through the
    // delegate's canAdd.
    m_bottomBar->setVisible(group);
    delegate->canAdd = group;
    m_headerLabel->setText(data->name);
    if (m_contentView->topLevelItemCount() == 0)
        m_innerStack->setCurrentIndex(group ? todoops::PageEmptyWithAdd : todoops::PageEmpty);
    else
        applyNodeFilter();
}

void QDialogDesktopTodo::slotTreeViewItemUpdate(QTodoTreeItem *)
{
    m_treeView->viewport()->update();
}

void QDialogDesktopTodo::slotTreeViewItemAddClicked(QTodoTreeItem *pItem)
{
    newGroup(pItem);
}

namespace {

// Asks for a group name until the user gives a usable one or cancels; the
// empty string on cancel. `current` is the name being replaced, if any.
QString askGroupName(QWidget *parent, const QString &title, const QString &initial, const QString &current)
{
    QTodoManager *manager = QTodoManager::instance();
    QString text = initial;
    for (;;) {
        QDialogInputeText dialog(parent, title, QDialogDesktopTodo::tr("请输入新的分组名称"), text);
        // For this dialog 0 is the accepting result and anything else counts as cancel, unlike
        // QDialog's usual Accepted value.
        if (dialog.exec() != 0)
            return QString();
        // Keeps what was typed, untrimmed, so that a rejected name is offered again for
        // correction. The checks and the result use the trimmed form.
        text = dialog.edit->text();
        const QString name = text.trimmed();
        if (name.isEmpty()) {
            MessageDialog::showMessage(parent, QDialogDesktopTodo::tr("分组名称不能为空，请重新输入！"), title,
                                       kWarning, QDialogDesktopTodo::tr("确定"));
            continue;
        }
        // Comes before the duplicate check so that a group does not clash with its own name.
        // Changing "Work" to "work" returns "Work", which renameGroup then treats as no change.
        if (!current.isEmpty() && name.compare(current, Qt::CaseInsensitive) == 0)
            return current;
        if (manager->hasGroupName(name)) {
            MessageDialog::showMessage(parent, QDialogDesktopTodo::tr("已存在同名分组，请重新输入！"), title,
                                       kWarning, QDialogDesktopTodo::tr("确定"));
            continue;
        }
        return name;
    }
}

} // namespace

void QDialogDesktopTodo::newGroup(QTreeWidgetItem *root)
{
    // A null root means the group root.
    if (!root)
        root = m_groupRoot;
    const QString name = askGroupName(this, tr("新建分组"), tr("我的分组"), QString());
    if (name.isEmpty())
        return;
    QTodoManager *manager = QTodoManager::instance();
    auto *group = new QTodoGroup{
        QStringLiteral("ID_GROUP_") + manager->nextGroupNumber() + QLatin1Char('_') + randomCode(16), name};
    // The manager's list holds the group by pointer from here on; deleteGroup takes it out and
    // frees it.
    manager->groups.append(group);
    manager->saveChanges();
    auto *data = new QTodoTreeData;
    // The tree record has its own copy of the id and name, so a later rename has to reach both the
    // group and the node.
    data->id = group->id;
    data->name = group->name;
    m_nodeRecords << data;
    QTodoTreeItem *node = m_treeView->addItem(root, data);
    m_treeView->setCurrentItem(node);
    requestSync();
}

void QDialogDesktopTodo::slotTreeViewContextMenu(QModelIndex index)
{
    QTreeWidgetItem *node = todoIndexItem(index);
    const QTodoTreeData *data = node ? QTodoTreeView::itemData(node) : nullptr;
    // Roots get no menu at all. Other nodes that are not custom groups get one with both entries
    // disabled.
    if (!data || data->isRoot)
        return;
    const bool custom = todoops::isCustomGroup(data->id);
    auto *menu = new FacileMenu(this);
    // The actions capture the id instead of the node and look the node up when they fire, because
    // it may have been removed while the menu was open.
    const QString id = data->id;
    FacileMenuItem *remove = menu->addTextAction(tr("删除"), [this, id] {
        if (QTreeWidgetItem *n = findNode(id))
            deleteGroup(n);
    });
    FacileMenuItem *rename = menu->addTextAction(tr("重命名"), [this, id] {
        if (QTreeWidgetItem *n = findNode(id))
            renameGroup(n);
    });
    remove->setDisabled(!custom);
    // renameGroup does not check for a custom group itself, unlike deleteGroup, so this is where
    // other nodes are kept out.
    rename->setDisabled(!custom);
    menu->exec(QCursor::pos());
}

void QDialogDesktopTodo::renameGroup(QTreeWidgetItem *node)
{
    QTodoTreeData *data = node ? QTodoTreeView::itemData(node) : nullptr;
    if (!data)
        return;
    // Id and name are copied before the prompt, since the record behind data can be freed while
    // the dialog is open.
    const QString id = data->id;
    const QString current = data->name;
    const QString name = askGroupName(this, tr("重命名分组"), current, current);
    // The node may be gone after the prompt (a sync ran meanwhile).
    node = findNode(id);
    QTodoGroup *group = QTodoManager::instance()->findGroup(id);
    if (name.isEmpty() || name == current || !node || !group)
        return;
    group->name = name;
    m_treeView->renameItem(node, name);
    if (node == m_currentNode)
        m_headerLabel->setText(name);
    QTodoManager::instance()->saveChanges();
    m_treeView->viewport()->update();
    requestSync();
}

void QDialogDesktopTodo::deleteGroup(QTreeWidgetItem *node)
{
    QTodoTreeData *data = node ? QTodoTreeView::itemData(node) : nullptr;
    if (!data || !todoops::isCustomGroup(data->id))
        return;
    const QString id = data->id;
    int answer = MessageDialog::showMessageWithCheckBox(
        this, tr("确定要删除分组“%1”吗？").arg(data->name),
        tr("删除当前分组后，分组中的待办将自动移动到“默认”分组中。"), tr("我的待办"), 0,
        tr("同时删除分组中的所有待办"), tr("删除"), tr("取消"));
    // The dialog adds CheckBoxOffset to the button's value when the box is ticked. A ticked
    // confirmation arrives as CheckBoxOffset + 6, sets withTodos and is reduced to 6, so the
    // button test below covers both cases.
    const bool withTodos = answer > MessageDialog::CheckBoxOffset;
    if (withTodos)
        answer -= MessageDialog::CheckBoxOffset;
    // The dialog runs an event loop, so node and data from before it may be stale. A missing group
    // record does not stop the deletion: the node and its to-dos are still handled.
    node = findNode(id);
    QTodoManager *manager = QTodoManager::instance();
    QTodoGroup *group = manager->findGroup(id);
    if (answer != 6 || !node)
        return;

    int deleted = 0;
    for (QTodoData *todo : qAsConst(manager->todos)) {
        if (!todo->matchesNode(id))
            continue;
        if (withTodos) {
            // The record is only flagged and stays with the manager, which is what lets it be
            // restored. Its row is hidden, not removed.
            todo->deleted = true;
            if (QTreeWidgetItem *row = rowOfTodo(todo->id))
                row->setHidden(true);
            ++deleted;
        } else {
            todo->groupId = QString::fromLatin1(todoid::kGroupDefault);
        }
    }
    if (group) {
        manager->groups.removeOne(group);
        delete group;
    }
    manager->saveChanges();
    // Besides avoiding a dangling pointer, this keeps the click handler below from treating its
    // node as already current and skipping the filter.
    if (node == m_currentNode)
        m_currentNode = nullptr;
    // Read again from the node just looked up, and before removeItem, after which the node can no
    // longer be asked for it.
    data = QTodoTreeView::itemData(node);
    m_treeView->removeItem(node);
    m_nodeRecords.removeOne(data);
    delete data;

    if (deleted > 0)
        showToast(tr("已删除 %1 项待办，可到“回收站”中恢复待办！").arg(deleted));
    if (QTreeWidgetItem *first = m_groupRoot->child(0)) {
        m_treeView->setCurrentItem(first);
        slotTreeViewItemClicked(first, 0);
    }
    // Rows were hidden one at a time above, so headers left without a visible row are hidden here.
    // updateContentPage looks at the headers alone and has to follow.
    for (int s = 0; s < m_contentView->topLevelItemCount(); ++s)
        tidySection(m_contentView->topLevelItem(s));
    updateContentPage();
    updateNodeCounts();
    requestSync();
}
