/*
 * A line edit whose text shows a stored date, with a calendar popup built at its first opening.
 * Typed text comes in through commitText and picked days through onCalendarClicked; both end in
 * applyDate, which clamps and stores the date, rewrites the text, updates the calendar and signals
 * a change. The range setters send the current date down the same path. The popup paints its own
 * shadow and hands the focus back to the field when it hides.
 */
#include "QDateEditKx.h"

#include "widgets/TranslucentWindow.h"
#include "widgets/edits/DateTimeEditRules.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *kCalendarSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<rect x=\"3\" y=\"5\" width=\"18\" height=\"16\" rx=\"2\"/><path d=\"M16 3v4M8 3v4M3 11h18\"/></svg>";

const char *kCalendarSheet =
    "QCalendarWidget { background: transparent; }"
    "QCalendarWidget QWidget#qt_calendar_navigationbar {  background: #4a6cf7; border-top-left-radius: 10px; "
    "border-top-right-radius: 10px; min-height: 36px;}"
    "QCalendarWidget QToolButton {  color: #ffffff; background: transparent; border: none; border-radius: 6px;  "
    "padding: 4px 8px; font-weight: 600;}"
    "QCalendarWidget QToolButton:hover { background: rgba(255,255,255,0.18); }"
    "QCalendarWidget QToolButton#qt_calendar_prevmonth,QCalendarWidget QToolButton#qt_calendar_nextmonth {  "
    "qproperty-iconSize: 14px; width: 28px; height: 28px;}"
    "QCalendarWidget QSpinBox {  color: #ffffff; background: transparent; border: none; "
    "selection-background-color: #3d5afe;}"
    "QCalendarWidget QAbstractItemView {  background: #ffffff; selection-background-color: #4a6cf7; "
    "selection-color: #ffffff;  outline: none; font-size: 12px; color: #1a1e2e;  alternate-background-color: "
    "#ffffff;}"
    "QCalendarWidget QAbstractItemView:enabled:hover {  background: #eef2ff;}"
    "QCalendarWidget QWidget { alternate-background-color: #ffffff; }";

} // namespace

