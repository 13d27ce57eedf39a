/*
 * Keeps a valid QTime and treats the text as an editable view of it. Typed text becomes a value
 * only through commitText(), which parses it and hands the result to applyTime(), or puts the
 * stored time back when parsing fails. Steps and section moves commit first, so unfinished typing
 * counts. Because rewriting the text moves the cursor, the section is read before a commit and
 * selected after it.
 */
#include "QTimeEditKx.h"

#include "widgets/edits/DateTimeEditRules.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

QTimeEditKx::QTimeEditKx(int hour, int minute, int second, QWidget *parent)
    : QLineEditKx(parent)
{
    // Each part is clamped by itself, without carrying over: (25, -5, 70) becomes 23:00:59.
    m_time = QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59), std::clamp(second, 0, 59));
    if (!m_time.isValid())
        m_time = QTime(0, 0, 0);

    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTrailingIconAutoHide(false);
    setTrailingButtonAllowed(true);
    setTrailingSvgIcon(QStringLiteral(":/Img/res/colorsvg/tool-clock.svg"), QColor(0x8B, 0x90, 0xA0));
    setTrailingIconSize(20);
    connect(this, &QLineEdit::editingFinished, this, &QTimeEditKx::onEditingFinished);
    writeText();
    if (width() > 0)
        relayout();
}

void QTimeEditKx::writeText()
{
    // While this is set, onEditingFinished() does nothing, so the field's own rewrite is not taken
    // for user input.
    m_writing = true;
    setText(m_time.toString(m_displayFormat));
    m_writing = false;
}

void QTimeEditKx::applyTime(const QTime &time, bool notify)
{
    const QTime t = time.isValid() ? time : QTime(0, 0, 0);
    const QTime old = m_time;
    m_time = t;
    // Written even when the value is unchanged, so a time typed in another accepted spelling
    // returns to the display format.
    writeText();
    if (notify && t != old) {
        emit timeChanged(m_time);
        emit sigTextChanged(text());
    }
}

void QTimeEditKx::setTime(const QTime &time)
{
    applyTime(time, true);
}

void QTimeEditKx::setDisplayFormat(const QString &format)
{
    if (format.isEmpty() || format == m_displayFormat)
        return;
    m_displayFormat = format;
    writeText();
}

bool QTimeEditKx::commitText(bool notify)
{
    const QTime t = dtedit::parseTime(text(), m_displayFormat);
    if (!t.isValid()) {
        writeText();
        return false;
    }
    applyTime(t, notify);
    return true;
}

void QTimeEditKx::onEditingFinished()
{
    if (!m_writing)
        commitText(true);
}

int QTimeEditKx::currentSection() const
{
    return dtedit::timeSectionAt(text(), cursorPosition());
}

void QTimeEditKx::selectSection(int section)
{
    const dtedit::Range r = dtedit::timeSectionRange(text(), section);
    setSelection(r.start, r.length);
}

void QTimeEditKx::stepBy(int step)
{
    if (step == 0)
        return;
    // Rewriting the text moves the cursor to the end: take the section first.
    const int section = currentSection();
    // Takes over pending typing without a signal, so one step reports once: with 10:00:00 stored
    // and 11:00:00 typed, Up on the hours gives 12:00:00 and a single timeChanged().
    commitText(false);
    applyTime(dtedit::stepTime(m_time, section, step), true);
    selectSection(section);
}

void QTimeEditKx::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly()) {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            stepBy(event->key() == Qt::Key_Up ? 1 : -1);
            event->accept();
            return;
        }
        // With Shift, Ctrl or Alt held, the arrows keep the line edit's own selection and word
        // movement.
        const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
            // Rewriting the text moves the cursor to the end: keep it where it was.
            const int position = cursorPosition();
            const int section = currentSection();
            commitText(false);
            setCursorPosition(std::min(position, int(text().size())));
            // At the outer sections there is no neighbour, so the key falls through to the base
            // class and moves the cursor from the restored position.
            if (event->key() == Qt::Key_Left && section > 0) {
                selectSection(section - 1);
                event->accept();
                return;
            }
            if (event->key() == Qt::Key_Right && section < 2) {
                selectSection(section + 1);
                event->accept();
                return;
            }
        }
    }
    QLineEditKx::keyPressEvent(event);
}

void QTimeEditKx::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // Focus is required so that scrolling a page past the field does not alter the time. Only the
    // sign of delta counts: 120 and 240 both step by one.
    if (hasFocus() && !isReadOnly() && delta != 0) {
        stepBy(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QLineEditKx::wheelEvent(event);
}

void QTimeEditKx::mousePressEvent(QMouseEvent *event)
{
    // The base class has to place the cursor first, since currentSection() reads the section from
    // it.
    QLineEditKx::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && !isReadOnly())
        selectSection(currentSection());
}

void QTimeEditKx::focusOutEvent(QFocusEvent *event)
{
    // The base handler may emit editingFinished and commit again; by then text and value agree, so
    // no second timeChanged() follows.
    commitText(true);
    QLineEditKx::focusOutEvent(event);
}

QSize QTimeEditKx::sizeHint() const
{
    QSize s = QLineEditKx::sizeHint();
    s.setWidth(std::max(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 60));
    return s;
}
