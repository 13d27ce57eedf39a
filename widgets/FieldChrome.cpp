/*
 * Keeps the look and warning state of one input field and paints its frame for it. Setters clamp
 * and store a value and report whether it changed, while a field's paint code would take a frame
 * from frameRect, a State from state, colours from fillColor and frameBorderColor, and hand them
 * to the paint methods. An icon set from SVG keeps its source and colour, so a size change can
 * render it again. The warning state overrides focus and hover in both State and border colour,
 * and it also drives the swap of the field's placeholder text.
 */
#include "FieldChrome.h"

#include "widgets/FillHelpers.h"
#include "widgets/RoundedPath.h"
#include "widgets/SvgTint.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

bool visible(const QColor &color)
{
    // An invalid QColor still reports an alpha of 255, so validity has to be tested as well.
    return color.isValid() && color.alpha() > 0;
}

// A rounded rectangle whose radius is limited to half its shorter side.
QPainterPath roundedFrame(const QRectF &rect, double radius)
{
    // A 40 by 20 frame with radius 14 is drawn with radius 10, so opposite corner arcs never
    // overlap.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    return roundedRectPath(rect, r, r, r, r);
}

// Set if it differs; whether it did.
template<typename T>
bool assign(T &member, const T &value)
{
    // Setters clamp before they get here, so an out-of-range value that clamps to the current one
    // counts as no change.
    if (member == value)
        return false;
    member = value;
    return true;
}

// The band between the frame grown by spread and the frame itself.
void fillGlowBand(QPainter *painter, const QRectF &frame, int radius, int spread, const QColor &color)
{
    if (spread <= 0 || !visible(color))
        return;
    // The outer radius grows with the spread to keep the band equally wide around the corners:
    // radius 8 and spread 3 give an outer radius of 11.
    const QPainterPath outer = roundedFrame(frame.adjusted(-spread, -spread, spread, spread), radius + spread);
    painter->fillPath(outer.subtracted(roundedFrame(frame, radius)), color);
}

QSize buttonIconSize(int trailingIconSize)
{
    // A trailing size of 24 gives a 12 px icon, and 10 gives 8 because of the minimum.
    // renderTrailingIcon uses the same formula, so change both together or the pixmap gets scaled.
    const int edge = std::max(trailingIconSize / 2, 8);
    return QSize(edge, edge);
}

} // namespace

FieldChrome::FieldChrome(QWidget *field)
    : m_field(field)
    , m_trailingButton(new QToolButton(field))
{
    m_trailingButton->setAutoRaise(true);
    m_trailingButton->setCursor(Qt::PointingHandCursor);
    // Clicking the button must not take the focus from the field, since focus changes drive the
    // glow and the end of a warning.
    m_trailingButton->setFocusPolicy(Qt::NoFocus);
    m_trailingButton->setIconSize(buttonIconSize(m_trailingIconSize));
    m_trailingButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 4px; padding: 0; }"
                       "QToolButton:hover { background: #e2e6ef; }QToolButton:pressed { background: #d8dde8; }"
                       "QToolButton:disabled { background: transparent; }"));
}

// ---- values ----------------------------------------------------------------

bool FieldChrome::setGlowSpread(int spread)
{
    return assign(m_glowSpread, std::max(0, spread));
}

bool FieldChrome::setGlowEnabled(bool on)
{
    return assign(m_glowEnabled, on);
}

bool FieldChrome::setGlowColor(const QColor &color)
{
    return assign(m_glowColor, color);
}

bool FieldChrome::setCornerRadius(int radius)
{
    return assign(m_cornerRadius, std::max(0, radius));
}

bool FieldChrome::setBorderColor(const QColor &color)
{
    return assign(m_borderColor, color);
}

bool FieldChrome::setFocusBorderColor(const QColor &color)
{
    return assign(m_focusBorderColor, color);
}

bool FieldChrome::setBackgroundColor(const QColor &color)
{
    return assign(m_backgroundColor, color);
}

