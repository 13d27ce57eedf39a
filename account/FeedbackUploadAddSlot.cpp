/*
 * Paints the "+" tile from the base class's hover flag alone; the base class repaints it when that
 * flag changes.
 */
#include "FeedbackUploadAddSlot.h"

#include <QPainter>
#include <QPainterPath>

FeedbackUploadAddSlot::FeedbackUploadAddSlot(std::function<void()> onClick, QWidget *parent)
    : FeedbackSlotBase(std::move(onClick), parent)
{}

void FeedbackUploadAddSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The hover fill is translucent, 36 of 255 or about 14 percent accent over the background,
    // while the normal fill is opaque.
    painter.fillPath(tile, isHovered() ? QColor(74, 108, 247, 36) : QColor(238, 242, 255));
    // Alpha 89 is about 35 percent.
    QPen outline(QColor(74, 108, 247, isHovered() ? 255 : 89), 1, Qt::DashLine);
    painter.setPen(outline);
    painter.drawPath(tile);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#4A6CF7")));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("+"));
}
