/*
 * Keeps a grid of day cells, two pickers and a set of holiday records in step with one date,
 * m_date. A change of month writes m_date and calls fillMonth(), which sets the pickers, gives
 * each cell its date, type, texts and marks, attaches holidays and ends in selectDate(), which
 * emits the selection signals. Years without cached holidays are fetched on a worker thread; the
 * result comes back through slotRefreshHolidayResult() into m_holidayCache. The cells hold plain
 * pointers into that cache, so records must be detached from the cells before they are freed.
 */
#include "todo/QLunarCalendar.h"

#include "cards/skins/QSkinManager.h"
#include "todo/data/QLunarCalendarInfo.h"
#include "todo/data/QTaskRefreshHoliday.h"
#include "todo/data/QTodoData.h"
#include "todo/views/TodoSkinColors.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/QStyleImageButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QColor kFestival(196, 92, 74);
const QColor kPopupText(0x1A, 0x1E, 0x2E);
const QColor kPopupAccent(61, 107, 92);

// Six weeks of seven days. At most 7 leading days and 31 days of the month are needed, 38 in all,
// so a month always fits.
constexpr int kCellCount = 42;
// The year picker covers less than kFirstYear to kLastYear. Years before 2000 are reached with the
// previous button, a grey day or setSelectedDate().
constexpr int kFirstComboYear = 2000;
constexpr int kLastComboYear = 2099;

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

QString argb(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QString chevronSvg(const char *points)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                          "stroke=\"currentColor\" stroke-width=\"2.2\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\"><polyline points=\"%1\"/></svg>")
        .arg(QLatin1String(points));
}

// The day of the month kept when the month changes: days above 28 become 1.
QDate monthWithDayRule(int year, int month, int day)
{
    // Day 28 exists in every month, so the result is valid without knowing the month's length. 31
    // January moved to February gives 1 February, and 31 March moved to May gives 1 May although
    // May has a 31st.
    return QDate(year, month, day > 28 ? 1 : day);
}

// The number of a picker item: its text without the last character ("2024年"); 0 when none.
int comboNumber(const QComboBox *combo, int index)
{
    if (index < 0)
        return 0;
    QString text = combo->itemText(index);
    // The item texts must end in exactly one character after the number. Text that is still not a
    // number gives 0, which both picker slots reject as out of range.
    text.chop(1);
    return text.toInt();
}

bool inShownRange(const QDate &date)
{
    return date.isValid() && date.year() >= QLunarCalendar::kFirstYear && date.year() <= QLunarCalendar::kLastYear;
}

} // namespace