// The shadowed window that holds the calendar; a child window of its field.
class DateEditKxPopup : public QWidget
{
public:
    // Qt::Popup closes the window on a click outside it. The field is its parent and so owns it.
    explicit DateEditKxPopup(QDateEditKx *field)
        : QWidget(field, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
        , m_field(field)
        , m_calendar(new QCalendarWidget(this))
    {
        TranslucentWindow::attach(this, TranslucentWindow::roundedPanel(QMargins(8, 8, 8, 8), 12),
                                  QColor(232, 234, 239));
        setAutoFillBackground(false);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setNavigationBarVisible(true);
        m_calendar->setGridVisible(false);
        m_calendar->setStyleSheet(QString::fromLatin1(kCalendarSheet));
        // The navigation bar fills itself from the palette's highlight, which
        // the sheet's background rule does not reach: give it the accent too.
        if (auto *bar = m_calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"))) {
            QPalette pal = bar->palette();
            pal.setColor(QPalette::Highlight, QColor(0x4A, 0x6C, 0xF7));
            bar->setPalette(pal);
        }
        auto *layout = new QVBoxLayout(this);
        // These margins make the window 16 px wider and 18 px higher than the calendar. showFor
        // and dtedit::datePopupPosition count on the same numbers, so change them together.
        layout->setContentsMargins(8, 8, 8, 10);
        layout->setSpacing(0);
        layout->addWidget(m_calendar);
    }

    QCalendarWidget *calendar() const { return m_calendar; }

    void showFor(const QDate &date)
    {
        m_calendar->setSelectedDate(date);
        // Selecting a date that is already selected need not turn the page, so the month is set
        // too; otherwise the popup could reopen on a month the user had browsed to.
        m_calendar->setCurrentPage(date.year(), date.month());
        const QSize hint = m_calendar->sizeHint();
        // The calendar gets at least 268 x 248 px, and its final size is needed before the
        // position can be worked out.
        const int w = std::max(hint.width(), 268);
        const int h = std::max(hint.height(), 248);
        m_calendar->setFixedSize(w, h);

        const QPoint below = m_field->mapToGlobal(QPoint(0, m_field->height() + 4));
        const QPoint above = m_field->mapToGlobal(QPoint(0, -4));
        QScreen *screen = m_field->screen();
        // A null rectangle tells datePopupPosition that no screen is known; it then leaves the
        // place below the field uncorrected.
        const QRect available = screen ? screen->availableGeometry() : QRect();
        const QPoint pos = dtedit::datePopupPosition(below, above, QSize(w, h), available);

        adjustSize();
        // Calendar plus layout margins: 268 x 248 gives a window of 284 x 266.
        setFixedSize(w + 16, h + 18);
        move(pos);
        show();
        raise();
        activateWindow();
        // From here on keys go to the calendar and not to the field, which is why the field
        // filters the calendar's events for Escape.
        m_calendar->setFocus();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF panel = QRectF(rect()).adjusted(8, 8, -8, -8);
        p.setPen(Qt::NoPen);
        const int alphas[] = {40, 30, 20, 10};
        // Paints the widest ring first. Ring k reaches k px out at the sides, k - 1 above and k +
        // 1 below, so k = 4 gives 4, 3 and 5 px and the shadow sits slightly low. The translucent
        // fills overlap, which darkens it towards the panel.
        for (int k = 4; k >= 1; --k) {
            p.setBrush(QColor(26, 30, 46, alphas[4 - k]));
            const QRectF r = panel.translated(-k, 1 - k).adjusted(0, 0, 2 * k, 2 * k);
            p.drawRoundedRect(r, 12 + 0.3 * k, 12 + 0.3 * k);
        }
        // The opaque panel goes on last and covers the inner part of the shadow fills.
        p.setPen(QPen(QColor(232, 234, 239), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(panel, 12, 12);
    }

    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        // Runs however the popup was closed, by a pick, Escape or a click outside, so typing can
        // go on in the field.
        m_field->setFocus(Qt::PopupFocusReason);
    }

private:
    QDateEditKx *m_field;
    QCalendarWidget *m_calendar;
};

QDateEditKx::QDateEditKx(QWidget *parent)
    : QLineEditKx(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTrailingIconAutoHide(false);
    setTrailingButtonAllowed(true);
    setTrailingSvgIcon(QString::fromLatin1(kCalendarSvg), QColor(139, 144, 160));
    setTrailingIconSize(22);
    QToolButton *button = trailingButton();
    // Takes the button's click away from the trailingIconClicked signal; here it toggles the
    // calendar instead.
    disconnect(button, &QToolButton::clicked, this, &QLineEditKx::trailingIconClicked);
    connect(button, &QToolButton::clicked, this, &QDateEditKx::onTrailingClicked);
    connect(this, &QLineEdit::editingFinished, this, &QDateEditKx::onEditingFinished);
    writeText();
    if (width() > 0)
        relayout();
}

QWidget *QDateEditKx::popup() const
{
    return m_popup;
}

void QDateEditKx::writeText()
{
    // While the flag is set, onEditingFinished ignores the edit, so text written by the field
    // itself is not committed as input.
    m_writing = true;
    setText(m_date.toString(m_displayFormat));
    m_writing = false;
}

// The text is rewritten even when the date stays the same. With a maximum of 2024-12-31 already
// set as the date, typing 2025-02-01 clamps to that day again: no signal, but the typed text must
// go.
void QDateEditKx::applyDate(const QDate &date)
{
    const QDate d = dtedit::clampDate(date, m_minimumDate, m_maximumDate, m_date);
    const bool changed = d != m_date;
    m_date = d;
    writeText();
    // Null until the first opening. Selecting from code does not emit clicked or activated, so
    // this does not come back through onCalendarClicked.
    if (m_calendar)
        m_calendar->setSelectedDate(d);
    if (changed) {
        // Emitted last, so a connected slot finds date, text and calendar in step.
        emit dateChanged(m_date);
        emit dateTimeChanged(QDateTime(m_date, QTime(0, 0, 0, 0), Qt::LocalTime));
    }
}

void QDateEditKx::setDate(const QDate &date)
{
    // Today is put in here because clampDate would answer an invalid date with the current one.
    applyDate(date.isValid() ? date : QDate::currentDate());
}

void QDateEditKx::setMinimumDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_minimumDate = date;
    // The new bound pushes the other along so that the range never turns empty: a minimum of
    // 2025-01-01 against a maximum of 2024-12-31 moves the maximum to 2025-01-01.
    if (m_maximumDate < date)
        m_maximumDate = date;
    if (m_calendar)
        m_calendar->setDateRange(m_minimumDate, m_maximumDate);
    // Clamps the current date to the new range; signals go out only if that moves it.
    applyDate(m_date);
}

void QDateEditKx::setMaximumDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_maximumDate = date;
    // The mirror case: a maximum below the minimum pulls the minimum down to it.
    if (m_minimumDate > date)
        m_minimumDate = date;
    if (m_calendar)
        m_calendar->setDateRange(m_minimumDate, m_maximumDate);
    applyDate(m_date);
}

