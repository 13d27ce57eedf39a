/*
 * Builds the group tree, keeps rows and records in step, and lets the user drag the right edge.
 * Mouse events reach handleGrip() from the view's own handlers and, through the event filter, from
 * the parent and the overlay scroll bar; each source is first mapped to the view's coordinates,
 * and m_dragging links press, moves and release. Right clicks stay away from the base class and
 * end in sigContextMenu. Rows hold only the address of a record, so the card must keep a record
 * alive as long as its row.
 */
#include "todo/views/QTodoTreeView.h"

#include "core/QSettingManager.h"
#include "todo/views/QTodoTreeData.h"
#include "todo/views/QTodoTreeDelegate.h"
#include "todo/views/QTodoTreeItem.h"
#include "todo/views/TodoItemRoles.h"
#include "todo/views/TodoViewChrome.h"
#include "widgets/QSuspendedScrollBar.h"

#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

QTodoTreeView::QTodoTreeView(QWidget *parent)
    : QTreeWidget(parent)
    , m_parent(parent)
    , m_delegate(new QTodoTreeDelegate(nullptr))
{
    setItemDelegate(m_delegate);
    // Registration by name lets the item pointer travel through queued signal connections.
    qRegisterMetaType<QTodoTreeItem *>("QTodoTreeItem*");
    m_scrollBar = applyTodoViewChrome(
        this, QStringLiteral("QTreeView{border: 0px;background:rgba(255, 255, 255, 0);} "
                             "QScrollBar::handle:vertical{ min-height: 26px; } "
                             "QTreeView::branch:has-children, QTreeWidget::branch:has-children {image: none;}"));
    if (m_parent)
        m_parent->installEventFilter(this);
    m_scrollBar->installEventFilter(this);
}

QTodoTreeView::~QTodoTreeView()
{
    if (m_parent)
        m_parent->removeEventFilter(this);
    // The view does not own its delegate, which was created without a parent. It is detached first
    // so that the base destructor, which runs later, holds no pointer to a deleted object.
    setItemDelegate(nullptr);
    delete m_delegate;
}

QTodoTreeItem *QTodoTreeView::addItem(QTreeWidgetItem *parent, QTodoTreeData *data)
{
    auto *item = new QTodoTreeItem(QStringList{data ? data->name : QString()});
    if (parent) {
        parent->addChild(item);
        if (data)
            data->isRoot = false;
    } else {
        addTopLevelItem(item);
        if (data)
            data->isRoot = true;
    }
    // Until this runs the delegate finds neither item nor record on the row and paints nothing.
    setTodoItemData(item, data);
    return item;
}

QTodoTreeData *QTodoTreeView::itemData(const QTreeWidgetItem *item)
{
    return static_cast<QTodoTreeData *>(todoItemData(item));
}

QTodoTreeItem *QTodoTreeView::findItem(const QString &id, QTreeWidgetItem *parent) const
{
    // Searches a single level: without a parent only root rows are compared, so a child row is
    // found only when its parent is passed.
    const int count = parent ? parent->childCount() : topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = parent ? parent->child(i) : topLevelItem(i);
        const QTodoTreeData *data = itemData(item);
        if (data && data->id == id)
            return static_cast<QTodoTreeItem *>(item);
    }
    return nullptr;
}

void QTodoTreeView::renameItem(QTreeWidgetItem *item, const QString &name)
{
    if (!item)
        return;
    // The delegate draws the record's name, not the item's text, so both must change together.
    if (QTodoTreeData *data = itemData(item))
        data->name = name;
    item->setText(0, name);
    viewport()->update();
}

void QTodoTreeView::removeItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // These calls only detach the row; the delete below frees it. Pointers to the row or its
    // children are invalid afterwards.
    if (QTreeWidgetItem *parent = item->parent())
        parent->removeChild(item);
    else
        takeTopLevelItem(indexOfTopLevelItem(item));
    delete item;
}

bool QTodoTreeView::inGrip(const QPoint &pos) const
{
    // At a width of 200 the grip covers x 196 to 199.
    return pos.x() >= width() - kGripWidth && pos.x() <= width() - 1 && pos.y() >= 0 && pos.y() < height();
}

void QTodoTreeView::handleGrip(QEvent::Type type, Qt::MouseButton button, const QPoint &pos)
{
    switch (type) {
    case QEvent::MouseButtonPress:
        if (button == Qt::LeftButton && inGrip(pos))
            m_dragging = true;
        break;
    case QEvent::MouseButtonRelease:
        // The release ends the drag wherever the pointer is, not just inside the grip.
        if (button == Qt::LeftButton)
            m_dragging = false;
        break;
    case QEvent::MouseMove: {
        setCursor((m_dragging || inGrip(pos)) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        if (!m_dragging)
            break;
        // The pointer stays on the last pixel column: x = 199 gives a width of 200.
        const int newWidth = pos.x() + 1;
        // A width out of range is skipped, not clamped: a jump from 215 to 225 leaves the column
        // at 215.
        if (newWidth < kMinimumWidth || newWidth > kMaximumWidth)
            break;
        setFixedWidth(newWidth);
        QSettingManager *settings = QSettingManager::instance();
        if (settings->todoLeftWidth() != newWidth)
            settings->setTodoLeftWidth(newWidth);
        break;
    }
    default: break;
    }
}

bool QTodoTreeView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_parent || watched == m_scrollBar)
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos =
            watched == m_parent ? mapFromParent(mouse->pos()) : m_scrollBar->mapToParent(mouse->pos());
        handleGrip(type, mouse->button(), pos);
    }
    // The filter only watches; the event still goes on to the parent or the scroll bar.
    return QTreeWidget::eventFilter(watched, event);
}

void QTodoTreeView::mousePressEvent(QMouseEvent *event)
{
    // The base class never sees the right press, so a right click does not change the selection.
    if (event->button() == Qt::RightButton)
        return;
    // Mouse positions arrive in viewport coordinates, while the grip is measured in the view's
    // own.
    handleGrip(event->type(), event->button(), viewport()->mapToParent(event->pos()));
    QTreeWidget::mousePressEvent(event);
}

void QTodoTreeView::mouseMoveEvent(QMouseEvent *event)
{
    handleGrip(event->type(), event->button(), viewport()->mapToParent(event->pos()));
    QTreeWidget::mouseMoveEvent(event);
}

void QTodoTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // indexAt() expects viewport coordinates, so the position is used unmapped here.
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid())
            emit sigContextMenu(index);
        return;
    }
    handleGrip(event->type(), event->button(), viewport()->mapToParent(event->pos()));
    QTreeWidget::mouseReleaseEvent(event);
}

void QTodoTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    event->ignore();
}

bool QTodoTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        // The states live in the records, and no mouse move follows to reset them once the pointer
        // is gone. The iterator also visits rows under collapsed parents.
        for (QTreeWidgetItemIterator it(this); *it; ++it) {
            if (QTodoTreeData *data = itemData(*it)) {
                data->arrowState = 0;
                data->addState = 0;
            }
        }
        viewport()->update();
    }
    return QTreeWidget::viewportEvent(event);
}
