#include "QTextEditKx.h"

#include "widgets/SvgTint.h"
#include "widgets/FillHelpers.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kInset = 13;
const char *kTrailingButtonSheet =
    "QToolButton { border: none; background: transparent; border-radius: 4px; padding: 0; }"
    "QToolButton:hover { background: #e2e6ef; }"
    "QToolButton:pressed { background: #d8dde8; }"
    "QToolButton:disabled { background: transparent; }";
const char *kWarningSheet = "QTextEdit { background: transparent; border: none; outline: none; }";
const char *kBareSheet = "QTextEdit { background: transparent; border: none; outline: none; }"
                         "QTextEdit:hover { background: transparent; border: none; }"
                         "QTextEdit:focus { background: transparent; border: none; }";

QPainterPath roundedPath(const QRectF &rect, double radius)
{
    QPainterPath path;
    if (radius <= 0) {
        path.addRect(rect);
    } else {
        const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2.0);
        path.addRoundedRect(rect, r, r);
    }
    return path;
}

bool visible(const QColor &color)
{
    return color.isValid() && color.alpha() > 0;
}

// The band between rect grown by spread and rect itself.
void fillGlowRing(QPainter *p, const QRectF &rect, int radius, int spread, const QColor &color)
{
    if (spread <= 0 || !visible(color))
        return;
    const QPainterPath outer = roundedPath(rect.adjusted(-spread, -spread, spread, spread), radius + spread);
    p->fillPath(outer.subtracted(roundedPath(rect, radius)), color);
}

// A 1 px ring along the inside of rect.
void fillBorderRing(QPainter *p, const QRectF &rect, int radius, const QColor &color)
{
    if (!visible(color))
        return;
    const double r = std::min<double>(radius, std::min(rect.width(), rect.height()) / 2.0);
    const QPainterPath outer = roundedPath(rect, r);
    const QPainterPath inner = roundedPath(rect.adjusted(1, 1, -1, -1), std::max(r - 1, 0.0));
    p->fillPath(outer.subtracted(inner), color);
}

QColor hoverBorderFrom(const QColor &border)
{
    if (border.alpha() >= 240)
        return QColor(207, 214, 227);
    QColor c = border;
    c.setAlpha(std::min(border.alpha() + std::max(border.alpha() / 2, 16), 255));
    return c;
}

} // namespace

// Paints the frame border and focus glow above the document viewport, so the
// ring is never covered by the text area.
class QTextEditKxChromeOverlay : public QWidget
{
public:
    explicit QTextEditKxChromeOverlay(QTextEditKx *edit) : QWidget(edit), m_edit(edit) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_edit)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_edit->paintOverlay(&p);
    }

private:
    QTextEditKx *m_edit;
};

QTextEditKx::QTextEditKx(QWidget *parent) : QTextEdit(parent), m_trailingButton(new QToolButton(this))
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover, true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setMouseTracking(true);
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QColor(0x1A, 0x1E, 0x2E));
    pal.setColor(QPalette::PlaceholderText, QColor(0x8B, 0x90, 0xA0));
    setPalette(pal);

    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setStyleSheet(QStringLiteral("background: transparent; border: none;"));

    m_trailingButton->setAutoRaise(true);
    m_trailingButton->setCursor(Qt::PointingHandCursor);
    m_trailingButton->setFocusPolicy(Qt::NoFocus);
    m_trailingButton->setIconSize(QSize(12, 12));
    m_trailingButton->setStyleSheet(QString::fromLatin1(kTrailingButtonSheet));
    connect(m_trailingButton, &QToolButton::clicked, this, &QTextEditKx::trailingIconClicked);
    connect(document(), &QTextDocument::contentsChanged, this, &QTextEditKx::onDocumentContentsChanged);
    m_trailingButton->raise();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_overlay = new QTextEditKxChromeOverlay(this);
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_overlay->setAutoFillBackground(false);
    m_overlay->show();
    refresh();
}

QWidget *QTextEditKx::chromeOverlay() const
{
    return m_overlay;
}

QRectF QTextEditKx::frameRect() const
{
    // The glow ring lies around the frame, so the frame leaves the glow's
    // width free on every side.
    const int g = m_glowEnabled ? m_glowSpread : 0;
    return QRectF(rect()).adjusted(g, g, -g, -g);
}

void QTextEditKx::refresh()
{
    updateTrailingButton();
    updateMinimumHeight();
    layoutChromeOverlay();
    update();
    viewport()->update();
    if (m_overlay)
        m_overlay->update();
}

