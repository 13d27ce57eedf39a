#pragma once

// One to-do, a plain value record. The to-do manager keeps each record on the
// heap and owns it; documents in transit (QTodoCloud) and the CSV export hold
// copies by value. Windows that show a to-do for a while (the preview popup)
// keep its id and look the record up again through the manager, because a
// synchronisation may replace or free the record.
//
// Due days are stored as "yyyy/MM/dd ddd": the date and the abbreviated day
// name of the system locale of the machine that wrote it. The day name is
// for people only: everything that compares or parses a due day (the overdue
// rule, the order of to-dos and sections, the calendar's marks, the lists of
// one day) reads the "yyyy/MM/dd" prefix alone, so a document written under
// another locale keeps working.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

struct QTodoData
{
    QString id;         // 16 characters of randomCode, made when the to-do is created; never changes
    QString content;    // the text the user typed; may hold line breaks
    QString date;       // due day, "yyyy/MM/dd ddd" (see todoDateText)
    QString groupId;    // id of the group the to-do belongs to (QTodoGroup)
    QString createTime; // "yyyy/MM/dd hh:mm:ss", local time, 24-hour clock
    QString modifyTime; // time of the last edit, same format
    int priority = 0;   // 0 high, 1 middle, 2 low
    bool done = false;
    bool deleted = false; // in the recycle bin; stays in the document
    bool overdue = false; // derived: due day before today and not done; never stored

    // Whether the to-do belongs under a node of the card's tree or a filter
    // of the CSV export (the ids are in TodoIds.h): a group id selects the
    // group's to-dos that are not deleted, the status ids as named, any other
    // id (the roots, the calendar) nothing.
    bool matchesNode(const QString &nodeId) const;
    // Recomputes `overdue` from the due day and `done`.
    void updateOverdue();
};

Q_DECLARE_METATYPE(QList<QTodoData>)

// The due-day text of a date: "yyyy/MM/dd" and the system locale's
// abbreviated day name.
QString todoDateText(const QDate &date);
// A creation or modification time text, "yyyy/MM/dd hh:mm:ss".
QString todoTimeText(const QDateTime &time);
// The part of a due-day text that names the day: its first ten characters
// ("yyyy/MM/dd"), whatever language the day name that follows is in.
QString todoDateKey(const QString &date);
// The day a due-day text names, read from its "yyyy/MM/dd" prefix; an invalid
// date when the prefix is no date.
QDate todoDateDay(const QString &date);
// Whether a due-day text names a day before today. A text whose prefix is no
// date is never past.
bool isTodoDatePast(const QString &date);
