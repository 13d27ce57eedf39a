#pragma once

// The calendar page of the to-do card ("OBJ_CALENDAR"): the month calendar
// with the priority marks of the shown days, and a footer with the lunar date
// of the selected day and the number of today's to-dos. A click on a day with
// to-dos opens the preview popup of that day at the cursor.
//
// The to-dos come from an ITodoSource (the to-do manager unless another is
// given). The owner calls slotCalendarMonthChanged after every change of a
// to-do's date, priority, deletion or text, so that the marks follow the
// list, and applyCalendarFooterColors when the skin changes. A to-do ticked
// in the preview popup is reported at once (sigTodoDoneChanged).

#include <QDate>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class ITodoSource;
class QLabel;
class QLunarCalendar;
class QPopupTodoPreview;
struct QTodoData;

class QTodoCalendarPanel : public QWidget
{
    Q_OBJECT

public:
    QTodoCalendarPanel(int skinId, QWidget *parent = nullptr, ITodoSource *source = nullptr);

    QLunarCalendar *calendar() const { return m_calendar; }
    QWidget *footer() const { return m_footer; }
    QLabel *lunarLabel() const { return m_lunarLabel; }
    QLabel *todayLabel() const { return m_todayLabel; }
    // The last marks handed to the calendar.
    QMap<QString, int> marks() const { return m_marks; }
    // The preview popup opened by the last click on a day, while it exists.
    QPopupTodoPreview *preview() const;

    // The calendar's skin and the footer colours of the skin's card palette.
    void setSkin(int skinId);
    void applyCalendarFooterColors();

    // The marks of the days strictly between `first` and `last`: per date
    // text, bit 0 for a high, 1 for a middle, 2 for a low priority to-do that
    // is not deleted.
    static QMap<QString, int> computeMarks(const QList<QTodoData *> &todos, const QDate &first, const QDate &last);
    // "%1年 · %2": the year's stem-branch name and the lunar day of `date`.
    static QString lunarText(const QDate &date);

signals:
    void sigTodoDoneChanged(const QString &todoId);

public slots:
    void slotCalendarMonthChanged();
    void slotCalendarDateClicked(QDate date, bool bHasTodo);
    void slotCalendarSelectionChanged();

private:
    ITodoSource *source() const;

    ITodoSource *m_source = nullptr;
    int m_skinId = 0;
    QLunarCalendar *m_calendar = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_lunarLabel = nullptr;
    QLabel *m_todayLabel = nullptr;
    QMap<QString, int> m_marks;
    QPointer<QPopupTodoPreview> m_preview; // cleared when the popup goes, also while this panel goes
};
