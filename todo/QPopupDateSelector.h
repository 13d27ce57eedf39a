#pragma once

// The popup in which the user picks a new due day for a to-do: a month
// calendar in popup style and an OK button. Clicking a day only selects it;
// OK emits sigDateChanged with the selected day (today when none was picked)
// and closes the popup. Closing it any other way emits nothing.
//
// The popup keeps the id of the to-do it was opened for, never the record or
// a row of a view: the receiver of sigDateChanged reads targetId() from the
// sender and looks the to-do up again, which may be gone by then.

#include "todo/QDialogPopupBase.h"

#include <QDate>

class QLunarCalendar;
class QPushButtonLw;

class QPopupDateSelector : public QDialogPopupBase
{
    Q_OBJECT

public:
    explicit QPopupDateSelector(const QString &targetId = QString());

    QString targetId() const { return m_targetId; }
    QLunarCalendar *calendar() const { return m_calendar; }
    QPushButtonLw *okButton() const { return m_okButton; }

signals:
    void sigDateChanged(QDate date);

public slots:
    void slotBtnOkClicked();

private:
    const QString m_targetId;
    QLunarCalendar *m_calendar = nullptr;
    QPushButtonLw *m_okButton = nullptr;
};