void QDateEditKx::setDisplayFormat(const QString &format)
{
    if (format.isEmpty() || format == m_displayFormat)
        return;
    m_displayFormat = format;
    // Only the view changes, so no signal is sent. Typed text not yet committed is replaced by the
    // stored date.
    writeText();
}

void QDateEditKx::setCalendarPopup(bool on)
{
    m_calendarPopup = on;
    setTrailingButtonAllowed(on);
    // openPopup refuses while the option is off, so a calendar that is already open is closed as
    // well.
    if (!on)
        hidePopup();
}

bool QDateEditKx::commitText()
{
    const QDate d = dtedit::parseDate(text(), m_displayFormat);
    if (!d.isValid()) {
        writeText();
        return false;
    }
    applyDate(d);
    return true;
}

void QDateEditKx::onEditingFinished()
{
    if (!m_writing)
        commitText();
}

void QDateEditKx::openPopup()
{
    if (!m_calendarPopup || !isEnabled())
        return;
    if (!m_popup) {
        m_popup = new DateEditKxPopup(this);
        m_calendar = m_popup->calendar();
        // Range changes made before the first opening live only in the members and are handed over
        // here; later ones reach the calendar through the setters.
        m_calendar->setDateRange(m_minimumDate, m_maximumDate);
        m_calendar->installEventFilter(this);
        connect(m_calendar, &QCalendarWidget::clicked, this, &QDateEditKx::onCalendarClicked);
        // activated covers Return and double clicks. Should both signals arrive for one day, the
        // second finds the date unchanged and emits nothing.
        connect(m_calendar, &QCalendarWidget::activated, this, &QDateEditKx::onCalendarClicked);
    }
    m_popup->showFor(m_date);
}

void QDateEditKx::hidePopup()
{
    if (m_popup && m_popup->isVisible())
        m_popup->hide();
}

void QDateEditKx::onCalendarClicked(const QDate &date)
{
    // Applied before hiding, so the text already shows the new date when the focus returns to the
    // field.
    applyDate(date);
    hidePopup();
}

void QDateEditKx::onTrailingClicked()
{
    if (!m_popup || m_popup->isHidden())
        openPopup();
    else
        hidePopup();
}

void QDateEditKx::mousePressEvent(QMouseEvent *event)
{
    QLineEditKx::mousePressEvent(event);
    // A read-only field takes no typing, so a left click anywhere in it opens the calendar.
    if (event->button() == Qt::LeftButton && isReadOnly() && m_calendarPopup)
        openPopup();
}

void QDateEditKx::keyPressEvent(QKeyEvent *event)
{
    const bool opener = event->key() == Qt::Key_Down || event->key() == Qt::Key_F4;
    // Combinations with Alt are left to the base class, so Alt+F4 does not open the calendar.
    if (m_calendarPopup && opener && !(event->modifiers() & Qt::AltModifier)) {
        openPopup();
        event->accept();
        return;
    }
    // Escape is used up only while the popup shows; otherwise the base class gets it.
    if (event->key() == Qt::Key_Escape && m_popup && m_popup->isVisible()) {
        hidePopup();
        event->accept();
        return;
    }
    QLineEditKx::keyPressEvent(event);
}

bool QDateEditKx::eventFilter(QObject *watched, QEvent *event)
{
    // Catches Escape while the calendar itself has the focus, and returning true keeps the key
    // from the calendar.
    if (watched == m_calendar && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        hidePopup();
        return true;
    }
    return QLineEditKx::eventFilter(watched, event);
}

void QDateEditKx::focusOutEvent(QFocusEvent *event)
{
    // showFor shows the popup before giving it the focus, so a visible popup here means the focus
    // may just have moved to the calendar, and the text is not committed yet.
    if (!m_popup || m_popup->isHidden())
        commitText();
    QLineEditKx::focusOutEvent(event);
}

QSize QDateEditKx::sizeHint() const
{
    QSize s = QLineEditKx::sizeHint();
    // Asks for at least a ten-character date in the current font plus 64 px.
    s.setWidth(std::max(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 64));
    return s;
}
