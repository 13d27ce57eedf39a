/*
 * Shows a dragged item's icon and name in a small window whose size and shape follow the content.
 * setDragData stores the content, resizes the window and cuts its mask; paintEvent makes the same
 * choice of layout again from the stored icon size, so the two must change together. centreOn
 * works from the current size, so it has to be called again once new data has changed that size.
 */
#include "cards/views/CardDragPreview.h"

#include "core/QStaticManager.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

namespace {
constexpr int kPadding = 6;
constexpr int kGap = 4;
constexpr int kMaxTextWidth = 120;
} // namespace

CardDragPreview::CardDragPreview()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    // Opaque and shaped by a mask: without a compositing manager a
    // translucent window shows black where it is transparent.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Set once up front, because both the measuring in setDragData and the eliding in paintEvent
    // rely on font().
    setFont(QStaticManager::instance()->appFont(12));
}

void CardDragPreview::setDragData(const QPixmap &icon, const QSize &iconSize, const QString &text)
{
    m_icon = icon;
    m_iconSize = iconSize;
    m_text = text;
    const QFontMetrics fm(font());
    // A longer name gets only kMaxTextWidth and is elided when painted. A 48 px wide icon with a
    // 200 px name gives a window of max(48, 120) + 12 = 132 px.
    const int textWidth = std::min(kMaxTextWidth, fm.horizontalAdvance(m_text));
    // Tiles: the name under the icon; rows: beside it.
    if (iconSize.width() >= 32)
        resize(std::max(iconSize.width(), textWidth) + 2 * kPadding,
               iconSize.height() + kGap + fm.height() + 2 * kPadding);
    else
        resize(iconSize.width() + kGap + textWidth + 2 * kPadding,
               std::max(iconSize.height(), fm.height()) + 2 * kPadding);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 6, 6);
    // The mask is in window coordinates and does not follow a resize, so it is rebuilt after each
    // one.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    update();
}

void CardDragPreview::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void CardDragPreview::centreOn(const QPoint &globalPos)
{
    move(globalPos - QPoint(width() / 2, height() / 2));
}

void CardDragPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), QColor(34, 40, 56));
    const QFontMetrics fm(font());
    p.setPen(m_textColor);
    if (m_iconSize.width() >= 32) {
        const QRect icon((width() - m_iconSize.width()) / 2, kPadding, m_iconSize.width(), m_iconSize.height());
        p.drawPixmap(icon, m_icon);
        const QRect text(kPadding, icon.bottom() + kGap, width() - 2 * kPadding, fm.height());
        p.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, fm.elidedText(m_text, Qt::ElideRight, text.width()));
    } else {
        const QRect icon(kPadding, (height() - m_iconSize.height()) / 2, m_iconSize.width(), m_iconSize.height());
        p.drawPixmap(icon, m_icon);
        // QRect::right() is the last pixel inside, so this is one pixel wider than the measured
        // text and a name that fits is not elided: a 16 px icon and 50 px of text give a window of
        // 82 and 82 - 21 - 4 - 6 = 51.
        const QRect text(icon.right() + kGap, 0, width() - icon.right() - kGap - kPadding, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(m_text, Qt::ElideRight, text.width()));
    }
}
