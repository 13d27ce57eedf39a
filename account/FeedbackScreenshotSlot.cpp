/*
 * Draws one screenshot tile in layers: white fill, centred thumbnail, then the outline in the
 * colour that the base class's hover flag selects.
 */
#include "FeedbackScreenshotSlot.h"

#include "platform/imagereading.h"

#include <QPainter>
#include <QPainterPath>

FeedbackScreenshotSlot::FeedbackScreenshotSlot(const QString &path, std::function<void()> onClick, QWidget *parent)
    : FeedbackSlotBase(std::move(onClick), parent)
    , m_path(path)
{
    setToolTip(tr("点击移除截图"));
}

void FeedbackScreenshotSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Half a pixel inwards on each side centres the 1-pixel outline on whole pixels: in 68 x 68
    // the frame runs from 0.5 to 67.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath tile;
    tile.addRoundedRect(frame, 8, 8);
    painter.save();
    painter.setClipPath(tile);
    painter.fillPath(tile, Qt::white);
    // A file that fails to load also counts as read, so later repaints do not try it again.
    if (!m_thumbnailRead) {
        // Read once: hovering repaints the tile.
        m_thumbnailRead = true;
        const QImage image = platform::readBoundedImage(m_path, QSize(60, 60));
        if (!image.isNull())
            m_thumbnail = image.scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (!m_thumbnail.isNull())
        painter.drawImage(QPointF((width() - m_thumbnail.width()) / 2.0, (height() - m_thumbnail.height()) / 2.0),
                          m_thumbnail);
    // Lifts the clip, which would cut off the outer half of the outline.
    painter.restore();
    painter.setPen(QPen(isHovered() ? QColor(74, 108, 247) : QColor(232, 234, 239), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tile);
}
