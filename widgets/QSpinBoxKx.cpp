/*
 * Combines a line edit and two step buttons into one integer field. Buttons, arrow keys and the
 * wheel go through setValue(), typed text through commitText(); both end in storeClamped(), which
 * limits the value and emits valueChanged(), then syncText() and updateStepButtons(). The value is
 * the master copy and the text follows it. The m_updating flag separates text written by the code
 * from text typed by the user. The frame and arrows are painted by this widget, beneath its
 * transparent children.
 */
#include "QSpinBoxKx.h"

#include "widgets/FillHelpers.h"

#include <QEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

QSpinBoxKx::QSpinBoxKx(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(74, 32);

    // These bounds follow setMinimum() and setMaximum() later, so the validator and the stored
    // range must be changed together.
    m_validator = new QIntValidator(1, 99, this);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setAutoFillBackground(false);
    m_edit->setAttribute(Qt::WA_TranslucentBackground);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setValidator(m_validator);
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; margin: 0; }"));
    QFont f = m_edit->font();
    f.setPixelSize(13);
    m_edit->setFont(f);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QColor(26, 30, 46));
    m_edit->setPalette(pal);

    const QString buttonSheet =
        QStringLiteral("QToolButton { border: none; background: transparent; margin: 0; padding: 0; }"
                       "QToolButton:hover { background: rgba(74, 108, 247, 0.08); }"
                       "QToolButton:pressed { background: rgba(74, 108, 247, 0.16); }"
                       "QToolButton:disabled { background: transparent; }");
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    for (QToolButton *b : {m_up, m_down}) {
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(buttonSheet);
        // The arrows are painted by this widget, not by the buttons, so it has to see their mouse
        // events to repaint.
        b->installEventFilter(this);
    }
    m_edit->installEventFilter(this);
    connect(m_up, &QToolButton::clicked, this, &QSpinBoxKx::onStepUp);
    connect(m_down, &QToolButton::clicked, this, &QSpinBoxKx::onStepDown);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // An empty field is skipped here, so the user can clear it and type a new number.
        if (!m_updating && !text.trimmed().isEmpty())
            commitText(false);
    });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { commitText(true); });

    // Both calls need the edit and the buttons to exist, so they come last.
    syncText();
    layoutChildren();
}

// Stores the value before emitting, so a slot reads the new one. The text is still the old one at
// that moment; callers refresh it afterwards.
void QSpinBoxKx::storeClamped(int value, bool notify)
{
    const int v = std::max(m_minimum, std::min(value, m_maximum));
    const bool changed = v != m_value;
    m_value = v;
    if (changed && notify)
        emit valueChanged(m_value);
}

void QSpinBoxKx::setMinimum(int m)
{
    // The minimum stops at the maximum, so the range is never turned around: with a maximum of 99,
    // a request for 120 gives 99.
    m = std::min(m, m_maximum);
    if (m == m_minimum)
        return;
    m_minimum = m;
    m_validator->setBottom(m);
    // A value moved by a range change is stored without valueChanged(); a caller that needs it has
    // to read it back. setMaximum() does the same.
    storeClamped(m_value, false);
    syncText();
    updateStepButtons();
}

void QSpinBoxKx::setMaximum(int m)
{
    m = std::max(m, m_minimum);
    if (m == m_maximum)
        return;
    m_maximum = m;
    m_validator->setTop(m);
    storeClamped(m_value, false);
    syncText();
    updateStepButtons();
}

void QSpinBoxKx::setSingleStep(int step)
{
    // A step of 0 or less would make the buttons do nothing or run backwards.
    m_singleStep = std::max(1, step);
}

void QSpinBoxKx::setValue(int value)
{
    storeClamped(value, true);
    // Runs after the signal and reads m_value afresh, so if a slot has set yet another value, that
    // one is shown.
    syncText();
    updateStepButtons();
}

void QSpinBoxKx::setStepperVisible(bool visible)
{
    if (visible == m_stepperVisible)
        return;
    m_stepperVisible = visible;
    // The 18 px difference is the button column that layoutChildren() places at the right.
    setFixedWidth(visible ? 74 : 56);
    layoutChildren();
}

void QSpinBoxKx::onStepUp()
{
    if (isEnabled())
        setValue(m_value + m_singleStep);
}

void QSpinBoxKx::onStepDown()
{
    if (isEnabled())
        setValue(m_value - m_singleStep);
}

QSize QSpinBoxKx::sizeHint() const
{
    return QSize(m_stepperVisible ? 74 : 56, 32);
}

QSize QSpinBoxKx::minimumSizeHint() const
{
    return sizeHint();
}

void QSpinBoxKx::layoutChildren()
{
    const int W = width();
    const int H = height();
    const int c = std::max(56, m_stepperVisible ? W - 18 : W);
    const int h = std::max(1, H - 2);
    // QRect built from two points includes both corners. At 74 x 32, c is 56 and h is 30: the edit
    // spans x 1 to 54, the buttons x 56 to 73, the upper one y 1 to 15 and the lower one y 16 to
    // 30.
    m_edit->setGeometry(QRect(QPoint(1, 1), QPoint(c - 2, h)));
    if (m_stepperVisible) {
        m_up->setGeometry(QRect(QPoint(c, 1), QPoint(c + 17, h / 2)));
        m_down->setGeometry(QRect(QPoint(c, h / 2 + 1), QPoint(c + 17, h)));
        m_up->show();
        m_down->show();
    } else {
        m_up->hide();
        m_down->hide();
    }
    updateStepButtons();
    update();
}

