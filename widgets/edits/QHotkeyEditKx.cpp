/*
 * Records a key combination in a read-only line edit, driven by focus. Gaining focus keeps a copy
 * of the current sequence and starts a capture; a key press then ends it through endCapture(),
 * unless the key is a lone modifier. Focus lost in mid-capture takes the same path as a cancel.
 * The text is never edited directly: updateDisplayText() derives it from the capture flag, the
 * placeholder and the stored sequence, so it has to run after these change. The frame is painted
 * by hand, and the base class then draws the text over it.
 */
#include "QHotkeyEditKx.h"
#include "widgets/WidgetsLog.h"

#include "widgets/FillHelpers.h"

#include <QDebug>
#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr int kHaloSpread = 3;

} // namespace

QHotkeyEditKx::QHotkeyEditKx(QWidget *parent)
    : QLineEdit(parent)
{
    setupAppearance();
}

void QHotkeyEditKx::setupAppearance()
{
    setFrame(false);
    setReadOnly(true);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover, true);
    setMouseTracking(true);
    // Focus starts a capture, so Tab must not give it: otherwise tabbing through a form would
    // begin recording.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setFixedSize(120, 32);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    QFont f = font();
    f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Monaco"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    setFont(f);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QColor(0x1A, 0x1E, 0x2E));
    setPalette(pal);
    setTextMargins(10, 0, 10, 0);
    // The application sheet's QLineEdit rules would paint their own border and
    // white background over the frame drawn here.
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    updateDisplayText();
}

QRectF QHotkeyEditKx::frameRect() const
{
    // With the fixed 120 x 32 size this gives a 114 x 26 frame at (3, 3).
    return QRectF(rect()).adjusted(kHaloSpread, kHaloSpread, -kHaloSpread, -kHaloSpread);
}

QSize QHotkeyEditKx::sizeHint() const
{
    return QSize(120, 32);
}

QSize QHotkeyEditKx::minimumSizeHint() const
{
    return QSize(120, 32);
}

void QHotkeyEditKx::setKeySequence(const QKeySequence &sequence)
{
    // Setting the same value again stops here, so two objects that mirror each other's sequence do
    // not signal in a loop.
    if (sequence == m_keySequence)
        return;
    m_keySequence = sequence;
    updateDisplayText();
    emit keySequenceChanged(m_keySequence);
}

void QHotkeyEditKx::setCapturePlaceholder(const QString &text)
{
    if (text == m_capturePlaceholder)
        return;
    m_capturePlaceholder = text;
    // Outside a capture the placeholder is not on screen; the next focusInEvent() picks up the new
    // text.
    if (m_capturing)
        updateDisplayText();
}

void QHotkeyEditKx::updateDisplayText()
{
    if (m_capturing) {
        setText(m_capturePlaceholder.isEmpty() ? tr("按下快捷键…") : m_capturePlaceholder);
        return;
    }
    setText(m_keySequence.isEmpty() ? QString() : m_keySequence.toString(QKeySequence::NativeText));
}

void QHotkeyEditKx::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // No caret and no selection in a capture field: only take focus.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void QHotkeyEditKx::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The copy is taken only when a capture begins, so a repeated focus event cannot replace the
    // value a cancel restores.
    if (!m_capturing) {
        m_savedSequence = m_keySequence;
        m_capturing = true;
        updateDisplayText();
        emit capturingChanged(true);
    }
    update();
}

void QHotkeyEditKx::focusOutEvent(QFocusEvent *event)
{
    // Reached with the flag set when focus leaves without a finishing key, such as a click on
    // another field. After a finishing key the flag is already false and nothing is cancelled.
    if (m_capturing)
        endCapture(true);
    QLineEdit::focusOutEvent(event);
    update();
}

void QHotkeyEditKx::keyPressEvent(QKeyEvent *event)
{
    qCDebug(lcWidgets) << "key" << Qt::hex << event->key();
    if (!m_capturing || !isEnabled()) {
        // An ignored key event goes on to the parent widget, so keys keep working there when no
        // capture runs.
        event->ignore();
        return;
    }
    event->accept();
    // Only the key is compared, not its modifiers: Ctrl+Return also cancels and Ctrl+Delete also
    // clears, so neither can be recorded.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: endCapture(true); break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: endCapture(false, QKeySequence()); break;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return; // a modifier alone never ends the capture
    // Key and modifier bits share one integer: Ctrl+K is 0x4B | 0x04000000 = 0x0400004B, which
    // QKeySequence reads as a single combination.
    default: endCapture(false, QKeySequence(event->key() | int(event->modifiers()))); break;
    }
    // Must follow endCapture(): clearing focus runs focusOutEvent(), which would cancel a capture
    // still open and lose the new key.
    clearFocus();
}

void QHotkeyEditKx::endCapture(bool cancelled, const QKeySequence &sequence)
{
    if (!m_capturing)
        return;
    // Cleared before any signal, so slots that ask isCapturing() get false and updateDisplayText()
    // shows the sequence instead of the prompt.
    m_capturing = false;
    if (cancelled) {
        m_keySequence = m_savedSequence;
        // Recording the combination already stored takes neither branch: only
        // capturingChanged(false) is sent.
        emit captureCancelled();
    } else if (sequence != m_keySequence) {
        m_keySequence = sequence;
        emit keySequenceChanged(m_keySequence);
    }
    updateDisplayText();
    emit capturingChanged(false);
    update();
}

void QHotkeyEditKx::enterEvent(QEvent *event)
{
    QLineEdit::enterEvent(event);
    update();
}

void QHotkeyEditKx::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    update();
}

void QHotkeyEditKx::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLineEdit::paintEvent() opens its own; two
        // painters may not be active on one widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool enabled = isEnabled();
        const bool focused = enabled && hasFocus();
        const bool hovered = enabled && underMouse() && !hasFocus();
        if (!enabled)
            p.setOpacity(0.45);
        const QColor fill = !enabled  ? QColor(245, 247, 251)
                            : hovered ? QColor(250, 251, 255)
                                      : QColor(250, 251, 252);
        const QRectF r = frameRect();
        // Growing the frame by the spread brings it back to the whole widget, and the radius grows
        // from 6 to 9 to keep the corners concentric.
        if (focused)
            fillRoundedRect(QColor(238, 242, 255), &p,
                            r.adjusted(-kHaloSpread, -kHaloSpread, kHaloSpread, kHaloSpread), 6 + kHaloSpread);
        const QColor border = hovered   ? QColor(207, 214, 227)
                              : focused ? QColor(74, 108, 247)
                                        : QColor(232, 234, 239);
        fillRoundedRect(border, &p, r, 6);
        // The border is a full rounded rectangle; covering it with a fill one pixel smaller on
        // each side, radius 5, leaves a 1 px ring.
        fillRoundedRect(fill, &p, r.adjusted(1, 1, -1, -1), 5);
    }
    QLineEdit::paintEvent(event);
}

void QHotkeyEditKx::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}