bool FieldChrome::setHoverBackgroundColor(const QColor &color)
{
    return assign(m_hoverBackgroundColor, color);
}

// ---- icons -----------------------------------------------------------------

void FieldChrome::setLeadingIcon(const QIcon &icon)
{
    // Without clearing the source, the next size change would render the old SVG over this icon,
    // and paintLeadingIcon would draw the SVG instead.
    m_leadingSource.clear();
    m_leadingColor = QColor();
    m_leadingIcon = icon;
}

void FieldChrome::setTrailingIcon(const QIcon &icon)
{
    m_trailingSource.clear();
    m_trailingColor = QColor();
    m_trailingIcon = icon;
}

void FieldChrome::setLeadingSvgIcon(const QString &source, const QColor &color)
{
    // The colour is stored as given, even when invalid, so the palette fallback is looked up anew
    // at each render.
    m_leadingSource = source;
    m_leadingColor = color;
    renderLeadingIcon();
}

void FieldChrome::setTrailingSvgIcon(const QString &source, const QColor &color)
{
    m_trailingSource = source;
    m_trailingColor = color;
    renderTrailingIcon();
}

QColor FieldChrome::iconColor(const QColor &color) const
{
    return color.isValid() ? color : m_field->palette().color(QPalette::PlaceholderText);
}

void FieldChrome::renderLeadingIcon()
{
    if (m_leadingSource.isEmpty())
        return;
    const QPixmap pm = tintedSvgPixmapSquare(m_leadingSource, iconColor(m_leadingColor), m_leadingIconSize, 0);
    // A failed render leaves a null icon, which leadingExtent and paintLeadingIcon both treat as
    // no icon, so no room is kept for it.
    m_leadingIcon = pm.isNull() ? QIcon() : QIcon(pm);
}

void FieldChrome::renderTrailingIcon()
{
    if (m_trailingSource.isEmpty())
        return;
    const QPixmap pm = tintedSvgPixmapSquare(m_trailingSource, iconColor(m_trailingColor),
                                             std::max(m_trailingIconSize / 2, 8), 0);
    m_trailingIcon = pm.isNull() ? QIcon() : QIcon(pm);
}

bool FieldChrome::setLeadingIconSize(int size)
{
    if (!assign(m_leadingIconSize, std::max(0, size)))
        return false;
    renderLeadingIcon();
    return true;
}

bool FieldChrome::setTrailingIconSize(int size)
{
    if (!assign(m_trailingIconSize, std::max(0, size)))
        return false;
    // The button's icon size and the rendered pixmap both derive from this value and are updated
    // together.
    m_trailingButton->setIconSize(buttonIconSize(m_trailingIconSize));
    renderTrailingIcon();
    return true;
}

bool FieldChrome::setLeadingIconOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    // qFuzzyCompare is unreliable when a value is 0, so both sides are shifted by 1 before
    // comparing.
    if (qFuzzyCompare(1.0 + opacity, 1.0 + m_leadingIconOpacity))
        return false;
    m_leadingIconOpacity = opacity;
    return true;
}

bool FieldChrome::setTrailingIconAutoHide(bool on)
{
    return assign(m_trailingIconAutoHide, on);
}

// ---- trailing button -------------------------------------------------------

void FieldChrome::updateTrailingButton(bool allowed, bool fieldEmpty)
{
    if (m_trailingIcon.isNull()) {
        m_trailingButton->hide();
        return;
    }
    m_trailingButton->setIcon(m_trailingIcon);
    // With auto-hide on, an allowed button appears only once the field has content; with it off,
    // the content does not matter.
    m_trailingButton->setVisible(allowed && (!m_trailingIconAutoHide || !fieldEmpty));
    m_trailingButton->setEnabled(m_field->isEnabled());
}

bool FieldChrome::trailingShown() const
{
    // isHidden is tested rather than isVisible because it is also false for a button whose parent
    // window is not on screen yet, so layout can be worked out before the first show.
    return !m_trailingIcon.isNull() && !m_trailingButton->isHidden();
}

