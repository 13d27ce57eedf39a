/*
 * Draws a multi-line text field in three layers. event() paints the fill and leading icon on the
 * edit itself, paintEvent() lets the viewport draw the document and covers it while a warning is
 * set, and a child overlay paints the border and glow on top. State shared by these layers sits in
 * m_chrome, and changes to it end in refresh(), which redoes button, height, margins and overlay
 * before repainting. Warning changes first pass through warningUpdated(), which also swaps the
 * style sheet and emits the signals.
 */
#include "QTextEditKx.h"

#include "widgets/FillHelpers.h"

#include <QFocusEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kInset = FieldChrome::kInset;
const char *kWarningSheet = "QTextEdit { background: transparent; border: none; outline: none; }";
const char *kBareSheet = "QTextEdit { background: transparent; border: none; outline: none; }"
                         "QTextEdit:hover { background: transparent; border: none; }"
                         "QTextEdit:focus { background: transparent; border: none; }";

} // namespace

// Paints the frame border and focus glow above the document viewport, so the
// ring is never covered by the text area.
class QTextEditKxChromeOverlay : public QWidget
{
public:
    // Being a child of the edit, the overlay is deleted with it, so the raw back pointer does not
    // need clearing.
    explicit QTextEditKxChromeOverlay(QTextEditKx *edit)
        : QWidget(edit)
        , m_edit(edit)
    {}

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

QTextEditKx::QTextEditKx(QWidget *parent)
    : FieldChromeProperties(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover, true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setMouseTracking(true);
    // Pasted or dropped content is taken as plain text, so foreign fonts and colours stay out of
    // the document.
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

    connect(trailingButton(), &QToolButton::clicked, this, &QTextEditKx::trailingIconClicked);
    // Bound to the document the edit holds now; a document put in later with setDocument() would
    // need its own connection, or typing would neither clear the warning nor update the button.
    connect(document(), &QTextDocument::contentsChanged, this, &QTextEditKx::onDocumentContentsChanged);
    trailingButton()->raise();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The font and palette calls above already reach changeEvent() and so refresh() while
    // m_overlay is still null. That is why refresh() and layoutChromeOverlay() check the pointer.
    m_overlay = new QTextEditKxChromeOverlay(this);
    // The overlay covers the whole edit; without this attribute it would swallow clicks meant for
    // the text and the viewport.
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
    return m_chrome.frameRect(size());
}

bool QTextEditKx::isEmpty() const
{
    return document()->toPlainText().isEmpty();
}

void QTextEditKx::refresh()
{
    // The button comes first because the right margin depends on whether it is shown, and its
    // layout is skipped while it is hidden. The overlay comes last so that stacking is settled
    // before painting.
    updateTrailingButton();
    updateMinimumHeight();
    layoutChromeOverlay();
    // Edit, viewport and overlay are separate widgets with their own layers, so each gets its own
    // update request.
    update();
    viewport()->update();
    if (m_overlay)
        m_overlay->update();
}

void QTextEditKx::repaintChrome()
{
    // Hover alters neither sizes nor the document, so enter and leave events use this instead of a
    // full refresh().
    update();
    m_overlay->update();
}

void QTextEditKx::updateTrailingButton()
{
    m_chrome.updateTrailingButton(m_chromeEnabled, isEmpty());
}

int QTextEditKx::preferredHeight() const
{
    const QFontMetrics fm(font());
    const int lineHeight = std::max(fm.height(), fm.lineSpacing());
    const int lines = std::max(m_minimumLineCount, 1);
    // At a line height of 16, three lines give 3 * 16 + 26 = 74. One line at height 10 gives 36
    // and is raised to 38. Without chrome there is no padding and no floor.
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
    // Starts as zero margins, which is what takes the space back when chrome is switched off.
    QMargins m;
    if (m_chromeEnabled) {
        const int left = kInset + m_chrome.leadingExtent();
        const int right = kInset + (m_chrome.trailingShown() ? m_chrome.trailingExtent() : 0);
        m = QMargins(left, kInset, right, kInset);
    }
    // refresh() runs on every document change; skipping equal margins avoids laying the viewport
    // out again on each keystroke.
    if (viewportMargins() != m)
        setViewportMargins(m);
}

void QTextEditKx::layoutTrailingButton()
{
    QToolButton *button = trailingButton();
    // isHidden() rather than !isVisible(): a button already shown inside an edit that is not yet
    // on screen is not hidden, so it is placed before the window appears.
    if (button->isHidden())
        return;
    const int size = trailingIconSize();
    // Anchored to the right edge, so the position goes stale with each width change and
    // resizeEvent() has to call this again.
    button->setGeometry(width() - kInset - size, kInset, size, size);
    button->raise();
}

void QTextEditKx::layoutChromeOverlay()
{
    if (!m_overlay)
        return;
    if (m_overlay->geometry() != rect())
        m_overlay->setGeometry(rect());
    // The order matters: each raise() puts its widget on top, so the button ends above the overlay
    // and the overlay above the viewport.
    m_overlay->raise();
    trailingButton()->raise();
}

void QTextEditKx::setLeadingSvgIcon(const QString &source, const QColor &color)
{
    m_chrome.setLeadingSvgIcon(source, color);
    refresh();
}

void QTextEditKx::setTrailingSvgIcon(const QString &source, const QColor &color)
{
    m_chrome.setTrailingSvgIcon(source, color);
    refresh();
}

// --- setters ---------------------------------------------------------------

void QTextEditKx::setMinimumLineCount(int lines)
{
    lines = std::max(lines, 1);
    if (lines == m_minimumLineCount)
        return;
    m_minimumLineCount = lines;
    refresh();
    // Without chrome the minimum height stays 0 whatever the line count, so only this call tells
    // the parent layout that the size hint changed.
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
        trailingButton()->hide();
        setStyleSheet(QString::fromLatin1(kBareSheet));
    }
    refresh();
}

