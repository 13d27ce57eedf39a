/*
 * Draws a turning arc over the plain button while the timer runs. start() and stop() switch the
 * timer, each tick advances the angle, and paintEvent() takes the running timer as the sign to
 * draw.
 */
#include "QLoadingButton.h"

#include <QPainter>

QLoadingButton::QLoadingButton(QWidget *parent)
    : QPushButtonLw(0, QString(), QSize(-1, -1), parent)
{
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, &QLoadingButton::slotTimeout);
}

void QLoadingButton::start()
{
    m_timer.start();
    update();
}

void QLoadingButton::stop()
{
    m_timer.stop();
    update();
}

void QLoadingButton::slotTimeout()
{
    // A tick adds 20 degrees, so a turn takes 18 ticks, about 540 ms.
    m_angle = (m_angle + 20) % 360;
    update();
}

void QLoadingButton::paintEvent(QPaintEvent *event)
{
    QPushButtonLw::paintEvent(event);
    if (!m_timer.isActive())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the shorter side, at least 6: 40 x 24 gives 12.
    const int d = std::max(6, std::min(width(), height()) / 2);
    const QRectF ring((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    painter.translate(ring.center());
    painter.rotate(m_angle);
    painter.translate(-ring.center());
    painter.setPen(QPen(QColor(74, 108, 247), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, 90 * 16, 120 * 16);
}
