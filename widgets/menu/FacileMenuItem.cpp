/*
 * Paints a menu row: the base class draws first, then the right side gets a chevron for a sub-menu
 * or otherwise a check mark while a checkable row is on, so a row with both shows only the
 * chevron.
 */
#include "FacileMenuItem.h"

#include "widgets/WidgetOptions.h"

#include <QPainter>
#include <QPainterPath>

FacileMenuItem::FacileMenuItem(QWidget *parent)
    : InteractiveButtonBase(parent)
{}

FacileMenuItem::FacileMenuItem(const QIcon &icon, const QString &text, QWidget *parent)
    : InteractiveButtonBase(parent)
{
    setIcon(icon);
    setText(text);
}

void FacileMenuItem::setTextColor(const QColor &color)
{
    m_customTextColor = true;
    InteractiveButtonBase::setTextColor(color);
}

void FacileMenuItem::setDangerStyle()
{
    setTextColor(QColor(231, 76, 60));
}

void FacileMenuItem::paintEvent(QPaintEvent *event)
{
    InteractiveButtonBase::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int r = width() - 8;
    if (m_subMenu) {
        // For a row 200 px wide with an icon size of 16 and a top padding of 8, r is 192 and the
        // chevron centres on x (191 + 176) / 2 = 183 and y 31 / 2 = 15.
        const int s = m_iconSize;
        const int cx = ((r - 1) + (r - s)) / 2;
        const int cy = (2 * m_paddingTop + s - 1) / 2;
        QPainterPath path;
        path.moveTo(cx - 2, cy - 3);
        path.lineTo(cx + 2, cy);
        path.lineTo(cx - 2, cy + 3);
        painter.setPen(QPen(QColor(139, 144, 160), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    } else if (m_checkable && state() && !(widgetOptions().searchMenus && !m_icon.isNull())) {
        const QRect square(width() - 2 - m_iconSize, height() / 2 - m_iconSize / 2, m_iconSize, m_iconSize);
        painter.setPen(QColor(26, 30, 46));
        painter.drawText(square, Qt::AlignCenter, QStringLiteral("√"));
    }
}
