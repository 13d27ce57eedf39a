#include "QComboBoxKx.h"

#include "widgets/ComboBoxKxPopup.h"
#include "widgets/FillHelpers.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

QComboBoxKx::QComboBoxKx(QWidget *parent) : QComboBox(parent)
{
    m_trailingButton = new QToolButton(this);
    m_trailingButton->setAutoRaise(true);
    m_trailingButton->setCursor(Qt::PointingHandCursor);
    m_trailingButton->setFocusPolicy(Qt::NoFocus);
    m_trailingButton->setIconSize(QSize(12, 12));
    m_popup = new ComboBoxKxPopup(this);

    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Button, Qt::transparent);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, m_textColor);
    pal.setColor(QPalette::ButtonText, m_textColor);
    pal.setColor(QPalette::WindowText, m_textColor);
    setPalette(pal);
    m_trailingButton->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; border-radius: 4px; padding: 0; }"
        "QToolButton:hover { background: #e2e6ef; }QToolButton:pressed { background: #d8dde8; }"
        "QToolButton:disabled { background: transparent; }"));
    connect(m_trailingButton, &QToolButton::clicked, this, &QComboBoxKx::trailingIconClicked);
    connect(this, &QComboBox::currentTextChanged, this, &QComboBoxKx::onCurrentTextChanged);
    setMinimumHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyStyleSheet();
    onDropdownClosed();
}

QComboBoxKx::~QComboBoxKx() = default;

bool QComboBoxKx::isPopupVisible() const
{
    return m_popup && m_popup->isVisible();
}

bool QComboBoxKx::trailingButtonShown() const
{
    return !m_trailingIcon.isNull() && !m_trailingButton->isHidden();
}

int QComboBoxKx::leftPadding() const
{
    return m_leadingIcon.isNull() ? 13 : m_leadingIconSize + 21;
}

int QComboBoxKx::rightPadding() const
{
    if (trailingButtonShown())
        return m_trailingIconSize + 21;
    if (m_showDropdownIndicator && m_trailingIcon.isNull())
        return 37;
    return 13;
}

void QComboBoxKx::applyStyleSheet()
{
    QColor disabled = m_textColor;
    disabled.setAlpha(std::max(40, 2 * m_textColor.alpha() / 5));
    setStyleSheet(QStringLiteral(
                      "QComboBox {  border: none;  background: transparent;  padding-top: 0px;  padding-bottom: 0px;"
                      "  padding-left: %1px;  padding-right: %2px;  margin: 0px;  color: %3;}"
                      "QComboBox:disabled { color: %4; }"
                      "QComboBox::drop-down {  subcontrol-origin: padding;  subcontrol-position: top right;"
                      "  width: 0px;  border: none;}"
                      "QComboBox::down-arrow {  image: none;  width: 0px;  height: 0px;}")
                      .arg(leftPadding())
                      .arg(rightPadding())
                      .arg(m_textColor.name(QColor::HexArgb), disabled.name(QColor::HexArgb)));
    if (isEditable() && lineEdit()) {
        lineEdit()->setFrame(false);
        lineEdit()->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
    }
}

QRect QComboBoxKx::trailingRect() const
{
    const int a = m_trailingIcon.isNull() ? 16 : m_trailingIconSize;
    return QRect(width() - a - 12, (height() - a) / 2, a, a);
}

void QComboBoxKx::updateTrailingButton()
{
    if (m_trailingIcon.isNull()) {
        m_trailingButton->hide();
        return;
    }
    m_trailingButton->setIcon(m_trailingIcon);
    const bool noText = currentIndex() < 0 || currentText().isEmpty();
    m_trailingButton->setVisible(!(m_trailingIconAutoHide && noText));
    m_trailingButton->setEnabled(isEnabled());
}

void QComboBoxKx::restyle()
{
    applyStyleSheet();
    updateTrailingButton();
    if (!m_trailingButton->isHidden())
        m_trailingButton->setGeometry(trailingRect());
    // The padding depends on the button's visibility, which may just have changed.
    applyStyleSheet();
    update();
}

void QComboBoxKx::onCurrentTextChanged(const QString &)
{
    updateTrailingButton();
    applyStyleSheet();
    if (!m_trailingButton->isHidden())
        m_trailingButton->setGeometry(trailingRect());
    update();
}

void QComboBoxKx::onDropdownClosed()
{
    restyle();
}

void QComboBoxKx::setGlowSpread(int spread) { m_glowSpread = std::max(0, spread); update(); }
void QComboBoxKx::setGlowEnabled(bool on) { m_glowEnabled = on; update(); }
void QComboBoxKx::setGlowColor(const QColor &c) { m_glowColor = c; update(); }
void QComboBoxKx::setCornerRadius(int r) { m_cornerRadius = std::max(0, r); update(); }
void QComboBoxKx::setBorderColor(const QColor &c) { m_borderColor = c; update(); }
void QComboBoxKx::setFocusBorderColor(const QColor &c) { m_focusBorderColor = c; update(); }
void QComboBoxKx::setBackgroundColor(const QColor &c) { m_backgroundColor = c; update(); }
void QComboBoxKx::setHoverBackgroundColor(const QColor &c) { m_hoverBackgroundColor = c; update(); }

