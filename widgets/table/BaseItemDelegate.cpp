/*
 * Works out a row's look from its last mouse record, the delegate's hit test and the selection
 * state, and fills the background. The default mouse and hit tests answer false, so the hot states
 * arise only once a subclass overrides hitTest().
 */
#include "BaseItemDelegate.h"

#include "widgets/table/BaseModelItem.h"

#include <QEvent>
#include <QPainter>

bool BaseItemDelegate::cellMouseEvent(const QRect &, QMouseEvent *, const QModelIndex &)
{
    return false;
}

bool BaseItemDelegate::hitTest(const QRect &, const QPoint &)
{
    return false;
}

void BaseItemDelegate::paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                          BaseModelItem *item)
{
    if (!painter || !item)
        return;
    const mevent m = item->mouse();
    const bool hot = hitTest(option.rect, QPoint(m.x, m.y));
    const bool pressed = m.type == QEvent::MouseButtonPress;
    if (option.state & QStyle::State_Selected) {
        item->setPaintState(hot ? (pressed ? 6 : 5) : 4);
        if (m_selectedColor.isValid())
            painter->fillRect(option.rect, m_selectedColor);
        // A selected row returns before the hover fill, so the selection colour wins when both
        // apply.
        return;
    }
    item->setPaintState(hot ? (pressed ? 2 : 1) : 0);
    if ((item->flags() & CustomModelItem::HoveredFlag) && m_hoverColor.isValid())
        painter->fillRect(option.rect, m_hoverColor);
}

BaseModelItem *BaseItemDelegate::itemOf(const QModelIndex &index)
{
    // The variant holds a QObject pointer as void*, so it must be cast back to exactly that type
    // before qobject_cast.
    auto *object = static_cast<QObject *>(index.data(Qt::DisplayRole).value<void *>());
    return qobject_cast<BaseModelItem *>(object);
}