// --- warning ---------------------------------------------------------------

void QTextEditKx::applyWarningSheet()
{
    // With chrome off the bare sheet has to stay, so a warning set in that state must not replace
    // it.
    if (!m_chromeEnabled)
        return;
    setStyleSheet(warning() ? QString::fromLatin1(kWarningSheet) : QString());
}

void QTextEditKx::warningUpdated()
{
    applyWarningSheet();
    refresh();
    // Signals go last, when sheet and layout match the new state. Both are sent even if just one
    // value changed, so a receiver may get the value it already has.
    emit warningChanged(m_chrome.warning());
    emit warningTextChanged(m_chrome.warningText());
}

void QTextEditKx::setWarning(bool on, const QString &text)
{
    if (m_chrome.setWarning(on, text, isEmpty()))
        warningUpdated();
}

void QTextEditKx::setWarningText(const QString &text)
{
    if (m_chrome.setWarningText(text, isEmpty()))
        warningUpdated();
}

void QTextEditKx::clearWarning()
{
    if (m_chrome.clearWarning())
        warningUpdated();
}

void QTextEditKx::onDocumentContentsChanged()
{
    // Any edit that leaves text in the document ends the warning, while emptying the document
    // keeps it. The refresh below is still needed without a warning, since the trailing button
    // depends on emptiness.
    if (warning() && !isEmpty())
        clearWarning();
    refresh();
}

// --- events ----------------------------------------------------------------

void QTextEditKx::mousePressEvent(QMouseEvent *event)
{
    // While a warning is set the document is covered; clearing it before the base handler lets the
    // click act on text the user can see again.
    if (warning())
        clearWarning();
    QTextEdit::mousePressEvent(event);
}

void QTextEditKx::focusInEvent(QFocusEvent *event)
{
    if (m_chrome.warningEndsOnFocusIn())
        clearWarning();
    QTextEdit::focusInEvent(event);
    refresh();
}

void QTextEditKx::focusOutEvent(QFocusEvent *event)
{
    // m_chrome is told of the focus loss here and asked in focusInEvent() whether the warning ends
    // there.
    m_chrome.noteFocusOut();
    QTextEdit::focusOutEvent(event);
    refresh();
}

void QTextEditKx::enterEvent(QEvent *event)
{
    QTextEdit::enterEvent(event);
    repaintChrome();
}

void QTextEditKx::leaveEvent(QEvent *event)
{
    QTextEdit::leaveEvent(event);
    repaintChrome();
}

void QTextEditKx::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // No layout manages the overlay or the button, so both follow the new size by hand.
    layoutChromeOverlay();
    layoutTrailingButton();
    m_overlay->update();
}

void QTextEditKx::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    const QEvent::Type t = event->type();
    // A new font changes the line height and with it the minimum height and size hint; palette and
    // enabled changes affect the painted colours.
    if (t == QEvent::PaletteChange || t == QEvent::FontChange || t == QEvent::EnabledChange) {
        refresh();
        updateGeometry();
    }
}

QSize QTextEditKx::sizeHint() const
{
    // Extents of 14 or less in total stay at 160; 24 gives 170. The trailing extent counts without
    // asking trailingShown(), so the hint does not hinge on the button being visible.
    const int width = 146 + m_chrome.leadingExtent() + m_chrome.trailingExtent();
    return QSize(std::max(160, width), preferredHeight());
}

QSize QTextEditKx::minimumSizeHint() const
{
    return sizeHint();
}

// --- painting --------------------------------------------------------------

bool QTextEditKx::event(QEvent *event)
{
    // The chrome background and the leading icon belong to the edit itself,
    // around the viewport: they are painted from the edit's own paint event
    // (paintEvent() only serves the viewport).
    const bool result = QTextEdit::event(event);
    // Still inside delivery of the paint event, the only time a QPainter may open on a widget.
    // Running after the base call keeps the base's own drawing from covering the fill.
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
    const FieldChrome::State state = m_chrome.state(hasFocus());
    if (!state.enabled)
        p.setOpacity(0.45);
    fillRoundedRect(m_chrome.fillColor(state), &p, frameRect(), cornerRadius());
    const int size = leadingIconSize();
    m_chrome.paintLeadingIcon(&p, QRect(kInset, kInset, size, size), state.enabled);
}

void QTextEditKx::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (!m_chromeEnabled || !warning())
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Hides the document that the base class has just drawn, so message and text never overlap. A
    // warning without text leaves this plain area and the ring.
    p.fillRect(viewport()->rect(), backgroundColor());
    if (!warningText().isEmpty())
        m_chrome.paintWarningText(&p, viewport()->rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
}

void QTextEditKx::paintOverlay(QPainter *p) const
{
    if (!m_chromeEnabled)
        return;
    const QRectF frame = frameRect();
    const FieldChrome::State state = m_chrome.state(hasFocus());
    if (!state.enabled)
        p->setOpacity(0.45);
    // The warning ring replaces both glow and border, so a focused field with a warning shows no
    // focus colour.
    if (warning()) {
        m_chrome.paintWarningRing(p, frame);
        return;
    }
    m_chrome.paintFocusGlow(p, frame, state);
    m_chrome.paintBorderRing(p, frame, m_chrome.frameBorderColor(state));
}
