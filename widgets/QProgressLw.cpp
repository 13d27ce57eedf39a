/*
 * Paints a track, a filled part and a sweep image clipped to that part. The timer moves m_offset,
 * and paintEvent() places the image there. The timer can be started by setValue(), setAnimated()
 * or showEvent(), each of which requires animation on and a positive value; hiding the bar stops
 * it.
 */
#include "QProgressLw.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

#include "widgets/QImageHelper.h"

QProgressLw::QProgressLw(QWidget *parent)
    : QWidget(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, &QProgressLw::slotUpdateAnimation);
    // Rendered once: every frame only shifts it.
    m_pixmap = QImageHelper::renderPixmap(QStringLiteral(":/Img/res/loading_animation.svg"), QSize(172, 3));
}

bool QProgressLw::isSweepRunning() const
{
    return m_timer->isActive();
}

void QProgressLw::setValue(int value)
{
    value = std::max(0, std::min(value, 100));
    // A sweep that is already running keeps its place, so frequent progress updates do not make it
    // jump back.
    if (m_animate && value > 0 && !m_timer->isActive() && isVisible()) {
        m_offset = -(m_pixmap.width() / 2);
        m_timer->start(m_interval);
    }
    m_value = value;
    update();
}

void QProgressLw::setAnimated(bool animate)
{
    if (m_animate == animate)
        return;
    m_animate = animate;
    if (!animate)
        m_timer->stop();
    else if (m_value > 0 && isVisible())
        m_timer->start(m_interval);
    update();
}

void QProgressLw::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    update();
}

void QProgressLw::setColors(const QColor &background, const QColor &chunk)
{
    // An invalid colour brings back the default one.
    m_background = background.isValid() ? background : QColor(0xF0, 0xF4, 0xF8);
    m_chunk = chunk.isValid() ? chunk : QColor(0x27, 0x85, 0xFF);
    update();
}

void QProgressLw::slotUpdateAnimation()
{
    if (!isVisible())
        return;
    const int filled = width() * m_value / 100;
    // The offset runs until it is half an image past the filled part, then jumps to a full image
    // width left of the bar. With a 400 px bar at 50 and a 172 px image the limit is 200 + 86 =
    // 286, and the restart is at -172, where nothing shows.
    if (m_offset < filled + m_pixmap.width() / 2)
        m_offset += 8;
    else
        m_offset = -m_pixmap.width();
    update();
}

void QProgressLw::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_animate && m_value > 0 && !m_timer->isActive()) {
        // Starts with the right half of the image already over the bar.
        m_offset = -(m_pixmap.width() / 2);
        m_timer->start(m_interval);
    }
}

void QProgressLw::hideEvent(QHideEvent *event)
{
    // A hidden bar costs no timer ticks.
    m_timer->stop();
    QWidget::hideEvent(event);
}

void QProgressLw::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect r = contentsRect();
    QPainterPath track;
    track.addRoundedRect(QRectF(r), 2, 2);
    painter.fillPath(track, m_background);
    if (m_value > 0) {
        const QRect chunk(r.x(), r.y(), r.width() * m_value / 100, r.height());
        QPainterPath chunkPath;
        chunkPath.addRoundedRect(QRectF(chunk), 2, 2);
        painter.fillPath(chunkPath, m_chunk);
        if (m_animate && !m_pixmap.isNull()) {
            painter.save();
            // Keeps the sweep off the empty part of the track and inside the rounded ends.
            painter.setClipPath(chunkPath);
            painter.drawPixmap(QRect(r.x() + m_offset, r.y(), m_pixmap.width(), r.height()), m_pixmap);
            painter.restore();
        }
    }
    if (!m_text.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(r, Qt::AlignCenter, m_text);
    }
}
