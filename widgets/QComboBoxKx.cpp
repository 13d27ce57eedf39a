/*
 * Draws a combo box by hand around QComboBox's own text painting and opens a separate popup in
 * place of the built-in list. The style sheet removes the native frame and arrow and reserves side
 * paddings, so paintEvent() can lay the frame, leading icon and chevron beneath the text. Those
 * paddings depend on the icons and the trailing button, so changes of text, focus or enabled state
 * go through restyle() or onCurrentTextChanged(), which keep button, paddings and picture in step.
 */
#include "QComboBoxKx.h"

#include "widgets/ComboBoxKxPopup.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

QComboBoxKx::QComboBoxKx(QWidget *parent)
    : FieldChromeProperties(parent)
{
    m_chrome.setTrailingIconAutoHide(false);
    m_chrome.setHoverBorderFollowsBorder(false);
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
    connect(trailingButton(), &QToolButton::clicked, this, &QComboBoxKx::trailingIconClicked);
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

int QComboBoxKx::leftPadding() const
{
    return FieldChrome::kInset + m_chrome.leadingExtent();
}

int QComboBoxKx::rightPadding() const
{
    if (m_chrome.trailingShown())
        return FieldChrome::kInset + m_chrome.trailingExtent();
    // The chevron sits in trailingRect(), 16 px wide and 12 px from the right edge, so it takes 28
    // px; 37 leaves 9 px between it and the text. At width 200 the text ends at 163 and the
    // chevron's box starts at 172.
    if (m_showDropdownIndicator && trailingIcon().isNull())
        return 37;
    return FieldChrome::kInset;
}

void QComboBoxKx::applyStyleSheet()
{
    QColor disabled = m_textColor;
    // Disabled text keeps two fifths of the alpha but at least 40: 255 gives 102, while 80 would
    // give 32 and is raised to 40.
    disabled.setAlpha(std::max(40, 2 * m_textColor.alpha() / 5));
    setStyleSheet(
        QStringLiteral(
            "QComboBox {  border: none;  background: transparent;  padding-top: 0px;  padding-bottom: 0px;"
            "  padding-left: %1px;  padding-right: %2px;  margin: 0px;  color: %3;}"
            "QComboBox:disabled { color: %4; }"
            "QComboBox::drop-down {  subcontrol-origin: padding;  subcontrol-position: top right;"
            "  width: 0px;  border: none;}"
            "QComboBox::down-arrow {  image: none;  width: 0px;  height: 0px;}")
            .arg(leftPadding())
            .arg(rightPadding())
            .arg(m_textColor.name(QColor::HexArgb), disabled.name(QColor::HexArgb)));
    // An editable combo shows its text in a child line edit, whose own frame and background would
    // cover the painted field.
    if (isEditable() && lineEdit()) {
        lineEdit()->setFrame(false);
        lineEdit()->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
    }
}

QRect QComboBoxKx::trailingRect() const
{
    const int a = trailingIcon().isNull() ? 16 : trailingIconSize();
    return QRect(width() - a - 12, (height() - a) / 2, a, a);
}

// The field counts as empty when no item is selected, even if an editable combo holds typed text.
void QComboBoxKx::updateTrailingButton()
{
    m_chrome.updateTrailingButton(true, currentIndex() < 0 || currentText().isEmpty());
}

void QComboBoxKx::restyle()
{
    applyStyleSheet();
    updateTrailingButton();
    if (!trailingButton()->isHidden())
        trailingButton()->setGeometry(trailingRect());
    // The padding depends on the button's visibility, which may just have changed.
    applyStyleSheet();
    update();
}

void QComboBoxKx::onCurrentTextChanged(const QString &)
{
    updateTrailingButton();
    applyStyleSheet();
    if (!trailingButton()->isHidden())
        trailingButton()->setGeometry(trailingRect());
    update();
}

// Not tied to closing alone: the constructor, setShowDropdownIndicator() and showPopup(), right
// after opening the popup, use it to refresh everything.
void QComboBoxKx::onDropdownClosed()
{
    restyle();
}

// The frame's colours and sizes only repaint; glowSpread is kept for the
// callers but the combo draws no glow band (focus tints the whole field).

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

// Opens the custom popup without calling QComboBox::showPopup(). A second call while it is open
// closes it, and a disabled or empty combo ignores the call.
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
    // The width is the text plus 26 and the icon space, but at least 120: 50 px of text with just
    // the chevron gives 24 + 50 + 26 = 100, so 120.
    int b = 0;
    if (m_chrome.trailingShown())
        b = m_chrome.trailingExtent();
    else if (m_showDropdownIndicator && trailingIcon().isNull())
        b = 24;
    b += m_chrome.leadingExtent();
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
        // A style sheet can itself change the font or palette, so this branch must not call
        // restyle(), which sets the sheet again and could loop.
        updateGeometry();
        update();
    }
}

void QComboBoxKx::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    if (!trailingButton()->isHidden())
        trailingButton()->setGeometry(trailingRect());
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
        // This painter has its own block because it must end before QComboBox::paintEvent() opens
        // another on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const FieldChrome::State state = m_chrome.state(hasFocus() || isPopupVisible());
        if (!state.enabled)
            painter.setOpacity(0.45);
        // Focus tints the whole field in the glow colour.
        const QColor glow = glowColor();
        // Hover takes precedence: a focused field under the mouse gets fillColor(state), not the
        // glow colour.
        const bool tint = !state.hovered && state.focused && glowEnabled() && glow.isValid() && glow.alpha() > 0;
        m_chrome.paintFrame(&painter, QRectF(rect()), tint ? glow : m_chrome.fillColor(state),
                            m_chrome.frameBorderColor(state));
        const int size = leadingIconSize();
        m_chrome.paintLeadingIcon(&painter, QRect(12, (height() - size) / 2, size, size), state.enabled);

        if (m_showDropdownIndicator && trailingIcon().isNull() && trailingButton()->isHidden()) {
            const QRect t = trailingRect();
            const int cx = t.left() + t.width() / 2;
            const int cy = t.top() + t.height() / 2;
            painter.save();
            // setOpacity() replaces the 0.45 set above instead of multiplying it, so a disabled
            // chevron is drawn at 0.4.
            painter.setOpacity(state.enabled ? 0.85 : 0.4);
            painter.setPen(QPen(m_chevronColor, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            QPainterPath path;
            // In a 200 x 38 field the box is (172, 11, 16, 16), so the centre is (180, 19) and the
            // line runs (176, 17.5), (180, 21.5), (184, 17.5).
            path.moveTo(cx - 4, cy - 1.5);
            path.lineTo(cx, cy + 2.5);
            path.lineTo(cx + 4, cy - 1.5);
            painter.drawPath(path);
            painter.restore();
        }
    }
    QComboBox::paintEvent(event);
}
