/*
 * Turns a left click into one run of the stored action and keeps the hover flag that subclasses
 * read while painting.
 */
#include "FeedbackSlotBase.h"

#include <QMouseEvent>

FeedbackSlotBase::FeedbackSlotBase(std::function<void()> onClick, QWidget *parent)
    : QWidget(parent)
    , m_onClick(std::move(onClick))
{
    setFixedSize(68, 68);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void FeedbackSlotBase::mouseReleaseEvent(QMouseEvent *event)
{
    // The widget that took the press keeps receiving the mouse until the release, so the position
    // can lie outside: dragging off the tile cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        // The action may remove this tile (deleteLater): nothing after it
        // touches more than the event.
        if (m_onClick)
            m_onClick();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FeedbackSlotBase::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void FeedbackSlotBase::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}
