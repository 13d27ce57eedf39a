#pragma once

#include <QStyledItemDelegate>

class BaseModelItem;
class QMouseEvent;

// Delegate of the table framework: besides painting it may take the mouse
// events of a cell (cellMouseEvent returns true when it consumed the event)
// and tells whether a point is "hot" inside a cell (hitTest).
class CustomItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CustomItemDelegate(QObject *parent = nullptr)
        : QStyledItemDelegate(parent)
    {}

public slots:
    virtual bool cellMouseEvent(const QRect &cellRect, QMouseEvent *event, const QModelIndex &index) = 0;
    virtual bool hitTest(const QRect &rect, const QPoint &point) = 0;
    virtual void paintRowBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                    BaseModelItem *item) = 0;

signals:
    void signalRightButtonClicked(QModelIndex index);
    void signalLeftButtonDbClicked(QModelIndex index);
    void signalInvalidRect();
};
