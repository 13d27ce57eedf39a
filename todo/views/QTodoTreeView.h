#pragma once

// The navigation tree on the left of the to-do card: root rows ("分组清单"
// with the groups, "日历", "状态" with the status filters) and their child
// rows, each pointing to a QTodoTreeData record that the card owns. The view
// paints (through QTodoTreeDelegate), hit-tests, reports right clicks and lets
// the user drag its right edge to make the column 160 to 220 px wide, which
// it stores in Desktop/TodoLeftWidth. What a click means is the card's.
//
// The view watches the mouse events of its parent widget and of its overlay
// scroll bar, so that the drag grip keeps working when the pointer leaves the
// view while dragging.

#include <QEvent>
#include <QModelIndex>
#include <QTreeWidget>

class QSuspendedScrollBar;
class QTodoTreeDelegate;
class QTodoTreeItem;
struct QTodoTreeData;

class QTodoTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 160;
    static constexpr int kMaximumWidth = 220;
    static constexpr int kGripWidth = 4;

    explicit QTodoTreeView(QWidget *parent);
    ~QTodoTreeView() override;

    // A row for the record: under `parent` (a child row, isRoot false) or at
    // the top (isRoot true). The row's text is the record's name.
    QTodoTreeItem *addItem(QTreeWidgetItem *parent, QTodoTreeData *data);
    // The record of a row, or null.
    static QTodoTreeData *itemData(const QTreeWidgetItem *item);

    // The first top-level row, or the first child of `parent`, whose record
    // has this id (exact comparison); null when there is none.
    QTodoTreeItem *findItem(const QString &id, QTreeWidgetItem *parent = nullptr) const;
    // Gives a node a new name: the record's and the row's text.
    void renameItem(QTreeWidgetItem *item, const QString &name);
    // Takes a row out of the tree and deletes it with its children; the
    // records stay with their owner.
    void removeItem(QTreeWidgetItem *item);

    QTodoTreeDelegate *delegate() const { return m_delegate; }
    QSuspendedScrollBar *overlayScrollBar() const { return m_scrollBar; }
    bool isDragging() const { return m_dragging; }

signals:
    // The right button was released over a row.
    void sigContextMenu(QModelIndex index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Leaving the view puts lit buttons back to normal.
    bool viewportEvent(QEvent *event) override;

private:
    // The column-width drag, fed with events in the view's coordinates.
    void handleGrip(QEvent::Type type, Qt::MouseButton button, const QPoint &pos);
    bool inGrip(const QPoint &pos) const;

    QWidget *m_parent = nullptr;
    QTodoTreeDelegate *m_delegate = nullptr;
    QSuspendedScrollBar *m_scrollBar = nullptr;
    bool m_dragging = false;
};
