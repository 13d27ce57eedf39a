/*
 * Paints a small icon button in two layers, a cloud and a pair of arrows over it, and animates the
 * arrows with a repeating timer. The running timer is the sync state itself: setSyncing() starts
 * or stops it, isSyncing() reads it, and paintEvent() picks its branch from it. Each tick changes
 * the angle and asks for a repaint.
 */
#include "QTotoSyncButton.h"

#include "widgets/SvgTint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

QTotoSyncButton::QTotoSyncButton(QWidget *parent)
    : QPushButtonKx(parent)
{
    setSizePreset(SizeChromeIcon);
    setButtonStyle(StyleTitleBar);
    setFixedSize(28, 28);
    setText(QString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    m_timer = new QTimer(this);
    m_timer->setInterval(20);
    connect(m_timer, &QTimer::timeout, this, &QTotoSyncButton::slotTimeout);
}

void QTotoSyncButton::setIconColor(const QString &colorName)
{
    if (colorName == m_iconColor)
        return;
    m_iconColor = colorName;
    update();
}

void QTotoSyncButton::setSyncing(bool on)
{
    if (on) {
        setEnabled(false);
        // A repeated call with true leaves a running turn alone; resetting the angle here would
        // make the arrows jump.
        if (!m_timer->isActive()) {
            m_rotation = 360;
            m_timer->start();
        }
    } else {
        m_timer->stop();
        setEnabled(true);
    }
    update();
}

void QTotoSyncButton::slotTimeout()
{
    // Starting at 360 the angle falls 340, 320 and so on to 0, and the next step, -20, wraps to
    // 360. That is 19 ticks of 20 ms, about 380 ms a turn.
    m_rotation -= 20;
    if (m_rotation < 0)
        m_rotation = 360;
    update();
}

void QTotoSyncButton::paintEvent(QPaintEvent *event)
{
    const bool syncing = isSyncing();
    if (syncing) {
        // The base class does not paint during a sync, so its background is drawn here, without
        // the disabled look. This painter ends with the block, because a widget can have just one
        // active painter at a time.
        QPainter bg(this);
        bg.setRenderHint(QPainter::Antialiasing);
        bg.setPen(Qt::NoPen);
        const QColor fill = backgroundColorNormal().isValid() ? backgroundColorNormal() : QColor(Qt::transparent);
        bg.setBrush(fill);
        const int r = cornerRadius() > 0 ? cornerRadius() : 6;
        bg.drawRoundedRect(rect(), r, r);
    } else {
        QPushButtonKx::paintEvent(event);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (syncing)
        painter.setOpacity(1.0);
    else if (!isEnabled())
        painter.setOpacity(0.35);
    else if (isHovered() || isDown())
        painter.setOpacity(1.0);
    else
        painter.setOpacity(0.55);

    const QColor color(m_iconColor);
    const QRectF cloud((width() - 14) / 2.0, (height() - 14) / 2.0, 14, 14);
    const QPixmap cloudPm =
        tintedSvgPixmapSquare(QStringLiteral(":/Img/res/colorsvg/icon-sync-todo.svg"), color, 14);
    if (!cloudPm.isNull()) {
        const QSizeF s = QSizeF(cloudPm.size()) / cloudPm.devicePixelRatioF();
        painter.drawPixmap(QRectF(cloud.center() - QPointF(s.width() / 2, s.height() / 2), s), cloudPm,
                           QRectF(cloudPm.rect()));
    }

    const qreal edge = 70.0 / 9.0;
    const QRectF arrows(cloud.left() + edge, cloud.top() + 7, edge, edge);
    const QPixmap arrowPm = tintedSvgPixmapSquare(QStringLiteral(":/Img/res/colorsvg/icon-sync-todo-loading.svg"),
                                                  color, int(std::lround(edge)));
    if (!arrowPm.isNull()) {
        painter.save();
        if (syncing) {
            // Moves the origin to the arrows' centre and back, so they turn in place instead of
            // around the widget's corner.
            painter.translate(arrows.center());
            painter.rotate(m_rotation);
            painter.translate(-arrows.center());
        }
        // The arrows are rendered at 8 px, 70 / 9 = 7.78 rounded, and centred on the 7.78 px
        // square at their own size, which avoids a blurring rescale.
        const QSizeF s = QSizeF(arrowPm.size()) / arrowPm.devicePixelRatioF();
        painter.drawPixmap(QRectF(arrows.center() - QPointF(s.width() / 2, s.height() / 2), s), arrowPm,
                           QRectF(arrowPm.rect()));
        painter.restore();
    }
}