int FieldChrome::leadingExtent() const
{
    return m_leadingIcon.isNull() ? 0 : m_leadingIconSize + 8;
}

int FieldChrome::trailingExtent() const
{
    // Counts the full trailing size, not the halved icon inside it: the default 24 takes 32 px
    // although the icon is 12 px wide.
    return m_trailingIcon.isNull() ? 0 : m_trailingIconSize + 8;
}

// ---- warning ---------------------------------------------------------------

void FieldChrome::hidePlaceholder()
{
    // A second call would save the already emptied text and lose the real placeholder.
    if (m_placeholderHidden)
        return;
    // QLineEdit and QTextEdit both carry the text as this property.
    m_savedPlaceholder = m_field->property("placeholderText").toString();
    m_field->setProperty("placeholderText", QString());
    m_placeholderHidden = true;
}

void FieldChrome::restorePlaceholder()
{
    if (!m_placeholderHidden)
        return;
    m_field->setProperty("placeholderText", m_savedPlaceholder);
    m_savedPlaceholder.clear();
    m_placeholderHidden = false;
}

void FieldChrome::applyPlaceholderRule(bool fieldEmpty)
{
    // A warning that has no message, or that sits on a field with content, matches neither branch
    // and leaves the placeholder as it is, hidden or not.
    if (m_warning && !m_warningText.isEmpty() && fieldEmpty)
        hidePlaceholder();
    else if (!m_warning)
        restorePlaceholder();
}

bool FieldChrome::setWarning(bool on, const QString &text, bool fieldEmpty)
{
    // Text passed while turning the warning off is dropped, so turning off a field that has no
    // warning reports no change.
    const QString message = on ? text : QString();
    if (on == m_warning && message == m_warningText)
        return false;
    m_warning = on;
    m_warningText = message;
    // A changed warning starts afresh: the focus must leave the field once more before its return
    // can end the warning.
    m_warnedAtFocusOut = false;
    applyPlaceholderRule(fieldEmpty);
    return true;
}

bool FieldChrome::setWarningText(const QString &text, bool fieldEmpty)
{
    if (text == m_warningText)
        return false;
    m_warningText = text;
    m_warning = !text.isEmpty();
    m_warnedAtFocusOut = false;
    applyPlaceholderRule(fieldEmpty);
    return true;
}

bool FieldChrome::clearWarning()
{
    if (!m_warning && m_warningText.isEmpty())
        return false;
    m_warning = false;
    m_warningText.clear();
    m_warnedAtFocusOut = false;
    restorePlaceholder();
    return true;
}

void FieldChrome::noteFocusOut()
{
    if (m_warning)
        m_warnedAtFocusOut = true;
}

// ---- painting --------------------------------------------------------------

QRectF FieldChrome::frameRect(const QSize &size) const
{
    // With spread 3, a 200 by 40 field gets a 194 by 34 frame at (3, 3). Turning the glow off
    // moves the frame out to the widget's edge but keeps the stored spread.
    const int g = m_glowEnabled ? m_glowSpread : 0;
    return QRectF(g, g, size.width() - 2 * g, size.height() - 2 * g);
}

FieldChrome::State FieldChrome::state(bool active) const
{
    State s;
    s.enabled = m_field->isEnabled();
    // At most one of focused and hovered is true, and a disabled field has neither, so the colour
    // choosers need no rule for both.
    s.focused = s.enabled && active && !m_warning;
    s.hovered = s.enabled && m_field->underMouse() && !active && !m_warning;
    return s;
}

QColor FieldChrome::fillColor(const State &state) const
{
    return state.hovered ? m_hoverBackgroundColor : m_backgroundColor;
}

