/*
 * A two-level tree of sections and to-do rows that ties the lifetime of a QTodoContentData record
 * to its row. addItem attaches the record, the removal methods and the destructor delete it, and
 * the delegate reaches it through itemData for painting and hit tests. The delegate keeps plain
 * pointers to the active and the edited row, so these are cleared before such a row is deleted.
 * Edits in the inline editor come back as a signal that starts a new layout.
 */
#include "todo/views/QTodoContentTreeView.h"

#include "todo/views/QTodoContentData.h"
#include "todo/views/QTodoContentTreeDelegate.h"
#include "todo/views/QTodoContentTreeItem.h"
#include "todo/views/TodoItemRoles.h"
#include "todo/views/TodoViewChrome.h"

#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

QTodoContentTreeView::QTodoContentTreeView(QWidget *parent)
    : QTreeWidget(parent)
    , m_delegate(new QTodoContentTreeDelegate(nullptr))
{
    // The view does not take ownership of a delegate, and this one has no parent; the destructor
    // deletes it.
    setItemDelegate(m_delegate);
    qRegisterMetaType<QTodoContentTreeItem *>("QTodoContentTreeItem*");
    m_scrollBar = applyTodoViewChrome(
        this, QStringLiteral("QTodoContentTreeView{border: 0px;background:rgba(255, 255, 255, 0);} "
                             "QScrollBar::handle:vertical{ min-height: 26px; } "
                             "QTreeView::branch:has-children, QTreeWidget::branch:has-children {image: none;}"));
    // Without tracking, moves arrive just while a button is held, and the row buttons would not
    // light up on hover.
    setMouseTracking(true);
    connect(m_delegate, &QTodoContentTreeDelegate::sigEditorTextChanged, this,
            &QTodoContentTreeView::slotEditorTextChanged);
}

QTodoContentTreeView::~QTodoContentTreeView()
{
    // Rows own their records. They are taken off the rows before the rows go,
    // so that nothing reached while the tree is emptied (an editor closing on
    // focus loss) meets a freed record.
    m_delegate->activeRow = nullptr;
    m_delegate->setEditingItem(nullptr);
    QList<QTodoContentData *> records;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *section = topLevelItem(i);
        for (int j = 0; j < section->childCount(); ++j) {
            records.append(itemData(section->child(j)));
            // With a null record the delegate skips the row when painting, so the row may stay in
            // the tree until clear().
            setTodoItemData(section->child(j), nullptr);
        }
        records.append(itemData(section));
        setTodoItemData(section, nullptr);
    }
    clear();
    qDeleteAll(records);
    // Detached first, so that the base class destructor does not run with a pointer to a deleted
    // delegate.
    setItemDelegate(nullptr);
    delete m_delegate;
}

QTodoContentTreeItem *QTodoContentTreeView::addItem(QTreeWidgetItem *parent, QTodoContentData *data, int index)
{
    auto *item = new QTodoContentTreeItem(QStringList{data ? data->text : QString()});
    if (parent) {
        // With 3 children, index 3 inserts at the end, and 5 or -1 appends.
        if (index < 0 || index > parent->childCount())
            parent->addChild(item);
        else
            parent->insertChild(index, item);
        // Replaces the default flags, which would also allow dragging, dropping and checking.
        // Sections keep the defaults, which do not include editing.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        if (data)
            data->isSection = false;
    } else {
        if (index < 0 || index > topLevelItemCount())
            addTopLevelItem(item);
        else
            insertTopLevelItem(index, item);
        if (data)
            data->isSection = true;
    }
    setTodoItemData(item, data);
    return item;
}

void QTodoContentTreeView::removeRow(QTreeWidgetItem *section, QTreeWidgetItem *row)
{
    if (!row)
        return;
    delete itemData(row);
    setTodoItemData(row, nullptr);
    if (m_delegate->activeRow == row)
        m_delegate->activeRow = nullptr;
    // Besides clearing the pointer, this cuts the signals of an editor still open on the row,
    // before the row leaves the tree.
    if (m_delegate->editingItem() == row)
        m_delegate->setEditingItem(nullptr);
    // removeChild detaches the row without deleting it, hence the delete below. Without a section,
    // that delete takes the row out of its tree.
    if (section)
        section->removeChild(row);
    delete row;
}

int QTodoContentTreeView::removeTopLevel(int index)
{
    QTreeWidgetItem *section = takeTopLevelItem(index);
    if (!section)
        return 0;
    if (m_delegate->activeRow == section)
        m_delegate->activeRow = nullptr;
    // Deleting the section would delete its child items but not their records, so the rows go one
    // by one, from the last, which keeps the remaining indexes valid.
    for (int i = section->childCount() - 1; i >= 0; --i)
        removeRow(section, section->child(i));
    delete itemData(section);
    delete section;
    return 0;
}

QTodoContentData *QTodoContentTreeView::itemData(const QTreeWidgetItem *item)
{
    return static_cast<QTodoContentData *>(todoItemData(item));
}

void QTodoContentTreeView::slotEditorTextChanged()
{
    // A full layout asks sizeHint again, which reads the editor's current text.
    doItemsLayout();
}

void QTodoContentTreeView::slotCloseEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    closeEditor(editor, hint);
}

void QTodoContentTreeView::mousePressEvent(QMouseEvent *event)
{
    // A left click on the empty area deselects, which also hides the action strip, as it is
    // painted for a selected row.
    if (event->button() == Qt::LeftButton && !indexAt(event->pos()).isValid())
        clearSelection();
    QTreeWidget::mousePressEvent(event);
}

void QTodoContentTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid())
            emit sigContextMenu(index);
        // The base class does not see right-button releases.
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void QTodoContentTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    // Ignored, so that the event passes on to the parent widget; this view reports right clicks on
    // release instead.
    event->ignore();
}

bool QTodoContentTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        // No further mouse move reaches the rows once the cursor has left, so a lit button would
        // stay lit. State 0 is the normal look.
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            if (QTodoContentData *data = itemData(*it)) {
                for (int *state : {&data->addState, &data->arrowState, &data->dateState, &data->moveState,
                                   &data->priorityState, &data->checkState})
                    *state = 0;
            }
        }
        viewport()->update();
    }
    return QTreeWidget::viewportEvent(event);
}
