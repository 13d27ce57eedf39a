#include "QLineEditKx.h"

#include "widgets/FillHelpers.h"
#include "widgets/RoundedPath.h"
#include "widgets/SvgTint.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

const QColor kDefaultText(26, 30, 46);
const QColor kDefaultPlaceholder(139, 144, 160);
constexpr int kMaxHeight = 38;

QString colourName(const QColor &c)
{
    if (!c.isValid())
        return QStringLiteral("#000000");
    return c.alpha() < 255 ? c.name(QColor::HexArgb) : c.name(QColor::HexRgb);
}

// The band between rect grown by spread and rect itself.
void fillRing(QPainter *painter, const QRectF &rect, double radius, int spread, const QColor &color)
{
    if (spread <= 0 || !color.isValid() || color.alpha() == 0)
        return;
    const QRectF outer = rect.adjusted(-spread, -spread, spread, spread);
    const double ro = std::min(radius + spread, std::min(outer.width(), outer.height()) / 2);
    const double ri = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    QPainterPath ring = roundedRectPath(outer, ro, ro, ro, ro);
    ring = ring.subtracted(roundedRectPath(rect, ri, ri, ri, ri));
    painter->fillPath(ring, color);
}

void borderRing(QPainter *painter, const QRectF &rect, double radius, const QColor &color)
{
    if (!color.isValid() || color.alpha() == 0)
        return;
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    QPainterPath ring = roundedRectPath(rect, r, r, r, r);
    const double ri = std::max(r - 1, 0.0);
    ring = ring.subtracted(roundedRectPath(rect.adjusted(1, 1, -1, -1), ri, ri, ri, ri));
    painter->fillPath(ring, color);
}

} // namespace

QLineEditKx::QLineEditKx(QWidget *parent) : QLineEdit(parent)
{
    m_trailingButton = new QToolButton(this);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFrame(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setMouseTracking(true);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    applyTextColors();

    m_trailingButton->setAutoRaise(true);
    m_trailingButton->setCursor(Qt::PointingHandCursor);
    m_trailingButton->setFocusPolicy(Qt::NoFocus);
    m_trailingButton->setIconSize(QSize(12, 12));
    m_trailingButton->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; border-radius: 4px; padding: 0; }"
        "QToolButton:hover { background: #e2e6ef; }QToolButton:pressed { background: #d8dde8; }"
        "QToolButton:disabled { background: transparent; }"));
    connect(m_trailingButton, &QToolButton::clicked, this, &QLineEditKx::trailingIconClicked);
    connect(this, &QLineEdit::textChanged, this, &QLineEditKx::onTextChanged);
    applyHeight();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    relayout();
}

int QLineEditKx::fieldHeight() const
{
    return std::min(height(), kMaxHeight);
}

QRectF QLineEditKx::frameRect() const
{
    // The glow ring is drawn around the frame, so the frame keeps the glow's
    // width free on every side.
    const int g = m_glowEnabled ? m_glowSpread : 0;
    return QRectF(g, g, width() - 2 * g, fieldHeight() - 2 * g);
}

bool QLineEditKx::trailingShown() const
{
    return !m_trailingIcon.isNull() && !m_trailingButton->isHidden();
}

void QLineEditKx::relayout()
{
    updateTextMargins();
    updateTrailingButton();
    layoutTrailingButton();
    update();
}

void QLineEditKx::applyTextColors()
{
    const QColor c = textColor();
    const QColor p = placeholderTextColor();
    QColor d = c;
    d.setAlpha(std::max(std::min(c.alpha() / 2, 180), 40));
    setStyleSheet(QStringLiteral("QLineEdit {  background: transparent;  border: none;  padding: 0;  color: %1;}"
                                 "QLineEdit:disabled {  color: %2;}")
                      .arg(colourName(c), colourName(d)));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::PlaceholderText, p);
    setPalette(pal);
    update();
}

void QLineEditKx::updateTextMargins()
{
    const bool noInsets = !m_insetLeft && !m_insetTop && !m_insetRight && !m_insetBottom;
    int left = noInsets ? 13 : m_insetLeft + 1;
    int right = noInsets ? 13 : m_insetRight + 1;
    if (!m_leadingIcon.isNull())
        left += m_leadingIconSize + 8;
    if (trailingShown())
        right += m_trailingIconSize + 8;
    setTextMargins(left, 0, right, 0);
}

