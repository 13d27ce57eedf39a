/*
 * Paints one rounded, translucent rectangle, which setShadeRect() stores before it asks for a
 * repaint.
 */
#include "GuideShade.h"

#include <QPainter>
#include <QPainterPath>

GuideShade::GuideShade(QWidget *parent)
    : QWidget(parent)
{
    // An explicit hide() keeps the shade from appearing together with its parent.
    hide();
}

void GuideShade::setShadeRect(const QRect &rect)
{
    m_rect = rect;
    update();
}

void GuideShade::paintEvent(QPaintEvent *)
{
    if (m_rect.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(m_rect), 8, 8);
    painter.fillPath(path, QColor(12, 17, 30, 184));
}
