#include "FeedbackUploadAddSlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

FeedbackUploadAddSlot::FeedbackUploadAddSlot(std::function<void()> onClick, QWidget *parent)
    : QWidget(parent)
    , m_onClick(std::move(onClick))
{
    setFixedSize(68, 68);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void FeedbackUploadAddSlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        if (m_onClick)
            m_onClick();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FeedbackUploadAddSlot::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void FeedbackUploadAddSlot::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void FeedbackUploadAddSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(tile, m_hovered ? QColor(74, 108, 247, 36) : QColor(238, 242, 255));
    QPen outline(QColor(74, 108, 247, m_hovered ? 255 : 89), 1, Qt::DashLine);
    painter.setPen(outline);
    painter.drawPath(tile);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#4A6CF7")));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("+"));
}