void QLineEditKx::updateTrailingButton()
{
    if (m_trailingIcon.isNull()) {
        m_trailingButton->hide();
        return;
    }
    m_trailingButton->setIcon(m_trailingIcon);
    m_trailingButton->setVisible(m_trailingButtonEnabled && (!m_trailingIconAutoHide || !text().isEmpty()));
    m_trailingButton->setEnabled(isEnabled());
}

void QLineEditKx::layoutTrailingButton()
{
    if (m_trailingButton->isHidden() || width() <= 0)
        return;
    m_trailingButton->setGeometry(width() - 13 - m_trailingIconSize,
                                  (fieldHeight() - m_trailingIconSize) / 2, m_trailingIconSize,
                                  m_trailingIconSize);
    m_trailingButton->raise();
}

void QLineEditKx::applyHeight()
{
    const int h = std::min(height(), kMaxHeight);
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
    updateTextMargins();
    layoutTrailingButton();
    update();
}

void QLineEditKx::renderLeadingIcon()
{
    if (m_leadingSource.isEmpty())
        return;
    const QColor c = m_leadingColor.isValid() ? m_leadingColor : palette().color(QPalette::PlaceholderText);
    const QPixmap pm = tintedSvgPixmapSquare(m_leadingSource, c, m_leadingIconSize, 0);
    m_leadingIcon = pm.isNull() ? QIcon() : QIcon(pm);
}

void QLineEditKx::renderTrailingIcon()
{
    if (m_trailingSource.isEmpty())
        return;
    const QColor c = m_trailingColor.isValid() ? m_trailingColor : palette().color(QPalette::PlaceholderText);
    const QPixmap pm = tintedSvgPixmapSquare(m_trailingSource, c, std::max(m_trailingIconSize / 2, 8), 0);
    m_trailingIcon = pm.isNull() ? QIcon() : QIcon(pm);
}

void QLineEditKx::hidePlaceholder()
{
    if (m_placeholderHidden)
        return;
    m_savedPlaceholder = placeholderText();
    setPlaceholderText(QString());
    m_placeholderHidden = true;
}

void QLineEditKx::restorePlaceholder()
{
    if (!m_placeholderHidden)
        return;
    setPlaceholderText(m_savedPlaceholder);
    m_savedPlaceholder.clear();
    m_placeholderHidden = false;
}

void QLineEditKx::applyPlaceholderRule()
{
    if (m_warning && !m_warningText.isEmpty() && text().isEmpty())
        hidePlaceholder();
    else if (!m_warning)
        restorePlaceholder();
}

void QLineEditKx::setWarning(bool on, const QString &text)
{
    const QString message = on ? text : QString();
    if (on == m_warning && message == m_warningText)
        return;
    m_warning = on;
    m_warningText = message;
    m_warnedAtFocusOut = false;
    applyPlaceholderRule();
    applyHeight();
    emit warningChanged(m_warning);
    emit warningTextChanged(m_warningText);
}

void QLineEditKx::setWarningText(const QString &text)
{
    if (text == m_warningText)
        return;
    m_warningText = text;
    m_warning = !text.isEmpty();
    m_warnedAtFocusOut = false;
    applyPlaceholderRule();
    applyHeight();
    emit warningChanged(m_warning);
    emit warningTextChanged(m_warningText);
}

void QLineEditKx::clearWarning()
{
    if (!m_warning && m_warningText.isEmpty())
        return;
    m_warning = false;
    m_warningText.clear();
    m_warnedAtFocusOut = false;
    restorePlaceholder();
    applyHeight();
    emit warningChanged(false);
    emit warningTextChanged(QString());
}

void QLineEditKx::setLeadingSvgIcon(const QString &source, const QColor &color)
{
    m_leadingSource = source;
    m_leadingColor = color;
    renderLeadingIcon();
    relayout();
}

void QLineEditKx::setTrailingSvgIcon(const QString &source, const QColor &color)
{
    m_trailingSource = source;
    m_trailingColor = color;
    renderTrailingIcon();
    relayout();
}

void QLineEditKx::setTextInsets(int left, int top, int right, int bottom)
{
    m_insetLeft = left;
    m_insetTop = top;
    m_insetRight = right;
    m_insetBottom = bottom;
    updateTextMargins();
}

void QLineEditKx::setGlowSpread(int spread)
{
    spread = std::max(0, spread);
    if (spread == m_glowSpread)
        return;
    m_glowSpread = spread;
    update();
}

