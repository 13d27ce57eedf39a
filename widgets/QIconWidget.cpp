/*
 * Paints the tile and border, then the icon on top. setColors() requests a repaint, but loading
 * another picture through image() does not, so the owner has to call update().
 */
#include "QIconWidget.h"

#include <QPainter>
#include <QPainterPath>

QIconWidget::QIconWidget(QWidget *parent)
    : QWidget(parent)
{}

void QIconWidget::setColors(const QString &background, const QString &border)
{
    m_background = background;
    m_border = border;
    update();
}

void QIconWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    QPainterPath path;
    path.addRoundedRect(rect().adjusted(1, 1, -1, -1), 9, 9);
    painter.setClipPath(path);
    painter.fillPath(path, QColor(m_background));
    painter.setPen(QColor(m_border));
    painter.drawPath(path);
    painter.setClipping(false);

    const QRect r = rect();
    // QRect::right() is left + width - 1, so a 32 px tile gives (31 - 15) / 2 = 8 and the icon
    // covers pixels 8 to 23.
    const QRect icon(r.left() + (r.right() - r.left() - 15) / 2, r.top() + (r.bottom() - r.top() - 15) / 2, 16,
                     16);
    m_image.draw(&painter, 0, 0, icon, QPainterPath());
}
