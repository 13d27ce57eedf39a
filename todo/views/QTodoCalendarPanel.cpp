/*
 * Shows a month calendar above a footer with the selected day's lunar text and the number of
 * today's to-dos. A month change recomputes the priority marks and then refreshes the footer; a
 * selection change refreshes the footer alone. A click on a day with to-dos opens a preview popup,
 * whose done changes leave the panel as its own signal. To-dos are fetched from source() at each
 * of these steps, while colors come from the skin manager for the stored skin id.
 */
#include "todo/views/QTodoCalendarPanel.h"

#include "cards/skins/QSkinManager.h"
#include "todo/QLunarCalendar.h"
#include "todo/QPopupTodoPreview.h"
#include "todo/data/ITodoSource.h"
#include "todo/data/QLunarCalendarInfo.h"
#include "todo/data/QTodoData.h"
#include "todo/data/QTodoManager.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives "#AARRGGBB", the form in which a style sheet color can carry alpha: #202020 with alpha 18
// becomes "#12202020".
QString argbName(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color.name(QColor::HexArgb);
}

} // namespace

QTodoCalendarPanel::QTodoCalendarPanel(int skinId, QWidget *parent, ITodoSource *source)
    : QWidget(parent)
    , m_source(source)
    , m_skinId(skinId)
{
    setObjectName(QStringLiteral("OBJ_CALENDAR"));
    // The id selector limits the rule to this widget; a bare declaration would also reach the
    // child widgets.
    setStyleSheet(QStringLiteral("QWidget#OBJ_CALENDAR{background:transparent}"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    m_calendar = new QLunarCalendar(false, this);
    m_calendar->setSkin(skinId);
    column->addWidget(m_calendar, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("OBJ_CAL_FOOT"));
    m_footer->setAttribute(Qt::WA_StyledBackground);
    m_footer->setFixedHeight(34);
    auto *row = new QHBoxLayout(m_footer);
    row->setSpacing(0);
    row->setContentsMargins(10, 0, 10, 0);
    m_lunarLabel = new QLabel(m_footer);
    m_todayLabel = new QLabel(m_footer);
    row->addWidget(m_lunarLabel, 1);
    row->addWidget(m_todayLabel, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(m_footer);

    connect(m_calendar, &QLunarCalendar::sigShowMonthChanged, this, &QTodoCalendarPanel::slotCalendarMonthChanged);
    connect(m_calendar, &QLunarCalendar::sigClicked, this, &QTodoCalendarPanel::slotCalendarDateClicked);
    connect(m_calendar, &QLunarCalendar::sigSelectionChanged, this,
            &QTodoCalendarPanel::slotCalendarSelectionChanged);

    // The first fill is done by hand, because nothing the calendar emitted before the connections
    // above reached these slots.
    applyCalendarFooterColors();
    slotCalendarMonthChanged(); // fills the footer labels too
}

// Resolved at each call rather than stored: a source given to the constructor wins, and without
// one the shared manager answers.
ITodoSource *QTodoCalendarPanel::source() const
{
    return m_source ? m_source : QTodoManager::instance();
}

QPopupTodoPreview *QTodoCalendarPanel::preview() const
{
    return m_preview.data();
}

void QTodoCalendarPanel::setSkin(int skinId)
{
    // Stored first, because the footer colors are looked up by this member and not by the
    // argument.
    m_skinId = skinId;
    m_calendar->setSkin(skinId);
    applyCalendarFooterColors();
}

void QTodoCalendarPanel::applyCalendarFooterColors()
{
    if (!m_footer || !m_lunarLabel || !m_todayLabel)
        return;
    const CardPalette palette = QSkinManager::instance()->cardPaletteForSkin(m_skinId);
    // Fill and border are the text color at low alpha, 18 and 26 of 255 (about 7 and 10 percent),
    // so they follow the skin's text color.
    const QColor text = palette.color(CardPalette::Text);
    m_footer->setStyleSheet(
        QStringLiteral("QWidget#OBJ_CAL_FOOT{background-color:%1;border:1px solid %2;border-radius:8px;}")
            .arg(argbName(text, 18), argbName(text, 26)));
    const QString label = QStringLiteral("background:transparent;font-size:12px;font-weight:500;color:%1;")
                              .arg(palette.color(CardPalette::TextSecondary).name(QColor::HexArgb));
    m_lunarLabel->setStyleSheet(label);
    m_todayLabel->setStyleSheet(label);
}

// Maps a to-do's date text to a bit set of the priorities due that day. Deleted to-dos and dates
// that do not parse are left out.
QMap<QString, int> QTodoCalendarPanel::computeMarks(const QList<QTodoData *> &todos, const QDate &first,
                                                    const QDate &last)
{
    QMap<QString, int> marks;
    for (const QTodoData *todo : todos) {
        if (!todo || todo->deleted)
            continue;
        const QDate day = todoDateDay(todo->date);
        if (!day.isValid() || day <= first || day >= last)
            continue;
        // Clamping keeps the shift within three bits: priorities 0, 1 and 2 give 1, 2 and 4, and a
        // stray 7 counts as 2. A day with a high and a low to-do ends up with 1 | 4 = 5.
        const int priority = std::clamp(todo->priority, 0, 2);
        marks[todo->date] |= 1 << priority;
    }
    return marks;
}

void QTodoCalendarPanel::slotCalendarMonthChanged()
{
    if (!m_calendar)
        return;
    m_marks = computeMarks(source()->todosOfDate(QString(), false), m_calendar->firstShownDate(),
                           m_calendar->lastShownDate());
    m_calendar->setMarks(m_marks);
    // Called directly, so the footer is also refreshed when the month changes without a selection
    // signal.
    slotCalendarSelectionChanged();
}

QString QTodoCalendarPanel::lunarText(const QDate &date)
{
    QString day = QLunarCalendarInfo::lunarLabel(date.year(), date.month(), date.day(), true);
    day.remove(QLatin1Char(' '));
    return tr("%1年 · %2").arg(QLunarCalendarInfo::instance()->ganZhiYear(date.year()), day);
}

void QTodoCalendarPanel::slotCalendarSelectionChanged()
{
    if (!m_calendar || !m_lunarLabel || !m_todayLabel)
        return;
    m_lunarLabel->setText(lunarText(m_calendar->selectedDate()));
    // Counts for the current date, not the selected one; the number is renewed only when this slot
    // runs, so midnight alone does not change it.
    const QList<QTodoData *> today = source()->todosOfDate(todoDateText(QDate::currentDate()), true);
    m_todayLabel->setText(tr("今日 · %1 项待办").arg(today.size()));
}

void QTodoCalendarPanel::slotCalendarDateClicked(QDate date, bool bHasTodo)
{
    if (!bHasTodo)
        return;
    const QString text = todoDateText(date);
    const QList<QTodoData *> todos = source()->todosOfDate(text, true);
    // Gets m_source as it is, null included, not the resolved source(). The panel is passed as
    // parent.
    auto *popup = new QPopupTodoPreview(text, this, m_source);
    popup->setTodos(todos);
    connect(popup, &QPopupTodoPreview::sigTodoDoneChanged, this, &QTodoCalendarPanel::sigTodoDoneChanged);
    m_preview = popup;
    // The click signal carries a date but no position, so the popup is placed by the cursor's
    // screen position.
    const QPoint at = QCursor::pos();
    popup->showAt(at.x(), at.y());
}
