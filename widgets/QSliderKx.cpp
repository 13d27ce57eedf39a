/*
 * Maps between a value in a range and a handle position on a horizontal track. Mouse presses and
 * drags go through setValueFromPosition() to setValue(), the one place that limits the value and
 * emits valueChanged(). Painting goes the other way, from the value through handlePosition(). Both
 * directions use trackLength(), so they have to change together.
 */
#include "QSliderKx.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

QSliderKx::QSliderKx(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held and the handle could not light up
    // on hover.
    setMouseTracking(true);
    // With this attribute Qt repaints on enter and leave, which leaveEvent() relies on when it
    // clears m_hovered without calling update().
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QSliderKx::setValue(int value)
{
    // If the minimum lies above the maximum the result is the minimum, a case std::clamp does not
    // define.
    const int v = std::max(m_minimum, std::min(value, m_maximum));
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit valueChanged(m_value);
}

void QSliderKx::setMinimum(int m)
{
    m_minimum = m;
    // Setting the value again pulls it into the new range and may emit valueChanged(). The extra
    // update() is needed because the handle moves with the range even if the value stays.
    setValue(m_value);
    update();
}

void QSliderKx::setMaximum(int m)
{
    m_maximum = m;
    setValue(m_value);
    update();
}

void QSliderKx::setValueLabelVisible(bool visible)
{
    if (visible == m_labelVisible)
        return;
    m_labelVisible = visible;
    updateGeometry();
    update();
}

void QSliderKx::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    update();
}

int QSliderKx::trackLength() const
{
    // A 200 px widget with a label has a track of 138, from 8 to 146; the label takes the last 36
    // px. Without a label, 8 px remain at each end for the handle of radius 7.
    return (width() - 1) - (m_labelVisible ? 61 : 15);
}

QRect QSliderKx::trackRect() const
{
    return QRect(8, (height() - 4) / 2, std::max(0, trackLength()), 4);
}

int QSliderKx::handlePosition() const
{
    const int L = trackLength();
    if (L <= 0 || m_minimum >= m_maximum)
        return 8;
    // For the range 0 to 100, value 50 and length 138 this is 8 + 69 = 77.
    return 8 + int(std::lround(double(m_value - m_minimum) / (m_maximum - m_minimum) * L));
}

int QSliderKx::percent() const
{
    // Where the value lies in the range; an empty range reads 0 %.
    if (m_maximum <= m_minimum)
        return 0;
    // 64-bit arithmetic keeps the multiplication by 100 from overflowing. The division drops the
    // fraction: 2 in 0 to 3 reads 66.
    return int((qint64(m_value) - m_minimum) * 100 / (qint64(m_maximum) - m_minimum));
}

QString QSliderKx::labelText() const
{
    return QString::number(percent()) + m_suffix;
}

QSize QSliderKx::sizeHint() const
{
    // The 46 px difference equals 61 - 15, so the track is 180 long in both cases.
    return QSize(m_labelVisible ? 242 : 196, 30);
}

QSize QSliderKx::minimumSizeHint() const
{
    return QSize(80, 20);
}

void QSliderKx::setValueFromPosition(int x)
{
    const int L = trackLength();
    if (L > 0 && m_minimum < m_maximum) {
        // The inverse of handlePosition(): x 77 on length 138 gives 0.5. The clamp holds the value
        // at an end when the pointer is dragged past it.
        const double t = std::clamp(double(x - 8) / L, 0.0, 1.0);
        setValue(m_minimum + int(std::lround((m_maximum - m_minimum) * t)));
    } else {
        setValue(m_minimum);
    }
}

void QSliderKx::updateHover(const QPoint &pos)
{
    const int c = (height() - 4) / 2 + 1;
    const int dx = pos.x() - handlePosition();
    const int dy = pos.y() - c;
    // Squared distance against 10 squared: the hot area reaches 3 px beyond the drawn handle.
    const bool hovered = isEnabled() && dx * dx + dy * dy <= 100;
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void QSliderKx::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QColor accent = (m_hovered && isEnabled()) ? QColor(61, 90, 254) : QColor(74, 108, 247);
    const QRect track = trackRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(208, 212, 222));
    painter.drawRoundedRect(track, 2, 2);
    const int handle = handlePosition();
    if (m_minimum < m_maximum) {
        painter.setBrush(accent);
        // At least 4 px are filled; at the minimum the handle, drawn later, covers them.
        painter.drawRoundedRect(
            QRect(track.left(), track.top(), std::max(4, handle - track.left()), track.height()), 2, 2);
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(accent, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawEllipse(QPointF(handle, track.top() + 2), 7, 7);

    if (m_labelVisible) {
        QFont f = painter.font();
        f.setPixelSize(13);
        painter.setFont(f);
        painter.setPen(QColor(139, 144, 160));
        painter.drawText(QRect(QPoint(width() - 1 - 35, 0), QPoint(width() - 1, height() - 1)),
                         Qt::AlignRight | Qt::AlignVCenter, labelText());
    }
}

void QSliderKx::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_dragging = true;
        setValueFromPosition(event->pos().x());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void QSliderKx::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void QSliderKx::mouseMoveEvent(QMouseEvent *event)
{
    const bool drag = m_dragging && isEnabled();
    // The value moves first so that the hover test below uses the handle's new position.
    if (drag)
        setValueFromPosition(event->pos().x());
    updateHover(event->pos());
    if (drag)
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

void QSliderKx::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    // A plain QEvent carries no position, so the cursor is asked.
    updateHover(mapFromGlobal(QCursor::pos()));
}

void QSliderKx::leaveEvent(QEvent *event)
{
    m_dragging = false;
    m_hovered = false;
    QWidget::leaveEvent(event);
}

void QSliderKx::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}