void QComboBoxKx::setLeadingIcon(const QIcon &icon)
{
    m_leadingIcon = icon;
    restyle();
}

void QComboBoxKx::setTrailingIcon(const QIcon &icon)
{
    m_trailingIcon = icon;
    restyle();
}

void QComboBoxKx::setLeadingIconSize(int size)
{
    m_leadingIconSize = std::max(0, size);
    restyle();
}

void QComboBoxKx::setTrailingIconSize(int size)
{
    m_trailingIconSize = std::max(0, size);
    const int icon = std::max(m_trailingIconSize / 2, 8);
    m_trailingButton->setIconSize(QSize(icon, icon));
    restyle();
}

void QComboBoxKx::setLeadingIconOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (qFuzzyCompare(1.0 + opacity, 1.0 + m_leadingIconOpacity))
        return;
    m_leadingIconOpacity = opacity;
    update();
}

void QComboBoxKx::setTrailingIconAutoHide(bool on)
{
    m_trailingIconAutoHide = on;
    restyle();
}

void QComboBoxKx::setShowDropdownIndicator(bool on)
{
    m_showDropdownIndicator = on;
    onDropdownClosed();
}

void QComboBoxKx::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::ButtonText, color);
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
    applyStyleSheet();
    update();
}

void QComboBoxKx::showPopup()
{
    if (!isEnabled() || count() == 0)
        return;
    if (m_popup->isVisible()) {
        hidePopup();
        return;
    }
    m_popup->showForCombo();
    onDropdownClosed();
}

void QComboBoxKx::hidePopup()
{
    if (m_popup->isVisible())
        m_popup->hide();
}

QSize QComboBoxKx::sizeHint() const
{
    const QFontMetrics fm(font());
    const int h = std::max(fm.height() + 16, 38);
    int b = 0;
    if (trailingButtonShown())
        b = m_trailingIconSize + 8;
    else if (m_showDropdownIndicator && m_trailingIcon.isNull())
        b = 24;
    if (!m_leadingIcon.isNull())
        b += m_leadingIconSize + 8;
    return QSize(std::max(b + fm.horizontalAdvance(currentText()) + 26, 120), h);
}

QSize QComboBoxKx::minimumSizeHint() const
{
    return QSize(80, 38);
}

void QComboBoxKx::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    restyle();
}

void QComboBoxKx::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    restyle();
}

void QComboBoxKx::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        restyle();
    } else if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        updateGeometry();
        update();
    }
}

void QComboBoxKx::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    if (!m_trailingButton->isHidden())
        m_trailingButton->setGeometry(trailingRect());
}

void QComboBoxKx::enterEvent(QEvent *event)
{
    QComboBox::enterEvent(event);
    update();
}

void QComboBoxKx::leaveEvent(QEvent *event)
{
    QComboBox::leaveEvent(event);
    update();
}

void QComboBoxKx::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool active = isEnabled() && (hasFocus() || isPopupVisible());
        const bool hover = isEnabled() && underMouse() && !active;
        if (!isEnabled())
            painter.setOpacity(0.45);
        QColor fill = m_backgroundColor;
        if (hover)
            fill = m_hoverBackgroundColor;
        else if (m_glowEnabled && active && m_glowColor.isValid() && m_glowColor.alpha() > 0)
            fill = m_glowColor;
        const QColor border = hover ? QColor(207, 214, 227) : (active ? m_focusBorderColor : m_borderColor);
        const QRectF r(rect());
        if (border.isValid() && border.alpha() > 0) {
            fillRoundedRect(border, &painter, r, m_cornerRadius);
            fillRoundedRect(fill, &painter, r.adjusted(1, 1, -1, -1), std::max(m_cornerRadius - 1, 0));
        } else {
            fillRoundedRect(fill, &painter, r, m_cornerRadius);
        }

        if (!m_leadingIcon.isNull()) {
            painter.save();
            painter.setOpacity(m_leadingIconOpacity * (isEnabled() ? 1.0 : 0.45));
            const QRect square(12, (height() - m_leadingIconSize) / 2, m_leadingIconSize, m_leadingIconSize);
            m_leadingIcon.paint(&painter, square, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled,
                                QIcon::Off);
            painter.restore();
        }

        if (m_showDropdownIndicator && m_trailingIcon.isNull() && m_trailingButton->isHidden()) {
            const QRect t = trailingRect();
            const int cx = t.left() + t.width() / 2;
            const int cy = t.top() + t.height() / 2;
            painter.save();
            painter.setOpacity(isEnabled() ? 0.85 : 0.4);
            painter.setPen(QPen(m_chevronColor, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            QPainterPath path;
            path.moveTo(cx - 4, cy - 1.5);
            path.lineTo(cx, cy + 2.5);
            path.lineTo(cx + 4, cy - 1.5);
            painter.drawPath(path);
            painter.restore();
        }
    }
    QComboBox::paintEvent(event);
}