void QTextEditKx::updateTrailingButton()
{
    if (m_trailingIcon.isNull()) {
        m_trailingButton->hide();
        return;
    }
    m_trailingButton->setIcon(m_trailingIcon);
    const bool show = m_trailingButtonEnabled
                      && (!m_trailingIconAutoHide || !document()->toPlainText().isEmpty());
    m_trailingButton->setVisible(show && m_chromeEnabled);
    m_trailingButton->setEnabled(isEnabled());
}

int QTextEditKx::preferredHeight() const
{
    const QFontMetrics fm(font());
    const int lineHeight = std::max(fm.height(), fm.lineSpacing());
    const int lines = std::max(m_minimumLineCount, 1);
    return m_chromeEnabled ? std::max(lines * lineHeight + 26, 38) : lines * lineHeight;
}

void QTextEditKx::updateMinimumHeight()
{
    if (m_chromeEnabled) {
        const int h = preferredHeight();
        if (minimumHeight() != h)
            setMinimumHeight(h);
    } else if (minimumHeight() != 0) {
        setMinimumHeight(0);
    }
    updateViewportMargins();
    layoutTrailingButton();
}

void QTextEditKx::updateViewportMargins()
{
    QMargins m;
    if (m_chromeEnabled) {
        const int left = m_leadingIcon.isNull() ? kInset : m_leadingIconSize + 21;
        const int right = m_trailingIcon.isNull() || m_trailingButton->isHidden()
                              ? kInset
                              : m_trailingIconSize + 21;
        m = QMargins(left, kInset, right, kInset);
    }
    if (viewportMargins() != m)
        setViewportMargins(m);
}

void QTextEditKx::layoutTrailingButton()
{
    if (m_trailingButton->isHidden())
        return;
    m_trailingButton->setGeometry(width() - kInset - m_trailingIconSize, kInset, m_trailingIconSize,
                                  m_trailingIconSize);
    m_trailingButton->raise();
}

void QTextEditKx::layoutChromeOverlay()
{
    if (!m_overlay)
        return;
    if (m_overlay->geometry() != rect())
        m_overlay->setGeometry(rect());
    m_overlay->raise();
    m_trailingButton->raise();
}

QColor QTextEditKx::iconColor(const QColor &color) const
{
    return color.isValid() ? color : palette().color(QPalette::PlaceholderText);
}

void QTextEditKx::renderLeadingIcon()
{
    if (m_leadingSource.isEmpty())
        return;
    const QPixmap pm = tintedSvgPixmapSquare(m_leadingSource, iconColor(m_leadingColor), m_leadingIconSize, 0);
    m_leadingIcon = pm.isNull() ? QIcon() : QIcon(pm);
}

void QTextEditKx::renderTrailingIcon()
{
    if (m_trailingSource.isEmpty())
        return;
    const QPixmap pm = tintedSvgPixmapSquare(m_trailingSource, iconColor(m_trailingColor),
                                             std::max(m_trailingIconSize / 2, 8), 0);
    m_trailingIcon = pm.isNull() ? QIcon() : QIcon(pm);
}

void QTextEditKx::setLeadingSvgIcon(const QString &source, const QColor &color)
{
    m_leadingSource = source;
    m_leadingColor = color;
    m_leadingIcon = QIcon();
    renderLeadingIcon();
    refresh();
}

void QTextEditKx::setTrailingSvgIcon(const QString &source, const QColor &color)
{
    m_trailingSource = source;
    m_trailingColor = color;
    m_trailingIcon = QIcon();
    renderTrailingIcon();
    refresh();
}

// --- setters ---------------------------------------------------------------

void QTextEditKx::setGlowSpread(int spread)
{
    spread = std::max(spread, 0);
    if (spread == m_glowSpread)
        return;
    m_glowSpread = spread;
    update();
    m_overlay->update();
}

void QTextEditKx::setGlowEnabled(bool on)
{
    if (on == m_glowEnabled)
        return;
    m_glowEnabled = on;
    update();
    m_overlay->update();
}

#define KX_COLOR_SETTER(name, member)                                                              \
    void QTextEditKx::name(const QColor &color)                                                    \
    {                                                                                              \
        if (color == member)                                                                       \
            return;                                                                                \
        member = color;                                                                            \
        update();                                                                                  \
        m_overlay->update();                                                                       \
    }
KX_COLOR_SETTER(setGlowColor, m_glowColor)
KX_COLOR_SETTER(setBorderColor, m_borderColor)
KX_COLOR_SETTER(setFocusBorderColor, m_focusBorderColor)
KX_COLOR_SETTER(setBackgroundColor, m_backgroundColor)
KX_COLOR_SETTER(setHoverBackgroundColor, m_hoverBackgroundColor)
#undef KX_COLOR_SETTER

