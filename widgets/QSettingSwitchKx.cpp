/*
 * Keeps one checked flag and draws the track and knob from it. Input arrives through activate(),
 * which calls toggle(); code may also use setChecked(). Either way the flag is stored before
 * toggled() is emitted.
 */
#include "QSettingSwitchKx.h"

#include <QPainter>

#include <algorithm>

QSettingSwitchKx::QSettingSwitchKx(QWidget *parent)
    : QSwitchButtonKxBase(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void QSettingSwitchKx::setChecked(bool checked)
{
    // Setting the current state emits nothing, so two switches wired to each other do not loop.
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
    emit toggled(m_checked);
}

void QSettingSwitchKx::toggle()
{
    m_checked = !m_checked;
    update();
    emit toggled(m_checked);
}

QSize QSettingSwitchKx::switchSize() const
{
    return QSize(40, 22);
}

void QSettingSwitchKx::activate(const QPoint &)
{
    toggle();
}

bool QSettingSwitchKx::acceptsKeyboardToggle() const
{
    return true;
}

QRectF QSettingSwitchKx::trackRect() const
{
    return QRectF((width() - 40) / 2.0, (height() - 22) / 2.0, 40, 22);
}

QColor QSettingSwitchKx::trackColor() const
{
    const bool hover = isHovered() && isEnabled();
    if (m_checked)
        return hover ? QColor(61, 90, 254) : QColor(74, 108, 247);
    return hover ? QColor(196, 200, 210) : QColor(208, 212, 222);
}

void QSettingSwitchKx::paintSwitch(QPainter *painter)
{
    const QRectF track = trackRect();
    const double radius = std::min(11.0, std::min(track.width(), track.height()) / 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(trackColor());
    painter->drawRoundedRect(track, radius, radius);

    QRectF knob(track.x() + 3, track.y() + 3, 16, 16);
    // The travel is 40 - 16 - 2 * 3 = 18, which leaves the same 3 px margin at the right end.
    if (m_checked)
        knob.translate(18, 0);
    painter->save();
    painter->setBrush(QColor(0, 0, 0, 38));
    // The shadow goes first and 1 px lower, so only its lower rim shows below the knob.
    painter->drawEllipse(knob.translated(0, 1));
    painter->restore();
    painter->setBrush(Qt::white);
    painter->drawEllipse(knob);
}
