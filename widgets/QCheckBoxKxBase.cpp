/*
 * Supplies size, hover tracking and the label for check boxes whose square is drawn through
 * paintIndicator. Clicking and the checked state come from QAbstractButton; the handlers here
 * request a repaint when hover, checked state, font or enabling changes.
 */
#include "QCheckBoxKxBase.h"

#include "widgets/PixelSnap.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

QCheckBoxKxBase::QCheckBoxKxBase(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

QSize QCheckBoxKxBase::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(13);
    const QFontMetrics fm(f);
    const int a = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int s = indicatorSize();
    // With an indicator of 16 and text 50 wide the width is 76: paintEvent starts the text at 16 +
    // 10, which leaves it exactly 50.
    return QSize(s + (a ? a + 10 : 4), std::max(s + 4, fm.height()) + 2);
}

QSize QCheckBoxKxBase::minimumSizeHint() const
{
    return sizeHint();
}

void QCheckBoxKxBase::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void QCheckBoxKxBase::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void QCheckBoxKxBase::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange) {
        setMinimumSize(minimumSizeHint());
        updateGeometry();
        update();
    }
}

void QCheckBoxKxBase::checkStateSet()
{
    update();
}

void QCheckBoxKxBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so a disabled box fades its indicator and label alike.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setClipRect(rect());
    const double ratio = painter.device()->devicePixelRatioF();
    const int s = indicatorSize();
    // At height 22 the top is (22 - 16 - 4) / 2 + 2 = 3, which centres a square of 16. Pen width 0
    // snaps the edges to pixel boundaries.
    const QRectF indicator = snapToDevicePixels(QRectF(2, (height() - s - 4) / 2 + 2, s, s), ratio, 0);
    paintIndicator(&painter, indicator, ratio);

    if (!text().isEmpty()) {
        QFont f = font();
        f.setPixelSize(13);
        painter.setFont(f);
        painter.setPen(QColor(26, 30, 46));
        painter.drawText(QRect(s + 10, 0, width() - s - 10, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}
