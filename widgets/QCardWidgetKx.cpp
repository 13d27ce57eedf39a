/*
 * Paints a rounded card and turns mouse events into hover, check and click signals. liftTarget
 * reads the hover, checked and enabled state; animateLift moves liftOffset towards that target
 * through the property system, and each change repaints with a cardRect computed from the new
 * offset. Lift mode, on if either the lift flag or the HoverLift effect is set, decides both the
 * margins and that rectangle, so the two have to change together. The colour setters only store
 * values and repaint; paintEvent picks among them.
 */
#include "QCardWidgetKx.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Sets a colour that is marked "set"; an invalid colour clears it.
bool assignOptionalColor(bool &isSet, QColor &member, const QColor &color)
{
    // The result is true only when something changed, which lets the callers skip needless
    // repaints.
    if (color.isValid()) {
        if (isSet && member == color)
            return false;
        isSet = true;
        member = color;
        return true;
    }
    if (!isSet)
        return false;
    isSet = false;
    member = QColor();
    return true;
}

} // namespace

QCardWidgetKx::QCardWidgetKx(QWidget *parent)
    : QFrame(parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    updateMargins();
}

void QCardWidgetKx::updateMargins()
{
    // These match cardRect at rest: top 2, and at the bottom 1 plus the 3 kept for the shadow.
    if (isLiftMode())
        setContentsMargins(1, 2, 1, 4);
    else
        setContentsMargins(1, 1, 1, 1);
}

void QCardWidgetKx::setCardStyle(CardStyle style)
{
    if (style == m_cardStyle)
        return;
    m_cardStyle = style;
    // A style overwrites both hover settings, so setHoverEffect and setHoverLiftEnabled have to be
    // called after it for their values to last.
    switch (style) {
    case CardStatus:
        m_hoverLiftEnabled = false;
        m_hoverEffect = HoverBorderShadow;
        break;
    case CardScenario:
        m_hoverLiftEnabled = false;
        m_hoverEffect = HoverNone;
        break;
    default:
        m_hoverLiftEnabled = true;
        m_hoverEffect = HoverLift;
        break;
    }
    update();
    updateMargins();
    emit cardStyleChanged(style);
}

void QCardWidgetKx::setHoverEffect(HoverEffect effect)
{
    if (effect == m_hoverEffect)
        return;
    m_hoverEffect = effect;
    updateMargins();
    animateLift();
    emit hoverEffectChanged(effect);
}

void QCardWidgetKx::setHoverLiftEnabled(bool enabled)
{
    if (enabled == m_hoverLiftEnabled)
        return;
    m_hoverLiftEnabled = enabled;
    updateMargins();
    animateLift();
    emit hoverLiftEnabledChanged(enabled);
}

void QCardWidgetKx::setLiftOffset(double offset)
{
    // qFuzzyCompare is unreliable when a value is 0, the resting offset, so both sides are shifted
    // by 1.
    if (qFuzzyCompare(1.0 + offset, 1.0 + m_liftOffset))
        return;
    m_liftOffset = offset;
    update();
}

void QCardWidgetKx::setBorderVisible(bool visible)
{
    if (visible == m_borderVisible)
        return;
    m_borderVisible = visible;
    update();
    emit borderVisibleChanged(visible);
}

void QCardWidgetKx::setCheckable(bool checkable)
{
    if (checkable == m_checkable)
        return;
    m_checkable = checkable;
    // A card that cannot be checked must not stay checked, as setChecked would then refuse to
    // clear it.
    if (!checkable && m_checked) {
        m_checked = false;
        animateLift();
        emit toggled(false);
    }
    emit checkableChanged(checkable);
    update();
}

void QCardWidgetKx::setChecked(bool checked)
{
    if (!m_checkable || checked == m_checked)
        return;
    // Only direct children of the same parent that are themselves checkable and exclusive take
    // part; without a parent there is no group.
    if (checked && m_autoExclusive && parentWidget()) {
        const auto siblings = parentWidget()->findChildren<QCardWidgetKx *>(QString(), Qt::FindDirectChildrenOnly);
        for (QCardWidgetKx *other : siblings) {
            if (other == this || !other->m_checkable || !other->m_autoExclusive || !other->m_checked)
                continue;
            // Written directly, so that listeners hear the old card's toggled(false) while this
            // card is still unchecked, before its own toggled(true).
            other->m_checked = false;
            other->animateLift();
            other->update();
            emit other->toggled(false);
        }
    }
    m_checked = checked;
    animateLift();
    update();
    emit toggled(checked);
}

void QCardWidgetKx::setBackgroundGradient(const QGradientStops &stops, double angle)
{
    if (stops.isEmpty()) {
        if (!m_gradientEnabled)
            return;
        m_gradientEnabled = false;
        m_gradientStops.clear();
        update();
        return;
    }
    if (m_gradientEnabled && qFuzzyCompare(angle, m_gradientAngle) && stops == m_gradientStops)
        return;
    m_gradientEnabled = true;
    m_gradientStops = stops;
    m_gradientAngle = angle;
    update();
}

QGradientStops QCardWidgetKx::defaultGradientStops()
{
    return {{0.0, QColor(Qt::white)}, {1.0, QColor(240, 244, 255)}};
}

void QCardWidgetKx::setBaseBackgroundColor(const QColor &color)
{
    if (color.isValid()) {
        if (m_baseBackgroundSet && m_baseBackground == color && !m_gradientEnabled)
            return;
        // paintEvent prefers a gradient to the base colour, so the gradient has to go or the new
        // colour would stay hidden.
        m_gradientEnabled = false;
        m_gradientStops.clear();
        m_baseBackgroundSet = true;
        m_baseBackground = color;
    } else {
        if (!m_baseBackgroundSet)
            return;
        m_baseBackgroundSet = false;
        m_baseBackground = QColor();
    }
    update();
}

