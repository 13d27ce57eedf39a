/*
 * Draws a single-line field with its own frame, icons and warning around QLineEdit's editing. The
 * searchLineEdits option selects one of two modes: a configured height with fixed text colours, or
 * a height capped at 38 with colours from the setters. relayout() is the common route after
 * changes of icons, focus or size; it sets the text margins, updates and places the trailing
 * button and repaints. m_chrome keeps the icon and warning state, and warningUpdated() reports
 * warning changes as signals. paintEvent() layers frame, text, leading icon and warning in that
 * order.
 */
#include "QLineEditKx.h"

#include "widgets/WidgetOptions.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {

const QColor kDefaultText(26, 30, 46);
const QColor kDefaultPlaceholder(139, 144, 160);
constexpr int kMaxHeight = 38;

// Writes a colour for a style sheet, alpha first: (26, 30, 46) with alpha 90 becomes "#5a1a1e2e",
// and the same colour when opaque "#1a1e2e".
QString colourName(const QColor &c)
{
    if (!c.isValid())
        return QStringLiteral("#000000");
    return c.alpha() < 255 ? c.name(QColor::HexArgb) : c.name(QColor::HexRgb);
}

} // namespace

QLineEditKx::QLineEditKx(QWidget *parent)
    : FieldChromeProperties(parent)
{
    const bool search = widgetOptions().searchLineEdits;
    m_chrome.setHoverBorderFollowsBorder(!search);
    if (!search)
        setContextMenuPolicy(Qt::PreventContextMenu);
    setFrame(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setMouseTracking(true);
    QFont f = font();
    f.setPixelSize(search ? 12 : 13);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    applyTextColors();

    connect(trailingButton(), &QToolButton::clicked, this, &QLineEditKx::trailingIconClicked);
    connect(this, &QLineEdit::textChanged, this, &QLineEditKx::onTextChanged);
    applyHeight();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    relayout();
}

// The height in which frame and icons are laid out. Outside search mode a widget 30 px high gives
// 30 and one 60 px high gives 38.
int QLineEditKx::fieldHeight() const
{
    if (widgetOptions().searchLineEdits)
        return m_configuredHeight;
    return std::min(height(), kMaxHeight);
}

// Changes the visible height in search mode only; otherwise the value is just stored, as
// applyHeight() then works from the widget's own height.
void QLineEditKx::setFieldHeight(int height)
{
    height = std::max(1, height);
    if (height == m_configuredHeight)
        return;
    m_configuredHeight = height;
    applyHeight();
}

QRectF QLineEditKx::frameRect() const
{
    return m_chrome.frameRect(QSize(width(), fieldHeight()));
}

void QLineEditKx::relayout()
{
    updateTextMargins();
    updateTrailingButton();
    layoutTrailingButton();
    update();
}

void QLineEditKx::setTrailingButtonAllowed(bool on)
{
    if (m_trailingButtonEnabled == on)
        return;
    m_trailingButtonEnabled = on;
    relayout();
}

void QLineEditKx::applyTextColors()
{
    // Search mode uses the two default colours here, whatever setTextColor() and
    // setPlaceholderTextColor() have stored.
    if (widgetOptions().searchLineEdits) {
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
        QPalette pal = palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, kDefaultText);
        pal.setColor(QPalette::PlaceholderText, kDefaultPlaceholder);
        setPalette(pal);
        update();
        return;
    }
    const QColor c = textColor();
    const QColor p = placeholderTextColor();
    QColor d = c;
    // Half the alpha, but at least 40: 255 gives 127, while 60 gives 30 and is raised to 40.
    d.setAlpha(std::max(std::min(c.alpha() / 2, 180), 40));
    setStyleSheet(QStringLiteral("QLineEdit {  background: transparent;  border: none;  padding: 0;  color: %1;}"
                                 "QLineEdit:disabled {  color: %2;}")
                      .arg(colourName(c), colourName(d)));
    // The palette is set after the sheet because applying a sheet resets palette colours; set
    // earlier, the placeholder colour would be lost.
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
    // Four zero insets select the default margin; if even one is set, each side is its inset plus
    // 1. Insets (10, 0, 8, 0) give 11 and 9 before the icon space, and (0, 4, 0, 0) gives 1 and 1,
    // since the top and bottom values count only in this test.
    const bool noInsets = !m_insetLeft && !m_insetTop && !m_insetRight && !m_insetBottom;
    const int left = noInsets ? FieldChrome::kInset : m_insetLeft + 1;
    const int right = noInsets ? FieldChrome::kInset : m_insetRight + 1;
    setTextMargins(left + m_chrome.leadingExtent(), 0,
                   right + (m_chrome.trailingShown() ? m_chrome.trailingExtent() : 0), 0);
}

void QLineEditKx::updateTrailingButton()
{
    m_chrome.updateTrailingButton(m_trailingButtonEnabled, text().isEmpty());
}

void QLineEditKx::layoutTrailingButton()
{
    QToolButton *button = trailingButton();
    if (button->isHidden() || width() <= 0)
        return;
    const int size = trailingIconSize();
    button->setGeometry(width() - FieldChrome::kInset - size, (fieldHeight() - size) / 2, size, size);
    button->raise();
}

void QLineEditKx::applyHeight()
{
    const int h = widgetOptions().searchLineEdits ? m_configuredHeight : std::min(height(), kMaxHeight);
    // setFixedHeight() can resize the widget, and in search mode resizeEvent() calls back here;
    // the comparison ends that round trip.
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
    updateTextMargins();
    layoutTrailingButton();
    update();
}

