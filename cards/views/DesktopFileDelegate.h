#pragma once

// Paints a card's rows through the view's item painter and runs the in-place
// rename editor (a QLineEditKx over the item's caption). The editor carries
// the row's path in its "sourcePath" property, so that a name typed for a
// row whose item changed meanwhile is not applied to the new one. The
// delegate itself renames nothing: it reports the name through the view's
// onRenameCommitted. GUI thread only.

#include <QStyledItemDelegate>

class DesktopFileView;

class DesktopFileDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DesktopFileDelegate(DesktopFileView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    DesktopFileView *m_view;
};
