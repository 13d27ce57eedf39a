#pragma once

// One to-do, a plain value record. The to-do manager keeps each record on the
// heap and owns it; windows that show a to-do for a while (the preview popup)
// keep its id and look the record up again through the manager, because a
// synchronisation may replace or free the record.

#include <QDate>
#include <QString>

struct QTodoData
{
    QString id;           // 16 characters, made when the to-do is created; never changes
    QString content;      // the text the user typed; may hold line breaks
    QString date;         // due day, "yyyy/MM/dd ddd" (see todoDateText)
    int priority = 0;     // 0 high, 1 middle, 2 low
    bool done = false;
    bool deleted = false; // in the recycle bin
    bool overdue = false; // derived: date before today and not done; never stored
};

// The due-day text of a date: "yyyy/MM/dd" and the system locale's
// abbreviated day name.
QString todoDateText(const QDate &date);

// Whether a due-day text parses (in the format above) to a day before today.
// A text that does not parse is never past.
bool isTodoDatePast(const QString &date);
