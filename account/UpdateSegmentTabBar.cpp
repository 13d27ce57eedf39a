/*
 * Draws two tabs and turns mouse positions into hover and selection. Painting also stores the tab
 * rectangles that the mouse handlers test, so hit testing follows the last painted size. A click
 * updates the selection, asks for a repaint and then calls onTabChanged; writing selectedIndex
 * from outside does neither of the last two.
 */
#include "UpdateSegmentTabBar.h"

#include "account/UpdateDialogStyle.h"

#include <QMouseEvent>
#include <QPainter>

UpdateSegmentTabBar::UpdateSegmentTabBar(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

QRectF UpdateSegmentTabBar::tabRect(int index) const
{
    // The 42 is 18 at each side plus the gap of 6: at width 442 each tab is 200 wide, at 18 to 218
    // and 224 to 424.
    const qreal tabWidth = (width() - 42) / 2.0;
    const qreal tabHeight = height() - 20;
    return index == 0 ? QRectF(18, 10, tabWidth, tabHeight) : QRectF(18 + tabWidth + 6, 10, tabWidth, tabHeight);
}

int UpdateSegmentTabBar::tabAt(const QPointF &pos) const
{
    // Before the first paint both rectangles are empty and contain no point, so the result is -1.
    for (int i = 0; i < 2; ++i) {
        if (m_tabs[i].contains(pos))
            return i;
    }
    return -1;
}

void UpdateSegmentTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(QStringLiteral("#E8EAEF")));
    painter.setRenderHint(QPainter::Antialiasing);
    const QString texts[2] = {tr("本次更新"), tr("更新历史")};
    QFont font = this->font();
    font.setPixelSize(12);
    for (int i = 0; i < 2; ++i) {
        m_tabs[i] = tabRect(i);
        const bool selected = i == selectedIndex;
        if (selected) {
            QColor pen(QStringLiteral("#4A6CF7"));
            pen.setAlpha(51);
            painter.setPen(QPen(pen, 1));
            painter.setBrush(QColor(QStringLiteral("#EEF2FF")));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(i == hoveredIndex ? QStringLiteral("#E4E6EB") : QStringLiteral("#F0F2F5")));
        }
        painter.drawRoundedRect(m_tabs[i], 6, 6);
        font.setWeight(selected ? 63 : 57);
        painter.setFont(font);
        painter.setPen(QColor(selected ? QStringLiteral("#4A6CF7") : QStringLiteral("#8B90A0")));
        painter.drawText(m_tabs[i], Qt::AlignCenter, texts[i]);
    }
}

void UpdateSegmentTabBar::mouseMoveEvent(QMouseEvent *event)
{
    const int index = tabAt(event->localPos());
    if (index != hoveredIndex) {
        hoveredIndex = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void UpdateSegmentTabBar::leaveEvent(QEvent *event)
{
    hoveredIndex = -1;
    update();
    QWidget::leaveEvent(event);
}

void UpdateSegmentTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = tabAt(event->localPos());
    if (event->button() == Qt::LeftButton && index >= 0 && index != selectedIndex) {
        // Stored before the callback runs, so the callback already sees the new selection.
        selectedIndex = index;
        update();
        if (onTabChanged)
            onTabChanged(index);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
