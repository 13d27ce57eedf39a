#pragma once

// Paints the rows of the group tree (QTodoTreeView) and turns mouse events on
// a root row's buttons into signals. It never consumes an event, so the view
// still selects rows as usual; what a click on a node means is the card's.
//
// Root rows: 20 px icon, bold name, expand arrow (when the row has children)
// and, with showAdd, the add button. Child rows: a dot, the name and the
// count at the right.

#include <QColor>
#include <QFont>
#include <QItemDelegate>

class QTodoTreeItem;

class QTodoTreeDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kRowHeight = 36;

    explicit QTodoTreeDelegate(QObject *parent = nullptr);

    // Takes the colours of the card skin and re-tints the shared icons when
    // their colour changes. The caller repaints the view.
    void setSkin(int skinId);
    int skinId() const { return m_skinId; }

    QColor dotColor() const { return m_dotColor; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    // A button of the row changed its look; the receiver repaints.
    void sigTreeViewItemUpdate(QTodoTreeItem *pItem);
    // The add button of the row was clicked.
    void sigTreeViewItemAddClicked(QTodoTreeItem *pItem);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    int m_skinId = 0;
    QColor m_textColor;
    QColor m_dotColor;
    QColor m_hoverFill;
    QColor m_selectedFill;
    QFont m_rootFont;
    QFont m_childFont;
};
