#pragma once

#include "widgets/table/CustomItemDelegate.h"

#include <QColor>

// Base of a concrete table's delegate. paintRowBackground() fills selected
// rows with selectedColor and the hovered row with hoverColor, and records
// the row's paint state in its BaseModelItem.
class BaseItemDelegate : public CustomItemDelegate
{
    Q_OBJECT
public:
    explicit BaseItemDelegate(QObject *parent = nullptr)
        : CustomItemDelegate(parent)
    {}

    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor &color) { m_selectedColor = color; }
    QColor hoverColor() const { return m_hoverColor; }
    void setHoverColor(const QColor &color) { m_hoverColor = color; }

    bool cellMouseEvent(const QRect &cellRect, QMouseEvent *event, const QModelIndex &index) override;
    bool hitTest(const QRect &rect, const QPoint &point) override;
    void paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option, BaseModelItem *item) override;

    // The row item a DisplayRole value carries (null when there is none).
    static BaseModelItem *itemOf(const QModelIndex &index);

private:
    QColor m_selectedColor;
    QColor m_hoverColor;
};