void QSpinBoxKx::commitText(bool finished)
{
    if (m_updating)
        return;
    const QString text = m_edit->text().trimmed();
    if (text.isEmpty()) {
        // While typing an empty field is left alone; when editing ends the
        // value comes back.
        if (finished)
            syncText();
        return;
    }
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    // Text that is no decimal number, or is too large for an int, is replaced by the current
    // value.
    if (!ok) {
        syncText();
        return;
    }
    // A number below the minimum may be the first digits of a valid one
    // (minimum 10, typing 15): it is clamped only when editing ends.
    if (!finished && number < m_minimum)
        return;
    storeClamped(number, true);
    // Also tidies the spelling, so 07 becomes 7.
    syncText();
    updateStepButtons();
}

void QSpinBoxKx::syncText()
{
    // setText() emits textChanged() at once, and without the flag that would lead straight back
    // into commitText().
    m_updating = true;
    const QString text = QString::number(m_value);
    // Equal text is left alone because setText() would move the cursor to the end.
    if (m_edit->text() != text)
        m_edit->setText(text);
    m_updating = false;
}

void QSpinBoxKx::updateStepButtons()
{
    // Each button goes dead at its own limit, where a step would change nothing.
    m_up->setEnabled(isEnabled() && m_value < m_maximum);
    m_down->setEnabled(isEnabled() && m_minimum < m_value);
}

bool QSpinBoxKx::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_up || watched == m_down) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::Enter
            || type == QEvent::Leave)
            update();
    } else if (watched == m_edit) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // The line edit holds the focus, so the arrow keys are caught here; returning true
                // keeps the edit from handling them too.
                if (isEnabled())
                    setValue(m_value + (key == Qt::Key_Up ? m_singleStep : -m_singleStep));
                return true;
            }
        } else if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            // QLineEdit emits editingFinished() only for text its validator accepts. This call
            // also settles an empty field or a number below the minimum when focus leaves.
            commitText(true);
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QSpinBoxKx::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (isEnabled() && underMouse() && delta != 0) {
        // Only the sign of the delta counts, so a delta of 240 is still one step.
        setValue(m_value + (delta > 0 ? m_singleStep : -m_singleStep));
        event->accept();
        return;
    }
    // An ignored wheel event passes on to the parent, which may scroll with it.
    event->ignore();
}

void QSpinBoxKx::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void QSpinBoxKx::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_edit->setEnabled(isEnabled());
        updateStepButtons();
        update();
    }
}

void QSpinBoxKx::drawStepArrow(QPainter &painter, QToolButton *button, bool up)
{
    QColor c(139, 144, 160);
    if (!isEnabled())
        c.setAlpha(120);
    else if (button->isDown() || button->underMouse())
        c = QColor(74, 108, 247);
    const QRect r = button->geometry();
    // For the upper button at (56, 1), 18 x 15, the centre is (65, 8): the tip lands at y 6 and
    // the feet at y 9.5.
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    QPainterPath path;
    if (up) {
        path.moveTo(cx - 3.5, cy + 1.5);
        path.lineTo(cx, cy - 2);
        path.lineTo(cx + 3.5, cy + 1.5);
    } else {
        path.moveTo(cx - 3.5, cy - 1.5);
        path.lineTo(cx, cy + 2);
        path.lineTo(cx + 3.5, cy - 1.5);
    }
    painter.setPen(QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void QSpinBoxKx::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    const bool enabled = isEnabled();
    const bool focused = enabled && m_edit->hasFocus();
    // Focus takes precedence, so a focused field keeps its look under the pointer.
    const bool hovered = enabled && underMouse() && !focused;
    if (!enabled)
        painter.setOpacity(0.45);
    QColor background = Qt::white;
    QColor border(232, 234, 239);
    if (hovered) {
        background = QColor(250, 251, 255);
        border = QColor(207, 214, 227);
    } else if (focused) {
        background = QColor(238, 242, 255);
        border = QColor(74, 108, 247);
    } else if (!enabled) {
        background = QColor(245, 247, 251);
    }
    // The border is two fills rather than a stroke: the second, inset by 1 px with radius 5
    // instead of 6, leaves an even ring of the first.
    fillRoundedRect(border, &painter, QRectF(rect()), 6);
    fillRoundedRect(background, &painter, QRectF(rect()).adjusted(1, 1, -1, -1), 5);
    if (m_stepperVisible) {
        // The separator sits on the first button column, x 56 at width 74, and has to match c in
        // layoutChildren().
        const int x = std::max(width() - 1 - 17, 56);
        painter.setPen(QColor(232, 234, 239));
        painter.drawLine(x, 5, x, height() - 5);
        drawStepArrow(painter, m_up, true);
        drawStepArrow(painter, m_down, false);
    }
    painter.restore();
}
