/*
 * Animates a small disc: a timer advances a phase and schedules a repaint, and painting turns the
 * phase into the fill's alpha.
 */
#include "search/app/QsPulseDot.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

QsPulseDot::QsPulseDot(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setFixedSize(6, 6);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A full swing takes 2π / 0.16, about 39 ticks or 2 s.
        m_phase += 0.16;
        update();
    });
    m_timer->start();
}

void QsPulseDot::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

double QsPulseDot::currentOpacity() const
{
    // The sine's -1..1 becomes 0..1, then 0.4..1.0; phase 0 gives 0.7.
    return (std::sin(m_phase) * 0.5 + 0.5) * 0.6 + 0.4;
}

void QsPulseDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = m_color;
    fill.setAlphaF(currentOpacity());
    painter.setBrush(fill);
    painter.drawEllipse(rect());
}
