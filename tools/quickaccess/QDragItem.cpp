#include "QDragItem.h"

#include "core/QStaticManager.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kTextGap = 12;
}

QDragItem::QDragItem(const QColor &textColor, QWidget *parent)
    // A tooltip-type window: always on top, never managed or activated by
    // the window manager, so the dragging window keeps its activation.
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                          | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint)
    , m_textColor(textColor)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void QDragItem::setDragData(const QStringList &items, const QPixmap &icon, int iconWidth, int iconHeight,
                            const QString &text)
{
    m_icon = icon;
    m_iconWidth = iconWidth;
    m_iconHeight = iconHeight;
    m_text = items.size() > 1 ? QStringLiteral("%1，……等%2个项目").arg(text).arg(items.size()) : text;
    const QFontMetrics metrics(QStaticManager::instance()->appFont(12));
    setFixedSize(iconWidth + metrics.horizontalAdvance(m_text) + kTextGap, iconHeight);
    update();
}

void QDragItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Opaque from edge to edge: without a compositing window manager a
    // translucent window shows black where it is not painted.
    painter.fillRect(rect(), QColor(QStringLiteral("#FFFFFF")));
    painter.setPen(QColor(QStringLiteral("#D5DAE6")));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (!m_icon.isNull())
        painter.drawPixmap(QRect(2, 2, m_iconWidth - 4, m_iconHeight - 4), m_icon);
    painter.setFont(QStaticManager::instance()->appFont(12));
    painter.setPen(m_textColor);
    painter.drawText(QRect(m_iconWidth + kTextGap / 2, 0, width() - m_iconWidth - kTextGap / 2, m_iconHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