void QLineEditKx::setGlowEnabled(bool on)
{
    if (on == m_glowEnabled)
        return;
    m_glowEnabled = on;
    update();
}

void QLineEditKx::setGlowColor(const QColor &c)
{
    if (c == m_glowColor)
        return;
    m_glowColor = c;
    update();
}

void QLineEditKx::setCornerRadius(int r)
{
    r = std::max(0, r);
    if (r == m_cornerRadius)
        return;
    m_cornerRadius = r;
    update();
}

void QLineEditKx::setBorderColor(const QColor &c)
{
    if (c == m_borderColor)
        return;
    m_borderColor = c;
    update();
}

void QLineEditKx::setFocusBorderColor(const QColor &c)
{
    if (c == m_focusBorderColor)
        return;
    m_focusBorderColor = c;
    update();
}

void QLineEditKx::setBackgroundColor(const QColor &c)
{
    if (c == m_backgroundColor)
        return;
    m_backgroundColor = c;
    update();
}

void QLineEditKx::setHoverBackgroundColor(const QColor &c)
{
    if (c == m_hoverBackgroundColor)
        return;
    m_hoverBackgroundColor = c;
    update();
}

QColor QLineEditKx::textColor() const
{
    return m_textColor.isValid() ? m_textColor : kDefaultText;
}

void QLineEditKx::setTextColor(const QColor &c)
{
    if (c == m_textColor)
        return;
    m_textColor = c.isValid() ? c : QColor();
    applyTextColors();
}

QColor QLineEditKx::placeholderTextColor() const
{
    return m_placeholderTextColor.isValid() ? m_placeholderTextColor : kDefaultPlaceholder;
}

void QLineEditKx::setPlaceholderTextColor(const QColor &c)
{
    if (c == m_placeholderTextColor)
        return;
    m_placeholderTextColor = c.isValid() ? c : QColor();
    applyTextColors();
}

void QLineEditKx::setLeadingIcon(const QIcon &icon)
{
    m_leadingSource.clear();
    m_leadingColor = QColor();
    m_leadingIcon = icon;
    relayout();
}

void QLineEditKx::setTrailingIcon(const QIcon &icon)
{
    m_trailingSource.clear();
    m_trailingColor = QColor();
    m_trailingIcon = icon;
    relayout();
}

void QLineEditKx::setLeadingIconSize(int size)
{
    size = std::max(0, size);
    if (size == m_leadingIconSize)
        return;
    m_leadingIconSize = size;
    renderLeadingIcon();
    relayout();
}

void QLineEditKx::setTrailingIconSize(int size)
{
    size = std::max(0, size);
    if (size == m_trailingIconSize)
        return;
    m_trailingIconSize = size;
    const int icon = std::max(size / 2, 8);
    m_trailingButton->setIconSize(QSize(icon, icon));
    renderTrailingIcon();
    relayout();
}

void QLineEditKx::setLeadingIconOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (std::abs(opacity - m_leadingIconOpacity) <= 1e-12 * std::max(std::abs(opacity), std::abs(m_leadingIconOpacity)))
        return;
    m_leadingIconOpacity = opacity;
    update();
}

void QLineEditKx::setTrailingIconAutoHide(bool on)
{
    if (on == m_trailingIconAutoHide)
        return;
    m_trailingIconAutoHide = on;
    relayout();
}

QSize QLineEditKx::sizeHint() const
{
    int w = fontMetrics().horizontalAdvance(text()) + 26;
    if (!m_leadingIcon.isNull())
        w += m_leadingIconSize + 8;
    if (!m_trailingIcon.isNull())
        w += m_trailingIconSize + 8;
    return QSize(std::max(120, w), fieldHeight());
}

QSize QLineEditKx::minimumSizeHint() const
{
    return QSize(80, fieldHeight());
}

void QLineEditKx::onTextChanged(const QString &text)
{
    if (!text.isEmpty() && m_warning)
        clearWarning();
    updateTrailingButton();
    updateTextMargins();
    layoutTrailingButton();
}

bool QLineEditKx::event(QEvent *event)
{
    const bool result = QLineEdit::event(event);
    // A style sheet polish (ours, or one cascading from a parent) resets the
    // palette from the sheet's text colour, placeholder included; put the
    // placeholder colour back.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        const QColor p = placeholderTextColor();
        if (palette().color(QPalette::PlaceholderText) != p) {
            QPalette pal = palette();
            pal.setColor(QPalette::PlaceholderText, p);
            setPalette(pal);
        }
    }
    return result;
}