QColor FieldChrome::frameBorderColor(const State &state) const
{
    // The order sets the priority: warning, then focus, then hover. The warning colour applies to
    // a disabled field too.
    if (m_warning)
        return m_warningBorderColor;
    if (state.focused)
        return m_focusBorderColor;
    if (!state.hovered)
        return m_borderColor;
    if (!m_hoverBorderFollowsBorder || m_borderColor.alpha() >= 240)
        return QColor(207, 214, 227);
    QColor c = m_borderColor;
    const int a = m_borderColor.alpha();
    // Adds half the alpha, but at least 16, capped at 255: 100 becomes 150, 20 becomes 36 and 200
    // becomes 255. Even a fully transparent border turns faintly visible at 16.
    c.setAlpha(std::min(a + std::max(a / 2, 16), 255));
    return c;
}

void FieldChrome::paintFrame(QPainter *painter, const QRectF &frame, const QColor &fill,
                             const QColor &border) const
{
    if (visible(border)) {
        // The border is a full shape with the fill laid over it, so a translucent fill lets the
        // border colour show through. The inner radius is one less to keep the edge even at the
        // corners.
        fillRoundedRect(border, painter, frame, m_cornerRadius);
        fillRoundedRect(fill, painter, frame.adjusted(1, 1, -1, -1), std::max(m_cornerRadius - 1, 0));
    } else {
        fillRoundedRect(fill, painter, frame, m_cornerRadius);
    }
}

void FieldChrome::paintBorderRing(QPainter *painter, const QRectF &frame, const QColor &color) const
{
    if (!visible(color))
        return;
    const double r = std::min<double>(m_cornerRadius, std::min(frame.width(), frame.height()) / 2);
    const QPainterPath outer = roundedRectPath(frame, r, r, r, r);
    const double ri = std::max(r - 1, 0.0);
    // Subtracting the inner shape leaves the interior untouched, so the ring can go over content
    // that is already painted.
    painter->fillPath(outer.subtracted(roundedRectPath(frame.adjusted(1, 1, -1, -1), ri, ri, ri, ri)), color);
}

void FieldChrome::paintFocusGlow(QPainter *painter, const QRectF &frame, const State &state) const
{
    if (state.focused && m_glowEnabled)
        fillGlowBand(painter, frame, m_cornerRadius, m_glowSpread, m_glowColor);
}

void FieldChrome::paintWarningRing(QPainter *painter, const QRectF &frame) const
{
    // Uses the same band geometry as paintFocusGlow, so it covers that area exactly. The warning
    // ring has to come last or the background ring would hide it.
    if (m_glowEnabled)
        fillGlowBand(painter, frame, m_cornerRadius, m_glowSpread, m_backgroundColor);
    paintBorderRing(painter, frame, m_backgroundColor);
    paintBorderRing(painter, frame, m_warningBorderColor);
}

void FieldChrome::paintWarningText(QPainter *painter, const QRect &rect, int flags) const
{
    // Font and pen are not restored here, so the caller's painter keeps both afterwards.
    painter->setFont(m_field->font());
    painter->setPen(m_warningTextColor);
    painter->drawText(rect, flags, m_warningText);
}

void FieldChrome::paintLeadingIcon(QPainter *painter, const QRect &square, bool enabled) const
{
    if (m_leadingIcon.isNull())
        return;
    painter->save();
    // setOpacity replaces the painter's current opacity until the restore. A disabled field at the
    // default opacity draws at 0.45 times 0.45, about 0.2.
    painter->setOpacity(m_leadingIconOpacity * (enabled ? 1.0 : 0.45));
    if (!m_leadingSource.isEmpty()) {
        // Drawn from the source at the painter's ratio, so it stays sharp.
        const QPixmap pm = tintedSvgPixmapSquare(m_leadingSource, iconColor(m_leadingColor), m_leadingIconSize,
                                                 painter->device()->devicePixelRatioF());
        if (!pm.isNull())
            painter->drawPixmap(square, pm);
    } else {
        // A plain icon also switches to its disabled mode, on top of the reduced opacity.
        m_leadingIcon.paint(painter, square, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled,
                            QIcon::Off);
    }
    painter->restore();
}
