#pragma once

// One day cell of the month calendar (QLunarCalendar): the day number, the
// lunar text under it, dots for the priorities of the day's to-dos, a "休" or
// "班" badge for a public-holiday day off or working day, a "今" tag on today,
// and hover and selection. Two looks: card style (on the to-do card's tinted
// background) and popup style (light face, no lunar text and no dots).
//
// The calendar sets the fields; every setter repaints only on a change. The
// cell does not own its holiday record: the calendar's holiday cache does,
// and clears the reference before it drops a record.

#include <QColor>
#include <QDate>
#include <QStringList>
#include <QWidget>

struct QHolidayData;

class QCalendarItem : public QWidget
{
    Q_OBJECT

public:
    enum DayType {
        DayType_MonthPre = 0,     // a day of the previous month
        DayType_MonthNext = 1,    // a day of the next month
        DayType_MonthCurrent = 2, // a weekday of the shown month
        DayType_WeekEnd = 3,      // a Saturday or Sunday of the shown month
    };
    Q_ENUM(DayType)

    // Only the rounded rectangle is drawn; the other values are accepted.
    enum SelectType { SelectType_Rect = 0, SelectType_Circle = 1, SelectType_Triangle = 2, SelectType_Image = 3 };
    Q_ENUM(SelectType)

    // Bits of todoMarks.
    enum TodoMark { MarkHigh = 1, MarkMiddle = 2, MarkLow = 4 };

    static const QColor kRestDayColor;    // (217, 79, 79)
    static const QColor kWorkingDayColor; // (90, 100, 120)
    static const QColor kHighDotColor;    // (224, 122, 122)
    static const QColor kMiddleDotColor;  // (240, 160, 90)
    static const QColor kLowDotColor;     // (107, 203, 119)

    explicit QCalendarItem(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    QString lunarText() const { return m_lunarText; }
    void setLunarText(const QString &text);
    DayType dayType() const { return m_dayType; }
    void setDayType(DayType type);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    int todoMarks() const { return m_todoMarks; }
    void setTodoMarks(int marks);
    const QHolidayData *holiday() const { return m_holiday; }
    void setHoliday(const QHolidayData *holiday);

    bool popupStyle() const { return m_popupStyle; }
    // Stores the look and sets its seven theme colours.
    void setPopupStyle(bool popup);
    // The seven theme colours: text, muted text, festival, accent, hover
    // fill, selected fill, selected frame.
    void setColors(const QColor &text, const QColor &mutedText, const QColor &festival, const QColor &accent,
                   const QColor &hoverFill, const QColor &selectedFill, const QColor &selectedFrame);
    QColor textColor() const { return m_textColor; }
    QColor mutedTextColor() const { return m_mutedTextColor; }
    QColor accentColor() const { return m_accentColor; }

    // "*" and the thirty lunar day names: a lunar text outside them (a
    // festival, a solar term, an observance) is painted as special.
    static const QStringList &dayNames();

    // What painting uses, for the current fields.
    bool isToday() const;
    bool isOtherMonth() const;
    QColor fillColor() const;
    QColor frameColor() const;
    QColor numberColor() const;
    QColor lunarTextColor() const;
    // The rectangle and pixel size the lunar text is drawn with (card style).
    QRect lunarTextRect() const;
    int lunarTextPixelSize() const;
    // The 5 x 5 squares of the priority dots, high first (card style).
    QList<QRect> dotRects() const;
    QRect badgeRect() const;

    QSize sizeHint() const override { return QSize(100, 100); }
    QSize minimumSizeHint() const override { return QSize(20, 20); }

signals:
    void sigClicked(QDate date, QCalendarItem::DayType dayType, bool bnHasTodos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintBadge(QPainter &painter) const;
    void paintTodayTag(QPainter &painter) const;

    QDate m_date;
    QString m_lunarText;
    DayType m_dayType = DayType_MonthCurrent;
    bool m_selected = false;
    bool m_hovered = false;
    int m_todoMarks = 0;
    const QHolidayData *m_holiday = nullptr;
    bool m_popupStyle = false;
    QColor m_textColor;
    QColor m_mutedTextColor;
    QColor m_festivalColor;
    QColor m_accentColor;
    QColor m_hoverFillColor;
    QColor m_selectedFillColor;
    QColor m_selectedFrameColor;
};