void QLineEditKx::mousePressEvent(QMouseEvent *event)
{
    if (m_warning)
        clearWarning();
    QLineEdit::mousePressEvent(event);
}

void QLineEditKx::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit enterPressed(text());
    QLineEdit::keyPressEvent(event);
}

void QLineEditKx::focusInEvent(QFocusEvent *event)
{
    if (m_warning && m_warnedAtFocusOut)
        clearWarning();
    QLineEdit::focusInEvent(event);
    relayout();
}

void QLineEditKx::focusOutEvent(QFocusEvent *event)
{
    if (m_warning)
        m_warnedAtFocusOut = true;
    QLineEdit::focusOutEvent(event);
    relayout();
}

void QLineEditKx::enterEvent(QEvent *event)
{
    QLineEdit::enterEvent(event);
    update();
}

void QLineEditKx::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    update();
}

void QLineEditKx::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    relayout();
}

void QLineEditKx::showEvent(QShowEvent *event)
{
    QLineEdit::showEvent(event);
    relayout();
}

void QLineEditKx::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
        applyHeight();
        updateGeometry();
        update();
        break;
    case QEvent::EnabledChange:
        relayout();
        updateGeometry();
        break;
    default:
        break;
    }
}

void QLineEditKx::paintEvent(QPaintEvent *event)
{
    const QRectF R = frameRect();
    const bool enabled = isEnabled();
    const bool focused = enabled && hasFocus() && !m_warning;
    const bool hovered = enabled && underMouse() && !hasFocus() && !m_warning;
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!enabled)
            painter.setOpacity(0.45);
        const QColor fill = hovered ? m_hoverBackgroundColor : m_backgroundColor;
        QColor hoverBorder(207, 214, 227);
        if (m_borderColor.alpha() < 240) {
            hoverBorder = m_borderColor;
            const int a = m_borderColor.alpha();
            hoverBorder.setAlpha(std::min(a + std::max(a / 2, 16), 255));
        }
        const QColor border = m_warning ? m_warningBorderColor
                                        : (focused ? m_focusBorderColor : (hovered ? hoverBorder : m_borderColor));
        if (border.isValid() && border.alpha() > 0) {
            fillRoundedRect(border, &painter, R, m_cornerRadius);
            fillRoundedRect(fill, &painter, R.adjusted(1, 1, -1, -1), std::max(m_cornerRadius - 1, 0));
        } else {
            fillRoundedRect(fill, &painter, R, m_cornerRadius);
        }
        if (focused && m_glowEnabled)
            fillRing(&painter, R, m_cornerRadius, m_glowSpread, m_glowColor);
    }

    QLineEdit::paintEvent(event);

    if (!m_leadingIcon.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(m_leadingIconOpacity * (enabled ? 1.0 : 0.45));
        const QRect square(13, (fieldHeight() - m_leadingIconSize) / 2, m_leadingIconSize, m_leadingIconSize);
        bool drawn = false;
        if (!m_leadingSource.isEmpty()) {
            const QColor c = m_leadingColor.isValid() ? m_leadingColor : palette().color(QPalette::PlaceholderText);
            const QPixmap pm = tintedSvgPixmapSquare(m_leadingSource, c, m_leadingIconSize,
                                                     painter.device()->devicePixelRatioF());
            if (!pm.isNull()) {
                painter.drawPixmap(square, pm);
                drawn = true;
            }
        }
        if (!drawn && m_leadingSource.isEmpty())
            m_leadingIcon.paint(&painter, square, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled,
                                QIcon::Off);
    }

    if (m_warning) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (m_glowEnabled && m_glowSpread > 0)
            fillRing(&painter, R, m_cornerRadius, m_glowSpread, m_backgroundColor);
        borderRing(&painter, R, m_cornerRadius, m_backgroundColor);
        borderRing(&painter, R, m_cornerRadius, m_warningBorderColor);
        if (!m_warningText.isEmpty() && text().isEmpty()) {
            const int left = m_leadingIcon.isNull() ? 13 : m_leadingIconSize + 21;
            const int right = width() - (trailingShown() ? m_trailingIconSize + 21 : 13);
            painter.setFont(font());
            painter.setPen(m_warningTextColor);
            painter.drawText(QRect(left, 0, std::max(0, right - left), fieldHeight()),
                             Qt::AlignLeft | Qt::AlignVCenter, m_warningText);
        }
    }
}
