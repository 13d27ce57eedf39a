#pragma once

// The month calendar: one Gregorian month as a 6 x 7 grid of day cells
// (QCalendarItem, Sunday first) under a header with year and month pickers,
// previous and next buttons and "今天". The widget keeps one date that is both
// the shown month and the selected day; it shows the months of 1901 to 2099.
//
// Card style (the to-do card's calendar page) paints on the card's skin;
// popup style (the date selector) on a light face, without lunar texts and
// dots. Lunar texts come from QLunarCalendarInfo; public-holiday records are
// fetched per shown year by QTaskRefreshHoliday and kept, owned, in this
// widget's cache for its whole life. A year is never asked for twice at once,
// and after a failed request only once its back-off has passed.

#include "todo/QCalendarItem.h"
#include "todo/data/QHolidayData.h"
#include "todo/data/QHolidayRequestGate.h"

#include <QDate>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QTimer>

class QComboBoxKx;
class QLabel;
class QPushButtonKx;
class QPushButtonLw;

class QLunarCalendar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kFirstYear = 1901;
    static constexpr int kLastYear = 2099;

    explicit QLunarCalendar(bool popupStyle, QWidget *parent = nullptr);
    ~QLunarCalendar() override;

    bool popupStyle() const { return m_popupStyle; }

    // Card style: the card palette's text and secondary text of the skin and
    // its accent run (accent, hover fill, selected fill, selected frame). In
    // popup style the popup theme instead.
    void setSkin(int skinId);
    // Card style with explicit colours: text, muted text, accent, hover fill,
    // selected fill and selected frame (the festival colour stays fixed).
    void setSkinColors(const QColor &text, const QColor &muted, const QColor &accent, const QColor &hoverFill,
                       const QColor &selectedFill, const QColor &selectedFrame);

    // Priority bits (1 high, 2 middle, 4 low) by date text ("yyyy/MM/dd ddd",
    // todoDateText); a cell whose date is absent gets 0. Only the text's
    // "yyyy/MM/dd" prefix is read, so day names of any language mark the
    // same cell (their bits combined). The map is kept, so the marks stay
    // with their dates when the grid moves to another month.
    void setMarks(const QMap<QString, int> &marks);

    QDate selectedDate() const { return m_date; }
    QDate firstShownDate() const { return m_firstShownDate; }
    QDate lastShownDate() const { return m_lastShownDate; }

    // Shows the month of `date` with that day selected (dates outside
    // 1901..2099 are ignored).
    void setSelectedDate(const QDate &date);
    void goToday();

    // Attaches the cached holiday records to the cells and requests the
    // shown years that are not cached yet.
    void refreshHolidays();

    // For tests and the card.
    const QList<QCalendarItem *> &items() const { return m_items; }
    QComboBoxKx *yearCombo() const { return m_yearCombo; }
    QComboBoxKx *monthCombo() const { return m_monthCombo; }
    QPushButtonKx *prevButton() const { return m_prevButton; }
    QPushButtonKx *nextButton() const { return m_nextButton; }
    QPushButtonLw *todayButton() const { return m_todayButton; }
    const QList<QLabel *> &weekLabels() const { return m_weekLabels; }
    const QHolidayRequestGate &holidayGate() const { return m_holidayGate; }
    // The cached records of a year (empty when not cached).
    QList<QHolidayData *> cachedHolidays(int year) const { return m_holidayCache.value(year); }
    // Replaces the clock of the holiday back-off (tests).
    void setHolidayClock(QHolidayRequestGate::Clock clock);

signals:
    void sigClicked(QDate date, bool bHasTodo);
    void sigSelectionChanged();
    void sigShowMonthChanged();
    // A holiday request was started for the year (tests and diagnostics).
    void sigHolidayRequested(int nYear);

public slots:
    void slotTopBtnClicked();
    void slotItemClicked(QDate date, QCalendarItem::DayType dayType, bool bHasTodos);
    void slotComboYearChanged(int index);
    void slotComboMonthChanged(int index);
    void slotRefreshHolidayResult(int nYear, QList<QHolidayData *> lsData);

private:
    void buildHeader(QWidget *header);
    void buildBody(QWidget *body);
    void fillMonth();
    void selectDate(const QDate &date);
    void showMonth(int year, int month);
    void applyPopupTheme();
    void setItemColors(const QColor &text, const QColor &muted, const QColor &festival, const QColor &accent,
                       const QColor &hoverFill, const QColor &selectedFill, const QColor &selectedFrame);
    void colorLabels(const QColor &text, const QColor &muted);
    void styleCombo(QComboBoxKx *combo, const QColor &background, const QColor &hover, const QColor &border,
                    const QColor &focusBorder, const QColor &text);
    void styleNavButton(QPushButtonKx *button, const QColor &icon, const QColor &normal, const QColor &hover,
                        const QColor &pressed);
    void styleTodayButton(const QColor (&backgrounds)[5], const QColor (&frames)[5], const QColor &text);
    void startHolidayTask(int year);

    bool m_popupStyle = false;
    QDate m_date;
    QDate m_firstShownDate;
    QDate m_lastShownDate;
    QList<QCalendarItem *> m_items;
    QList<QLabel *> m_weekLabels;
    QLabel *m_titleLabel = nullptr;
    QComboBoxKx *m_yearCombo = nullptr;
    QComboBoxKx *m_monthCombo = nullptr;
    QPushButtonKx *m_prevButton = nullptr;
    QPushButtonKx *m_nextButton = nullptr;
    QPushButtonLw *m_todayButton = nullptr;
    bool m_updating = false;
    QTimer m_refreshTimer;
    QMap<QString, int> m_marks;
    QMap<int, QList<QHolidayData *>> m_holidayCache;
    QHolidayRequestGate m_holidayGate;
};