void QCardWidgetKx::setAccentColor(const QColor &color)
{
    if (assignOptionalColor(m_accentColorSet, m_accentColor, color))
        update();
}

void QCardWidgetKx::setCheckedBorderColor(const QColor &color)
{
    if (assignOptionalColor(m_checkedBorderColorSet, m_checkedBorderColor, color))
        update();
}

QColor QCardWidgetKx::checkedBorderColor() const
{
    return m_checkedBorderColorSet ? m_checkedBorderColor : QColor(74, 108, 247);
}

void QCardWidgetKx::setCardBackground(const QColor &color)
{
    if (assignOptionalColor(m_cardBackgroundSet, m_cardBackground, color))
        update();
}

double QCardWidgetKx::liftTarget() const
{
    const bool raised = isEnabled() && isLiftMode() && (m_hovered || (m_checkable && m_checked));
    return raised ? -1.0 : 0.0;
}

void QCardWidgetKx::animateLift()
{
    if (!m_liftAnimation) {
        m_liftAnimation = new QPropertyAnimation(this, "liftOffset", this);
        m_liftAnimation->setDuration(200);
    }
    // Restarting from the current offset keeps the edge from jumping when the pointer leaves
    // halfway through a rise.
    m_liftAnimation->stop();
    m_liftAnimation->setStartValue(m_liftOffset);
    m_liftAnimation->setEndValue(liftTarget());
    m_liftAnimation->start();
}

QRectF QCardWidgetKx::cardRect() const
{
    const bool lift = isLiftMode();
    // With a widget height of 80 in lift mode the top is 2 and the card height 74; at offset -1
    // they are 1 and 75, so the bottom stays at 76.
    const double b = lift ? 3 : 0;
    const double l = lift ? 2 + m_liftOffset : 1;
    return QRectF(1, l, width() - 2, height() - l - 1 - b);
}

QSize QCardWidgetKx::sizeHint() const
{
    return m_cardStyle == CardStatus ? QSize(220, 118) : QSize(220, 80);
}

void QCardWidgetKx::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void QCardWidgetKx::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // Releasing outside the widget cancels the click.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        // An exclusive card stays checked when clicked again. The state changes first, so toggled
        // precedes clicked, whose slots read the new state.
        if (m_checkable)
            setChecked(m_autoExclusive || !m_checked);
        emit clicked();
    }
    update();
    if (!wasPressed)
        QFrame::mouseReleaseEvent(event);
}

void QCardWidgetKx::enterEvent(QEvent *event)
{
    if (!m_hovered) {
        m_hovered = true;
        animateLift();
        update();
        emit hoveredChanged(true);
    }
    QFrame::enterEvent(event);
}

void QCardWidgetKx::leaveEvent(QEvent *event)
{
    if (m_hovered) {
        m_hovered = false;
        m_pressed = false;
        animateLift();
        update();
        emit hoveredChanged(false);
    }
    QFrame::leaveEvent(event);
}

void QCardWidgetKx::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF card = cardRect();
    const bool checked = m_checkable && m_checked;
    const bool highlighted = isEnabled() && (m_hovered || checked);
    const double baseRadius = (m_cardStyle == CardQuick || m_cardStyle == CardStatus) ? 12 : 8;
    const double r = std::min(baseRadius, std::min(card.width(), card.height()) / 2);

    // Painted before the card, which then covers all but the lower rim. The shift of 3 uses the
    // space cardRect keeps free below.
    if ((m_hovered || checked) && isEnabled() && isLiftMode()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, checked ? 28 : 20));
        painter.drawRoundedRect(card.translated(0, 3), r, r);
    }

    if (m_borderVisible) {
        QColor c(232, 234, 239);
        // The checked colour wins over hover and, unlike hover, also shows on a disabled card.
        if (checked)
            c = checkedBorderColor();
        else if (m_hovered && isEnabled())
            c = m_accentColorSet ? m_accentColor : QColor(74, 108, 247);
        painter.setPen(QPen(c, 1));
    } else {
        painter.setPen(Qt::NoPen);
    }

    QBrush brush;
    // The first match wins: highlight colour, gradient, base colour, then the style's own default.
    if (highlighted && m_cardBackgroundSet) {
        brush = m_cardBackground;
    } else if (m_gradientEnabled && !m_gradientStops.isEmpty()) {
        // d is half the gradient's length, chosen so that the first and last stops fall on the
        // card rectangle's outermost points in that direction. At 90 degrees d is half the width
        // and v points right; at 0 v points up, because y grows downwards.
        const double theta = m_gradientAngle * M_PI / 180.0;
        const double d =
            std::abs(std::sin(theta)) * card.width() / 2 + std::abs(std::cos(theta)) * card.height() / 2;
        const QPointF v(d * std::sin(theta), -d * std::cos(theta));
        QLinearGradient g(card.center() - v, card.center() + v);
        g.setStops(m_gradientStops);
        brush = QBrush(g);
    } else if (m_baseBackgroundSet) {
        brush = m_baseBackground;
    } else if (m_cardStyle == CardScenario) {
        brush = highlighted ? QColor(250, 251, 255) : QColor(250, 251, 252);
    } else {
        brush = QColor(Qt::white);
    }
    painter.setBrush(brush);
    painter.drawRoundedRect(card, r, r);
    // QFrame::paintEvent may open its own painter, and a widget can have only one active at a
    // time.
    painter.end();

    QFrame::paintEvent(event);
}