void QTextEditKx::setCornerRadius(int radius)
{
    radius = std::max(radius, 0);
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    update();
    m_overlay->update();
}

void QTextEditKx::setLeadingIcon(const QIcon &icon)
{
    m_leadingSource.clear();
    m_leadingColor = QColor();
    m_leadingIcon = icon;
    refresh();
}

void QTextEditKx::setTrailingIcon(const QIcon &icon)
{
    m_trailingSource.clear();
    m_trailingColor = QColor();
    m_trailingIcon = icon;
    refresh();
}

void QTextEditKx::setLeadingIconSize(int size)
{
    size = std::max(size, 0);
    if (size == m_leadingIconSize)
        return;
    m_leadingIconSize = size;
    renderLeadingIcon();
    refresh();
}

void QTextEditKx::setTrailingIconSize(int size)
{
    size = std::max(size, 0);
    if (size == m_trailingIconSize)
        return;
    m_trailingIconSize = size;
    const int icon = std::max(size / 2, 8);
    m_trailingButton->setIconSize(QSize(icon, icon));
    renderTrailingIcon();
    refresh();
}

void QTextEditKx::setLeadingIconOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (qFuzzyCompare(1.0 + opacity, 1.0 + m_leadingIconOpacity))
        return;
    m_leadingIconOpacity = opacity;
    update();
}

void QTextEditKx::setTrailingIconAutoHide(bool on)
{
    if (on == m_trailingIconAutoHide)
        return;
    m_trailingIconAutoHide = on;
    refresh();
}

void QTextEditKx::setMinimumLineCount(int lines)
{
    lines = std::max(lines, 1);
    if (lines == m_minimumLineCount)
        return;
    m_minimumLineCount = lines;
    refresh();
    updateGeometry();
}

void QTextEditKx::setChromeEnabled(bool on)
{
    if (on == m_chromeEnabled)
        return;
    m_chromeEnabled = on;
    m_overlay->setVisible(on);
    if (on) {
        applyWarningSheet();
    } else {
        document()->setDocumentMargin(0);
        m_trailingButton->hide();
        setStyleSheet(QString::fromLatin1(kBareSheet));
    }
    refresh();
}

// --- warning ---------------------------------------------------------------

void QTextEditKx::applyWarningSheet()
{
    if (!m_chromeEnabled)
        return;
    setStyleSheet(m_warning ? QString::fromLatin1(kWarningSheet) : QString());
}

void QTextEditKx::hidePlaceholder()
{
    if (m_placeholderHidden)
        return;
    m_savedPlaceholder = placeholderText();
    setPlaceholderText(QString());
    m_placeholderHidden = true;
}

void QTextEditKx::restorePlaceholder()
{
    if (!m_placeholderHidden)
        return;
    setPlaceholderText(m_savedPlaceholder);
    m_savedPlaceholder.clear();
    m_placeholderHidden = false;
}

void QTextEditKx::setWarning(bool on, const QString &text)
{
    const QString message = on ? text : QString();
    if (on == m_warning && message == m_warningText)
        return;
    m_warning = on;
    m_warningText = message;
    m_warnedAtFocusOut = false;
    if (m_warning && !m_warningText.isEmpty() && document()->toPlainText().isEmpty())
        hidePlaceholder();
    else if (!m_warning)
        restorePlaceholder();
    applyWarningSheet();
    refresh();
    emit warningChanged(m_warning);
    emit warningTextChanged(m_warningText);
}

void QTextEditKx::setWarningText(const QString &text)
{
    if (text == m_warningText)
        return;
    m_warningText = text;
    m_warning = !text.isEmpty();
    m_warnedAtFocusOut = false;
    if (m_warning && document()->toPlainText().isEmpty())
        hidePlaceholder();
    else if (!m_warning)
        restorePlaceholder();
    applyWarningSheet();
    refresh();
    emit warningChanged(m_warning);
    emit warningTextChanged(m_warningText);
}

void QTextEditKx::clearWarning()
{
    if (!m_warning && m_warningText.isEmpty())
        return;
    m_warning = false;
    m_warningText.clear();
    m_warnedAtFocusOut = false;
    restorePlaceholder();
    applyWarningSheet();
    refresh();
    emit warningChanged(false);
    emit warningTextChanged(QString());
}

void QTextEditKx::onDocumentContentsChanged()
{
    if (m_warning && !document()->toPlainText().isEmpty())
        clearWarning();
    refresh();
}