void QLineEditKx::renderLeadingIcon()
{
    m_chrome.renderLeadingIcon();
}

void QLineEditKx::renderTrailingIcon()
{
    m_chrome.renderTrailingIcon();
}

void QLineEditKx::hidePlaceholder()
{
    m_chrome.hidePlaceholder();
}

void QLineEditKx::restorePlaceholder()
{
    m_chrome.restorePlaceholder();
}

// Runs only when a chrome call returned true, and then emits both signals with the current values.
void QLineEditKx::warningUpdated()
{
    applyHeight();
    emit warningChanged(m_chrome.warning());
    emit warningTextChanged(m_chrome.warningText());
}

void QLineEditKx::setWarning(bool on, const QString &text)
{
    if (m_chrome.setWarning(on, text, this->text().isEmpty()))
        warningUpdated();
}

void QLineEditKx::setWarningText(const QString &text)
{
    if (m_chrome.setWarningText(text, this->text().isEmpty()))
        warningUpdated();
}

void QLineEditKx::clearWarning()
{
    if (m_chrome.clearWarning())
        warningUpdated();
}

// A new icon can change the leading extent, so the text margins have to be set again.
void QLineEditKx::setLeadingSvgIcon(const QString &source, const QColor &color)
{
    m_chrome.setLeadingSvgIcon(source, color);
    relayout();
}

void QLineEditKx::setTrailingSvgIcon(const QString &source, const QColor &color)
{
    m_chrome.setTrailingSvgIcon(source, color);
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

QColor QLineEditKx::textColor() const
{
    return m_textColor.isValid() ? m_textColor : kDefaultText;
}

void QLineEditKx::setTextColor(const QColor &c)
{
    if (c == m_textColor)
        return;
    // Any invalid colour is stored as QColor(), which makes textColor() fall back to the default.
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

QSize QLineEditKx::sizeHint() const
{
    // The trailing extent is added without asking trailingShown(), unlike in updateTextMargins().
    // With no icon space, 100 px of text gives 126, and 50 px gives 76, raised to 120.
    const int w =
        fontMetrics().horizontalAdvance(text()) + 26 + m_chrome.leadingExtent() + m_chrome.trailingExtent();
    return QSize(std::max(120, w), fieldHeight());
}

QSize QLineEditKx::minimumSizeHint() const
{
    return QSize(80, fieldHeight());
}

void QLineEditKx::onTextChanged(const QString &text)
{
    // Text that is typed or set ends the warning; emptying the field leaves it in place.
    if (!text.isEmpty() && warning())
        clearWarning();
    updateTrailingButton();
    updateTextMargins();
    layoutTrailingButton();
}

bool QLineEditKx::event(QEvent *event)
{
    // The base class goes first so that the check below sees the palette after the reset.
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
    if (warning())
        clearWarning();
    QLineEdit::mousePressEvent(event);
}

void QLineEditKx::keyPressEvent(QKeyEvent *event)
{
    // enterPressed goes out before QLineEdit emits returnPressed, and without asking a validator.
    // A connected slot must not delete the field directly, since the base handler still runs on
    // it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit enterPressed(text());
    QLineEdit::keyPressEvent(event);
}

void QLineEditKx::focusInEvent(QFocusEvent *event)
{
    if (m_chrome.warningEndsOnFocusIn())
        clearWarning();
    QLineEdit::focusInEvent(event);
    relayout();
}

void QLineEditKx::focusOutEvent(QFocusEvent *event)
{
    m_chrome.noteFocusOut();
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
    // Only search mode pins the height again here. The relayout is needed in both modes, as the
    // trailing button is placed from the right edge.
    if (widgetOptions().searchLineEdits)
        applyHeight();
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
        // Colours must not be reapplied here: applyTextColors() sets the sheet and the palette,
        // which can raise these same events and recurse.
        applyHeight();
        updateGeometry();
        update();
        break;
    case QEvent::EnabledChange:
        relayout();
        updateGeometry();
        break;
    default: break;
    }
}

void QLineEditKx::paintEvent(QPaintEvent *event)
{
    const QRectF frame = frameRect();
    const FieldChrome::State state = m_chrome.state(hasFocus());
    {
        // The block ends this painter before QLineEdit::paintEvent() opens its own; two painters
        // cannot be active on one widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // This fades the frame and glow only. The base class paints the text with its own painter,
        // and the icon painter below starts at full opacity and is told the state instead.
        if (!state.enabled)
            painter.setOpacity(0.45);
        m_chrome.paintFrame(&painter, frame, m_chrome.fillColor(state), m_chrome.frameBorderColor(state));
        m_chrome.paintFocusGlow(&painter, frame, state);
    }

    QLineEdit::paintEvent(event);

    if (!leadingIcon().isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int size = leadingIconSize();
        m_chrome.paintLeadingIcon(&painter, QRect(FieldChrome::kInset, (fieldHeight() - size) / 2, size, size),
                                  state.enabled);
    }

    if (warning()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        m_chrome.paintWarningRing(&painter, frame);
        // The warning text stands where the input would be, so it is drawn only while the field is
        // empty.
        if (!warningText().isEmpty() && text().isEmpty()) {
            const int left = FieldChrome::kInset + m_chrome.leadingExtent();
            const int right =
                width() - FieldChrome::kInset - (m_chrome.trailingShown() ? m_chrome.trailingExtent() : 0);
            // In a field narrower than its insets and icons, right falls below left; the width is
            // then held at 0.
            m_chrome.paintWarningText(&painter, QRect(left, 0, std::max(0, right - left), fieldHeight()),
                                      Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
}
