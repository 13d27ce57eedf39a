#pragma once

// The drop-down window of QComboBoxKx: a frameless popup with a soft shadow
// listing the combo's items; a click selects and closes. It lives as long as
// its combo and is only shown and hidden.

#include <QStyledItemDelegate>
#include <QWidget>

class QComboBoxKx;
class QListWidget;

class ComboBoxKxItemPaintDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ComboBoxKxPopup : public QWidget
{
public:
    explicit ComboBoxKxPopup(QComboBoxKx *combo);

    void showForCombo();
    QListWidget *list() const { return m_list; }
    bool opensBelow() const { return m_opensBelow; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QComboBoxKx *m_combo;
    QListWidget *m_list;
    bool m_opensBelow = true;
};