QLunarCalendar::QLunarCalendar(bool popupStyle, QWidget *parent)
    : QFrame(parent)
    , m_popupStyle(popupStyle)
{
    setObjectName(QStringLiteral("OBJ_CALENDAR"));
    setStyleSheet(QStringLiteral("QLunarCalendar#OBJ_CALENDAR{background:transparent;}"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QWidget(this);
    auto *body = new QWidget(this);
    // Both builders must run before fillMonth(), which writes to the pickers and to all 42 cells
    // without checking that they exist.
    buildHeader(header);
    buildBody(body);
    layout->addWidget(header, 0);
    layout->addWidget(body, 1);

    m_date = QDate::currentDate();
    fillMonth();
    if (m_popupStyle)
        applyPopupTheme();
    else
        setSkin(0);

    // The minute timer only repaints the frame and the cells. The shown month and the selected day
    // stay as they are, even when midnight passes.
    m_refreshTimer.setInterval(60000);
    connect(&m_refreshTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        for (QCalendarItem *item : qAsConst(m_items))
            item->update();
    });
    m_refreshTimer.start();
}

QLunarCalendar::~QLunarCalendar()
{
    // The cells are child widgets, which the base destructor deletes after this body has run. They
    // let go of their records first, so that none is left pointing at freed data in between.
    for (QCalendarItem *item : qAsConst(m_items))
        item->setHoliday(nullptr);
    for (const QList<QHolidayData *> &list : qAsConst(m_holidayCache))
        qDeleteAll(list);
}

void QLunarCalendar::buildHeader(QWidget *header)
{
    const bool popup = m_popupStyle;
    header->setFixedHeight(popup ? 42 : 44);

    m_titleLabel = new QLabel(tr("日历"), header);
    // The label is left out of the popup's row layout below. Without the explicit hide it would
    // appear unplaced in the header together with its parent.
    if (popup)
        m_titleLabel->hide();

    m_yearCombo = new QComboBoxKx(header);
    m_yearCombo->setFixedSize(popup ? 100 : 96, 30);
    for (int year = kFirstComboYear; year <= kLastComboYear; ++year)
        m_yearCombo->addItem(tr("%1年").arg(year));
    m_monthCombo = new QComboBoxKx(header);
    m_monthCombo->setFixedSize(78, 30);
    for (int month = 1; month <= 12; ++month)
        m_monthCombo->addItem(tr("%1月").arg(month));
    for (QComboBoxKx *combo : {m_yearCombo, m_monthCombo}) {
        combo->setGlowEnabled(false);
        combo->setCornerRadius(7);
        combo->setShowDropdownIndicator(true);
        combo->setTrailingIcon(QIcon());
        combo->setMaxVisibleItems(8);
        // Out of the tab chain, so that no picker wears its focus look when the card appears.
        combo->setFocusPolicy(Qt::ClickFocus);
    }

    const int navSide = popup ? 28 : 26;
    m_prevButton = QPushButtonKx::createChromeIconButton(QIcon(), header);
    m_nextButton = QPushButtonKx::createChromeIconButton(QIcon(), header);
    for (QPushButtonKx *button : {m_prevButton, m_nextButton}) {
        button->setFixedSize(navSide, navSide);
        button->setCornerRadius(7);
    }
    m_prevButton->setToolTip(tr("上个月"));
    m_nextButton->setToolTip(tr("下个月"));

    m_todayButton = new QPushButtonLw(1, tr("今天"), QSize(popup ? 48 : 52, 28), header);
    m_todayButton->imageStyle()->cornerRadius = 13;
    QFont todayFont = m_todayButton->font();
    todayFont.setPixelSize(12);
    m_todayButton->setFont(todayFont);
    // The casts give the braced list one element type; the loop could not deduce one from two
    // different button classes.
    for (QPushButton *button : {static_cast<QPushButton *>(m_prevButton), static_cast<QPushButton *>(m_nextButton),
                                static_cast<QPushButton *>(m_todayButton)}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
    }

    auto *monthRow = new QHBoxLayout;
    monthRow->setSpacing(popup ? 4 : 2);
    monthRow->setContentsMargins(0, 0, 0, 0);
    monthRow->addWidget(m_prevButton);
    monthRow->addWidget(m_monthCombo);
    monthRow->addWidget(m_nextButton);
    auto *pickers = new QHBoxLayout;
    pickers->setSpacing(popup ? 10 : 6);
    pickers->setContentsMargins(0, 0, 0, 0);
    pickers->addWidget(m_yearCombo);
    pickers->addLayout(monthRow);

    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(popup ? 2 : 4, 0, popup ? 2 : 4, 0);
    row->setSpacing(popup ? 10 : 8);
    if (popup) {
        row->addLayout(pickers, 1);
    } else {
        row->addWidget(m_titleLabel);
        row->addStretch(1);
        row->addLayout(pickers);
        row->addStretch(1);
    }
    row->addWidget(m_todayButton);

    connect(m_prevButton, &QPushButton::clicked, this, &QLunarCalendar::slotTopBtnClicked);
    connect(m_nextButton, &QPushButton::clicked, this, &QLunarCalendar::slotTopBtnClicked);
    connect(m_todayButton, &QPushButton::clicked, this, &QLunarCalendar::slotTopBtnClicked);
    // Connected only after the pickers are filled. Adding the first item to an empty combo box
    // changes its current index, which would otherwise call the slots before m_date is set and the
    // cells are built.
    connect(m_monthCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &QLunarCalendar::slotComboMonthChanged);
    connect(m_yearCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &QLunarCalendar::slotComboYearChanged);
}

void QLunarCalendar::buildBody(QWidget *body)
{
    auto *weekRow = new QHBoxLayout;
    weekRow->setSpacing(2);
    weekRow->setContentsMargins(0, 0, 0, 0);
    const QStringList names{tr("周日"), tr("周一"), tr("周二"), tr("周三"), tr("周四"), tr("周五"), tr("周六")};
    for (const QString &name : names) {
        auto *label = new QLabel(name, body);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedHeight(m_popupStyle ? 22 : 28);
        weekRow->addWidget(label, 1);
        m_weekLabels.append(label);
    }

    auto *gridWidget = new QWidget(body);
    gridWidget->setObjectName(QStringLiteral("OBJ_CALEADARBODY"));
    auto *grid = new QGridLayout(gridWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int i = 0; i < kCellCount; ++i) {
        auto *item = new QCalendarItem(gridWidget);
        item->setPopupStyle(m_popupStyle);
        // Cells are stored row by row with Sunday in column 0, so cell 17 sits in row 2, column 3.
        // fillMonth() and selectDate() rely on this order when they turn days into indexes.
        grid->addWidget(item, i / 7, i % 7);
        connect(item, &QCalendarItem::sigClicked, this, &QLunarCalendar::slotItemClicked);
        m_items.append(item);
    }

    auto *layout = new QVBoxLayout(body);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(weekRow);
    layout->addWidget(gridWidget, 1);
}

void QLunarCalendar::fillMonth()
{
    const int y = m_date.year();
    const int m = m_date.month();

    // Setting the pickers emits currentIndexChanged. The flag makes their slots ignore it;
    // otherwise they would call showMonth() and re-enter this method halfway through.
    m_updating = true;
    // For a year before 2000 findText() returns -1, which clears the selection and lets the
    // placeholder show.
    m_yearCombo->setCurrentIndex(
        m_yearCombo->findText(tr("%1年").arg(y), Qt::MatchExactly | Qt::MatchCaseSensitive));
    // A year the list does not hold still shows in the empty field.
    m_yearCombo->setPlaceholderText(tr("%1年").arg(y));
    m_monthCombo->setCurrentIndex(
        m_monthCombo->findText(tr("%1月").arg(m), Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_updating = false;

    QLunarCalendarInfo *info = QLunarCalendarInfo::instance();
    const int f = info->firstWeekdayOfMonth(y, m);
    const int n = info->daysInMonth(y, m);
    // A month that starts on a Sunday gets a whole row of leading days, so at least one day of the
    // previous month is always shown. September 2024 has f = 0: the grid starts on 25 August, 1
    // September is cell 7, 30 September is cell 36 and October begins at cell 37.
    const int leading = f == 0 ? 7 : f;
    const QDate first = QDate(y, m, 1).addDays(-leading);
    for (int i = 0; i < kCellCount; ++i) {
        QCalendarItem *item = m_items.at(i);
        const QDate d = first.addDays(i);
        QCalendarItem::DayType type;
        // The neighbouring months are tested first, so a grey Saturday or Sunday is never typed as
        // a weekend. slotItemClicked() depends on this: both remaining types mean a day of the
        // shown month.
        if (i < leading)
            type = QCalendarItem::DayType_MonthPre;
        else if (i >= leading + n)
            type = QCalendarItem::DayType_MonthNext;
        else if (i % 7 == 0 || i % 7 == 6)
            type = QCalendarItem::DayType_WeekEnd;
        else
            type = QCalendarItem::DayType_MonthCurrent;
        item->setDate(d);
        item->setDayType(type);
        item->setLunarText(QLunarCalendarInfo::lunarLabel(d.year(), d.month(), d.day(), false));
        item->setTodoMarks(m_marks.value(todoDateKey(todoDateText(d)), 0));
        // The old record belongs to the date the cell showed before; refreshHolidays() below
        // attaches the one for the new date.
        item->setHoliday(nullptr);
        item->update();
    }
    m_firstShownDate = first;
    m_lastShownDate = first.addDays(kCellCount - 1);

    // Needs the cell dates set above, because it reads from them which years to look up.
    // selectDate() comes last, so that receivers of its signals find the grid and the shown range
    // complete.
    refreshHolidays();
    selectDate(m_date);
}

// Expects a date in the month the grid shows: the index comes from the date's own month and is not
// compared with the cells. It must match the leading days of fillMonth(). With f = 3, day 15 is
// cell 15 - 1 + 3 = 17; with f = 0, day 1 is cell 7.
void QLunarCalendar::selectDate(const QDate &date)
{
    const int f = QLunarCalendarInfo::instance()->firstWeekdayOfMonth(date.year(), date.month());
    const int index = f != 0 ? date.day() - 1 + f : date.day() + 6;
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setSelected(i == index);
    // Emitted on every refill too, not just for a mouse click, and with false whatever marks the
    // day carries.
    emit sigClicked(date, false);
    emit sigSelectionChanged();
}

void QLunarCalendar::showMonth(int year, int month)
{
    // There is no range check here: the callers keep the year within kFirstYear to kLastYear and
    // the month within 1 to 12. The day rule may change the selected day along with the month.
    m_date = monthWithDayRule(year, month, m_date.day());
    fillMonth();
    emit sigShowMonthChanged();
}

void QLunarCalendar::setSelectedDate(const QDate &date)
{
    if (!inShownRange(date))
        return;
    // The grid is refilled and sigShowMonthChanged emitted even when the date lies in the month
    // already shown.
    m_date = date;
    fillMonth();
    emit sigShowMonthChanged();
}

void QLunarCalendar::goToday()
{
    m_date = QDate::currentDate();
    fillMonth();
    emit sigShowMonthChanged();
}

void QLunarCalendar::slotTopBtnClicked()
{
    // One slot serves three buttons and tells them apart by the sender, so a plain call from
    // outside any signal does nothing.
    QObject *button = sender();
    const int y = m_date.year();
    const int m = m_date.month();
    if (button == m_prevButton) {
        if (y == kFirstYear && m == 1)
            return;
        // January steps back to December of the year before; the test above stops this at January
        // 1901. The next button mirrors it, up to December 2099.
        showMonth(m == 1 ? y - 1 : y, m == 1 ? 12 : m - 1);
    } else if (button == m_nextButton) {
        if (y == kLastYear && m == 12)
            return;
        showMonth(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1);
    } else if (button == m_todayButton) {
        goToday();
    }
}

void QLunarCalendar::slotItemClicked(QDate date, QCalendarItem::DayType dayType, bool bHasTodos)
{
    if (dayType == QCalendarItem::DayType_MonthCurrent || dayType == QCalendarItem::DayType_WeekEnd) {
        // The month stays, so moving the selection is enough; the grid is not refilled and
        // sigShowMonthChanged is not emitted.
        m_date = date;
        selectDate(m_date);
        // This is the second sigClicked for the click. selectDate() has already sent one with
        // false, and this one carries the cell's own flag, so a receiver must cope with both in
        // that order.
        emit sigClicked(m_date, bHasTodos);
        return;
    }
    // The grey days before January 1901 and after December 2099 lead nowhere.
    if (!inShownRange(date))
        return;
    m_date = date;
    fillMonth();
    emit sigShowMonthChanged();
}

void QLunarCalendar::slotComboYearChanged(int index)
{
    // The value 0 stands for "ignore": it results during fillMonth() and for index -1, and the
    // range test below drops it.
    const int year = m_updating ? 0 : comboNumber(m_yearCombo, index);
    if (year >= kFirstYear && year <= kLastYear)
        showMonth(year, m_date.month());
}

void QLunarCalendar::slotComboMonthChanged(int index)
{
    const int month = m_updating ? 0 : comboNumber(m_monthCombo, index);
    if (month >= 1 && month <= 12)
        showMonth(m_date.year(), month);
}

void QLunarCalendar::setMarks(const QMap<QString, int> &marks)
{
    // Keyed by the day alone: a to-do written under another locale carries
    // another day name, and two such texts of one day share the cell.
    m_marks.clear();
    // Marks are combined with OR, so two texts of one day carrying 1 and 4 give that cell 5.
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        m_marks[todoDateKey(it.key())] |= it.value();
    for (QCalendarItem *item : qAsConst(m_items))
        item->setTodoMarks(m_marks.value(todoDateKey(todoDateText(item->date())), 0));
}

// --- holidays ----------------------------------------------------------------

void QLunarCalendar::refreshHolidays()
{
    QList<int> requested;
    for (QCalendarItem *item : qAsConst(m_items)) {
        item->setHoliday(nullptr);
        item->update();
        // The year is read per cell because one grid can span two. January 2024 starts on a
        // Monday, so its first cell is 31 December 2023 and both 2023 and 2024 are looked up.
        const int year = item->date().year();
        const auto cached = m_holidayCache.constFind(year);
        // Being in the cache is what counts, not having records: a year stored with an empty list
        // is not requested again.
        if (cached != m_holidayCache.constEnd()) {
            for (QHolidayData *record : *cached) {
                // The first record with the cell's date wins. A record whose text does not parse
                // gives an invalid date, which equals no cell's date and is passed over.
                if (QDate::fromString(record->date, QStringLiteral("yyyy-MM-dd")) == item->date()) {
                    item->setHoliday(record);
                    break;
                }
            }
            continue;
        }
        // Up to 42 cells may share a missing year; the list makes this pass ask the gate once per
        // year, while the gate itself holds back repeats between passes.
        if (requested.contains(year))
            continue;
        requested.append(year);
        if (m_holidayGate.mayRequest(year))
            startHolidayTask(year);
    }
}

void QLunarCalendar::startHolidayTask(int year)
{
    // The task has no parent because it may outlive the calendar; the deleteLater connection below
    // frees it once the thread has finished.
    auto *task = new QTaskRefreshHoliday(year);
    // The record list travels between threads in a queued signal, which requires its type to be
    // registered under the name used in the signal.
    qRegisterMetaType<QList<QHolidayData *>>("QList<QHolidayData*>");
    // Noted before the signal and the start below, so that a refresh triggered in between finds
    // the year already under way.
    m_holidayGate.requestStarted(year);
    const QPointer<QTaskRefreshHoliday> guard(task);
    // Queued on the GUI thread in this order: the result (when there is one),
    // this book-keeping, then the deletion.
    connect(task, &QThread::finished, this,
            [this, guard, year] { m_holidayGate.requestFinished(year, guard && guard->delivered()); });
    connect(task, &QThread::finished, task, &QObject::deleteLater);
    // Delivered on the GUI thread; records that arrive after this calendar
    // is gone are freed instead of lost.
    const QPointer<QLunarCalendar> receiver(this);
    // The context object is the task, not the calendar. With the calendar as context Qt would drop
    // the connection when it is destroyed, and nobody would free the records.
    connect(task, &QTaskRefreshHoliday::sigResult, task, [receiver](int nYear, QList<QHolidayData *> lsData) {
        if (receiver)
            receiver->slotRefreshHolidayResult(nYear, lsData);
        else
            qDeleteAll(lsData);
    });
    emit sigHolidayRequested(year);
    task->start(QThread::InheritPriority);
}

// Takes ownership of the records. The first list stored for a year stays for good, because cells
// may already point into it; a later list for the same year is deleted instead of replacing it.
void QLunarCalendar::slotRefreshHolidayResult(int nYear, QList<QHolidayData *> lsData)
{
    if (!m_holidayCache.contains(nYear))
        m_holidayCache.insert(nYear, lsData);
    else
        qDeleteAll(lsData);
    // Goes over all cells again, so the new records appear at once if their year is on show. It
    // may also start requests for other shown years that are still missing.
    refreshHolidays();
}

void QLunarCalendar::setHolidayClock(QHolidayRequestGate::Clock clock)
{
    // The whole gate is replaced, so its notes about running requests and back-offs are lost as
    // well. Set the clock before those matter.
    m_holidayGate = QHolidayRequestGate(std::move(clock));
}

// --- colours -----------------------------------------------------------------

void QLunarCalendar::setItemColors(const QColor &text, const QColor &muted, const QColor &festival,
                                   const QColor &accent, const QColor &hoverFill, const QColor &selectedFill,
                                   const QColor &selectedFrame)
{
    for (QCalendarItem *item : qAsConst(m_items))
        item->setColors(text, muted, festival, accent, hoverFill, selectedFill, selectedFrame);
}

void QLunarCalendar::colorLabels(const QColor &text, const QColor &muted)
{
    if (m_titleLabel && !m_popupStyle)
        m_titleLabel->setStyleSheet(
            QStringLiteral("background:transparent;font-size:14px;font-weight:bold;color:%1;").arg(argb(text)));
    const QString week = QStringLiteral("background:transparent;font-size:10px;font-weight:600;color:%1;");
    for (QLabel *label : qAsConst(m_weekLabels))
        label->setStyleSheet(week.arg(argb(muted)));
    if (m_weekLabels.size() >= 7) {
        // Sunday and Saturday are the first and last labels. Their style must be set after the
        // loop above, which gives all seven the plain muted colour.
        const QString weekend = week.arg(argb(blendColor(kFestival, muted, 0.35)));
        m_weekLabels.first()->setStyleSheet(weekend);
        m_weekLabels.last()->setStyleSheet(weekend);
    }
}

void QLunarCalendar::styleCombo(QComboBoxKx *combo, const QColor &background, const QColor &hover,
                                const QColor &border, const QColor &focusBorder, const QColor &text)
{
    combo->setBackgroundColor(background);
    combo->setHoverBackgroundColor(hover);
    combo->setBorderColor(border);
    combo->setFocusBorderColor(focusBorder);
    combo->setTextColor(text);
}

void QLunarCalendar::styleNavButton(QPushButtonKx *button, const QColor &icon, const QColor &normal,
                                    const QColor &hover, const QColor &pressed)
{
    // The points decide the direction: the first chevron has its tip at x = 9 and points left, the
    // second at x = 15 and points right. The buttons are created with empty icons and get them
    // here, so each theme must pass through this method.
    button->setSvgIcon(chevronSvg(button == m_prevButton ? "15 18 9 12 15 6" : "9 18 15 12 9 6"), icon, 14);
    button->setBackgroundColors(normal, hover, pressed);
}

// The parameters are references to arrays of exactly five colours, so a list of another length
// does not compile. Both arrays use the order in which the button's setters take them.
void QLunarCalendar::styleTodayButton(const QColor (&backgrounds)[5], const QColor (&frames)[5],
                                      const QColor &text)
{
    m_todayButton->setBackgroundColors(backgrounds[0], backgrounds[1], backgrounds[2], backgrounds[3],
                                       backgrounds[4]);
    m_todayButton->setBorderColors(frames[0], frames[1], frames[2], frames[3], frames[4]);
    m_todayButton->setTextColor(text);
    m_todayButton->update();
}

void QLunarCalendar::applyPopupTheme()
{
    const QColor t = kPopupText;
    const QColor a = kPopupAccent;
    // Alpha runs to 255: a hovered cell is tinted with the accent at 26, about 10 percent, a
    // selected one at 56, about 22 percent, and its frame is drawn at 102, which is 40 percent.
    setItemColors(t, withAlpha(t, 199), kFestival, a, withAlpha(a, 26), withAlpha(a, 56), withAlpha(a, 102));
    colorLabels(t, withAlpha(t, 199));
    for (QComboBoxKx *combo : {m_yearCombo, m_monthCombo})
        styleCombo(combo, Qt::transparent, QColor(243, 245, 243), withAlpha(t, 28), withAlpha(a, 160),
                   withAlpha(t, 230));
    for (QPushButtonKx *button : {m_prevButton, m_nextButton})
        styleNavButton(button, QColor(139, 144, 160), Qt::transparent, QColor(243, 245, 243),
                       QColor(235, 238, 235));
    const QColor backgrounds[5] = {withAlpha(t, 15), withAlpha(a, 18), withAlpha(a, 28), withAlpha(t, 8),
                                   withAlpha(t, 15)};
    const QColor frames[5] = {withAlpha(t, 46), withAlpha(a, 140), withAlpha(a, 160), withAlpha(t, 24),
                              withAlpha(t, 46)};
    styleTodayButton(backgrounds, frames, withAlpha(t, 199));
}

void QLunarCalendar::setSkin(int skinId)
{
    // A popup calendar keeps its fixed colours whatever skin is asked for, so callers may pass a
    // skin change on without checking the style.
    if (m_popupStyle) {
        applyPopupTheme();
        return;
    }
    // The card's text colours and the skin's accent run: accent, hover fill,
    // selected fill and the selected cell's frame.
    const CardPalette palette = QSkinManager::instance()->cardPaletteForSkin(skinId);
    setSkinColors(palette.color(CardPalette::Text), palette.color(CardPalette::TextSecondary),
                  todoSkinPresetColor(skinId, 1), todoSkinPresetColor(skinId, 2), todoSkinPresetColor(skinId, 4),
                  todoSkinPresetColor(skinId, 5));
}

// Meant for card style and does not test m_popupStyle: on a popup calendar these colours would
// replace the popup theme until setSkin() is called.
void QLunarCalendar::setSkinColors(const QColor &text, const QColor &muted, const QColor &accent,
                                   const QColor &hoverFill, const QColor &selectedFill,
                                   const QColor &selectedFrame)
{
    setItemColors(text, muted, kFestival, accent, hoverFill, selectedFill, selectedFrame);
    colorLabels(text, muted);
    for (QComboBoxKx *combo : {m_yearCombo, m_monthCombo})
        styleCombo(combo, QColor(255, 255, 255, 0), hoverFill, withAlpha(text, 46), withAlpha(accent, 160),
                   withAlpha(text, 230));
    for (QPushButtonKx *button : {m_prevButton, m_nextButton})
        styleNavButton(button, text, QColor(0, 0, 0, 0), hoverFill, withAlpha(accent, 50));
    // The faces and frames are mostly tints of the given text and accent colours, so they follow a
    // light or dark skin without values of their own. Text at 15 of 255 covers about 6 percent.
    const QColor backgrounds[5] = {withAlpha(text, 15), hoverFill, withAlpha(accent, 50), withAlpha(text, 8),
                                   withAlpha(text, 15)};
    const QColor frames[5] = {withAlpha(text, 46), withAlpha(accent, 140), withAlpha(accent, 160),
                              withAlpha(text, 24), withAlpha(text, 46)};
    styleTodayButton(backgrounds, frames, muted);
}
