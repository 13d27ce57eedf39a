/*
 * Shows a small floating plate with an icon and a caption during a drag. Both setDragData
 * overloads store the icon and its cell size first, then applyCaption builds the caption and
 * derives the window's fixed size from them; paintEvent draws from the same fields. The text
 * colour also decides the plate colour, in the attached translucent shape as well as in the
 * painting, so a colour change has to reach both.
 */
#include "cards/QDragItem.h"

#include "core/QStaticManager.h"
#include "widgets/TranslucentWindow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kTextGap = 12;
constexpr int kCornerRadius = 6;

// The plate is dark under a light caption (the cards' skin colours) and
// white under a dark one.
bool hasLightText(const QColor &textColor)
{
    // Lightness is the HSL value from 0 to 255. #2C3039 has about 50 and gets the white plate;
    // white has 255 and gets the dark one.
    return textColor.lightness() > 160;
}

QColor plateColor(const QColor &textColor)
{
    return hasLightText(textColor) ? QColor(QStringLiteral("#2C3039")) : QColor(QStringLiteral("#FFFFFF"));
}
} // namespace

QDragItem::QDragItem(const QColor &textColor, QWidget *parent)
    // A tooltip-type window: always on top, never managed or activated by
    // the window manager, so the dragging window keeps its activation.
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput
                          | Qt::NoDropShadowWindowHint)
    , m_textColor(textColor)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    // The radius and colour match what paintEvent draws, so the window's shape and the painted
    // plate agree.
    TranslucentWindow::attach(this, TranslucentWindow::roundedPanel(QMargins(), kCornerRadius),
                              plateColor(m_textColor));
    hide();
}

void QDragItem::setDragData(const QList<QFileData> &items, const QPixmap &icon, int iconWidth, int iconHeight,
                            const QString &name)
{
    m_items = items;
    m_icon = icon;
    m_iconWidth = iconWidth;
    m_iconHeight = iconHeight;
    applyCaption(items.size(), name);
}

void QDragItem::setDragData(const QStringList &items, const QPixmap &icon, int iconWidth, int iconHeight,
                            const QString &name)
{
    // Only the number of paths is used here. Clearing keeps itemPaths() from returning the files
    // of an earlier drag.
    m_items.clear();
    m_icon = icon;
    m_iconWidth = iconWidth;
    m_iconHeight = iconHeight;
    applyCaption(items.size(), name);
}

void QDragItem::applyCaption(int count, const QString &name)
{
    m_text = count > 1 ? QStringLiteral("%1，……等%2个项目").arg(name).arg(count) : name;
    const QFontMetrics metrics(QStaticManager::instance()->appFont(12));
    // Uses the font size paintEvent draws with, or the caption would be cut off. A 48 px icon and
    // a 60 px caption give 120 px; the lower bound covers the initial icon size of -1.
    setFixedSize(std::max(1, m_iconWidth + metrics.horizontalAdvance(m_text) + kTextGap),
                 std::max(1, m_iconHeight));
    update();
}

QStringList QDragItem::itemPaths() const
{
    QStringList paths;
    for (const QFileData &item : m_items)
        paths.append(item.path);
    return paths;
}

void QDragItem::setTextColor(const QColor &color)
{
    m_textColor = color;
    if (TranslucentWindow *shape = TranslucentWindow::of(this))
        shape->setBaseColor(plateColor(color));
    update();
}

void QDragItem::centreOn(const QPoint &globalPos)
{
    // Uses the current size, so the drag data must be set before centring.
    move(globalPos - QPoint(width() / 2, height() / 2));
}

void QDragItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A rounded plate; where the window system cannot blend, the window is
    // cut to the same rounded shape.
    const bool lightText = hasLightText(m_textColor);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.setPen(lightText ? QColor(QStringLiteral("#454B58")) : QColor(QStringLiteral("#D5DAE6")));
    painter.setBrush(plateColor(m_textColor));
    painter.drawPath(plate);
    // Keeps the icon inside the rounded corners.
    QPainterPath clip;
    clip.addRoundedRect(rect(), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip, Qt::IntersectClip);
    if (!m_icon.isNull())
        painter.drawPixmap(QRect(2, 2, m_iconWidth - 4, m_iconHeight - 4), m_icon);
    painter.setFont(QStaticManager::instance()->appFont(12));
    QColor text = m_textColor;
    // The caption is drawn opaque even when the skin's text colour is translucent.
    text.setAlpha(255);
    painter.setPen(text);
    // Half of the gap lies before the caption and half after it.
    painter.drawText(QRect(m_iconWidth + kTextGap / 2, 0, width() - m_iconWidth - kTextGap / 2, m_iconHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