// --- events ----------------------------------------------------------------

void QTextEditKx::mousePressEvent(QMouseEvent *event)
{
    if (m_warning)
        clearWarning();
    QTextEdit::mousePressEvent(event);
}

void QTextEditKx::focusInEvent(QFocusEvent *event)
{
    if (m_warning && m_warnedAtFocusOut)
        clearWarning();
    QTextEdit::focusInEvent(event);
    refresh();
}

void QTextEditKx::focusOutEvent(QFocusEvent *event)
{
    if (m_warning)
        m_warnedAtFocusOut = true;
    QTextEdit::focusOutEvent(event);
    refresh();
}

void QTextEditKx::enterEvent(QEvent *event)
{
    QTextEdit::enterEvent(event);
    update();
    m_overlay->update();
}

void QTextEditKx::leaveEvent(QEvent *event)
{
    QTextEdit::leaveEvent(event);
    update();
    m_overlay->update();
}

void QTextEditKx::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    layoutChromeOverlay();
    layoutTrailingButton();
    m_overlay->update();
}

void QTextEditKx::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    const QEvent::Type t = event->type();
    if (t == QEvent::PaletteChange || t == QEvent::FontChange || t == QEvent::EnabledChange) {
        refresh();
        updateGeometry();
    }
}

QSize QTextEditKx::sizeHint() const
{
    int width = 146;
    if (!m_leadingIcon.isNull())
        width += m_leadingIconSize + 8;
    if (!m_trailingIcon.isNull())
        width += m_trailingIconSize + 8;
    return QSize(std::max(160, width), preferredHeight());
}

QSize QTextEditKx::minimumSizeHint() const
{
    return sizeHint();
}

// --- painting --------------------------------------------------------------

bool QTextEditKx::isHovered() const
{
    return isEnabled() && underMouse() && !hasFocus() && !m_warning;
}

bool QTextEditKx::event(QEvent *event)
{
    // The chrome background and the leading icon belong to the edit itself,
    // around the viewport: they are painted from the edit's own paint event
    // (paintEvent() only serves the viewport).
    const bool result = QTextEdit::event(event);
    if (event->type() == QEvent::Paint && m_chromeEnabled)
        paintChromeBackground();
    return result;
}

void QTextEditKx::paintChromeBackground()
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        p.setOpacity(0.45);
    fillRoundedRect(isHovered() ? m_hoverBackgroundColor : m_backgroundColor, &p, frameRect(), m_cornerRadius);

    if (m_leadingIcon.isNull())
        return;
    double opacity = m_leadingIconOpacity;
    if (!isEnabled())
        opacity *= 0.45;
    p.setOpacity(opacity);
    const QRect square(kInset, kInset, m_leadingIconSize, m_leadingIconSize);
    if (!m_leadingSource.isEmpty()) {
        const QPixmap pm = tintedSvgPixmapSquare(m_leadingSource, iconColor(m_leadingColor),
                                                 m_leadingIconSize, p.device()->devicePixelRatioF());
        if (!pm.isNull())
            p.drawPixmap(square, pm);
    } else {
        m_leadingIcon.paint(&p, square, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled,
                            QIcon::Off);
    }
}

void QTextEditKx::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (!m_chromeEnabled || !m_warning)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(viewport()->rect(), m_backgroundColor);
    if (!m_warningText.isEmpty()) {
        p.setFont(font());
        p.setPen(m_warningTextColor);
        p.drawText(viewport()->rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_warningText);
    }
}

void QTextEditKx::paintOverlay(QPainter *p) const
{
    if (!m_chromeEnabled)
        return;
    const QRectF r = frameRect();
    const bool enabled = isEnabled();
    const bool focused = enabled && hasFocus() && !m_warning;
    const bool hovered = isHovered();
    if (!enabled)
        p->setOpacity(0.45);
    if (m_warning) {
        if (m_glowEnabled && m_glowSpread > 0)
            fillGlowRing(p, r, m_cornerRadius, m_glowSpread, m_backgroundColor);
        fillBorderRing(p, r, m_cornerRadius, m_backgroundColor);
        fillBorderRing(p, r, m_cornerRadius, m_warningBorderColor);
        return;
    }
    if (focused && m_glowEnabled)
        fillGlowRing(p, r, m_cornerRadius, m_glowSpread, m_glowColor);
    const QColor border = focused ? m_focusBorderColor : hovered ? hoverBorderFrom(m_borderColor) : m_borderColor;
    fillBorderRing(p, r, m_cornerRadius, border);
}
