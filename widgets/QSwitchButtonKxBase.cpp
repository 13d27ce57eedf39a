/*
 * Turns mouse and key events into calls of activate() and paints through paintSwitch(), both
 * supplied by subclasses. Hover and enabled changes only schedule a repaint; toggling and its
 * state are left to the subclass.
 */
#include "QSwitchButtonKxBase.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

QSwitchButtonKxBase::QSwitchButtonKxBase(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    // Focus by Tab or click is what lets key presses reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QSwitchButtonKxBase::sizeHint() const
{
    // The Fixed policy makes layouts use exactly this size, so a subclass whose size changes must
    // call updateGeometry().
    return switchSize();
}

QSize QSwitchButtonKxBase::minimumSizeHint() const
{
    return switchSize();
}

void QSwitchButtonKxBase::activate(const QPoint &) {}

bool QSwitchButtonKxBase::acceptsKeyboardToggle() const
{
    return false;
}

void QSwitchButtonKxBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        activate(event->pos());
        event->accept();
        return;
    }
    // Other buttons and a disabled switch take the default handling, which leaves the press to the
    // parent.
    QWidget::mousePressEvent(event);
}

void QSwitchButtonKxBase::keyPressEvent(QKeyEvent *event)
{
    if (acceptsKeyboardToggle() && isEnabled()) {
        const int key = event->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A key has no position, so the centre stands in for it: 22, 11 for a 44 by 22 switch.
            activate(QPoint(width() / 2, height() / 2));
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void QSwitchButtonKxBase::enterEvent(QEvent *event)
{
    if (!m_hovered) {
        m_hovered = true;
        update();
    }
    QWidget::enterEvent(event);
}

void QSwitchButtonKxBase::leaveEvent(QEvent *event)
{
    if (m_hovered) {
        m_hovered = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void QSwitchButtonKxBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before paintSwitch() runs. A subclass that calls setOpacity() replaces this value rather
    // than multiplying it.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    paintSwitch(&painter);
}

void QSwitchButtonKxBase::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}
