#pragma once

// The to-do list on the right of the to-do card: top-level date sections,
// newest first as their owner inserts them, each with one child row per
// to-do. Every row owns a QTodoContentData record; the view paints through
// QTodoContentTreeDelegate, reports right clicks and hosts the inline
// editor. What the row buttons do is the card's.

#include <QAbstractItemDelegate>
#include <QModelIndex>
#include <QTreeWidget>

class QSuspendedScrollBar;
class QTodoContentTreeDelegate;
class QTodoContentTreeItem;
struct QTodoContentData;

class QTodoContentTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit QTodoContentTreeView(QWidget *parent);
    ~QTodoContentTreeView() override;

    // A row for the record, which the row then owns. Without `parent` a
    // section (isSection true) appended (index -1) or inserted at `index`;
    // with one a to-do row under it, selectable and editable.
    QTodoContentTreeItem *addItem(QTreeWidgetItem *parent, QTodoContentData *data, int index);
    // Deletes the row and its record (not its to-do).
    void removeRow(QTreeWidgetItem *section, QTreeWidgetItem *row);
    // Deletes the section at `index` with all its rows and records; nothing
    // when there is none. Returns 0.
    int removeTopLevel(int index);
    // The record of a row, or null.
    static QTodoContentData *itemData(const QTreeWidgetItem *item);

    QTodoContentTreeDelegate *delegate() const { return m_delegate; }
    QSuspendedScrollBar *overlayScrollBar() const { return m_scrollBar; }

public slots:
    // Re-lays out every row, so that row heights follow the edited text.
    void slotEditorTextChanged();
    // Closes an editor the view's standard way.
    void slotCloseEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);

signals:
    // The right button was released over a row.
    void sigContextMenu(QModelIndex index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Leaving the view puts lit buttons back to normal.
    bool viewportEvent(QEvent *event) override;

private:
    QTodoContentTreeDelegate *m_delegate = nullptr;
    QSuspendedScrollBar *m_scrollBar = nullptr;
};
