#pragma once

#include "widgets/QLineEditKx.h"

#include <QDate>
#include <QDateTime>

class DateEditKxPopup;
class QCalendarWidget;

// A date field of the Kx look with a calendar in a shadowed popup (trailing
// calendar button, Down or F4). The text is a view of `date`, which always
// lies inside [minimum, maximum]: a commit that does not parse (in
// displayFormat, else ISO 8601) rewrites the last valid date; out-of-range
// dates are clamped. Near the bottom of the screen the popup opens above
// the field, near the right edge it moves left.
class QDateEditKx : public QLineEditKx
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)
    Q_PROPERTY(bool calendarPopup READ calendarPopup WRITE setCalendarPopup)
public:
    explicit QDateEditKx(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    // An invalid date stands for today; the date is clamped.
    void setDate(const QDate &date);
    QDate minimumDate() const { return m_minimumDate; }
    void setMinimumDate(const QDate &date);
    QDate maximumDate() const { return m_maximumDate; }
    void setMaximumDate(const QDate &date);
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);
    bool calendarPopup() const { return m_calendarPopup; }
    void setCalendarPopup(bool on);

    // Commits the text; false (and the old date rewritten) when it does not parse.
    bool commitText();
    void openPopup();
    void hidePopup();
    // The popup window and its calendar (null before the first opening).
    QWidget *popup() const;
    QCalendarWidget *calendar() const { return m_calendar; }

    QSize sizeHint() const override;

signals:
    void dateChanged(const QDate &date);
    void dateTimeChanged(const QDateTime &dateTime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private slots:
    void onCalendarClicked(const QDate &date);
    void onEditingFinished();
    void onTrailingClicked();

private:
    void applyDate(const QDate &date);
    void writeText();

    DateEditKxPopup *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    QDate m_date = QDate::currentDate();
    QDate m_minimumDate{1752, 9, 14};
    QDate m_maximumDate{9999, 12, 31};
    QString m_displayFormat = QStringLiteral("yyyy-MM-dd");
    bool m_calendarPopup = true;
    bool m_writing = false;
};
