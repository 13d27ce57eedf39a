/*
 * Builds the due-day and time texts a to-do stores, reads the day back out of them, and tells
 * which tree node or filter a record belongs to. The text after the tenth character takes no part
 * in the overdue decision.
 */
#include "todo/data/QTodoData.h"

#include "todo/data/TodoIds.h"

#include <QDateTime>
#include <QLocale>

namespace {

const QString kDateFormat = QStringLiteral("yyyy/MM/dd ddd");
const QString kDayFormat = QStringLiteral("yyyy/MM/dd");
constexpr int kDayKeyLength = 10; // "yyyy/MM/dd"

} // namespace

bool QTodoData::matchesNode(const QString &nodeId) const
{
    if (nodeId.startsWith(QLatin1String(todoid::kGroupPrefix)))
        return groupId == nodeId && !deleted;
    if (nodeId == QLatin1String(todoid::kStatusAll))
        return !deleted;
    if (nodeId == QLatin1String(todoid::kStatusNotDone))
        return !done && !deleted;
    if (nodeId == QLatin1String(todoid::kStatusDone))
        return done && !deleted;
    if (nodeId == QLatin1String(todoid::kStatusDeleted))
        return deleted;
    if (nodeId == QLatin1String(todoid::kStatusOutdate))
        return overdue && !deleted;
    return false;
}

void QTodoData::updateOverdue()
{
    overdue = isTodoDatePast(date) && !done;
}

QString todoDateText(const QDate &date)
{
    return QLocale::system().toString(date, kDateFormat);
}

QString todoTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

QString todoDateKey(const QString &date)
{
    return date.left(kDayKeyLength);
}

// Both "2024/05/01" and "2024/05/01 Wed" name a day; "2024/05/01x" gives an invalid date.
QDate todoDateDay(const QString &date)
{
    // The day name after the prefix, if any, must be set off by a blank.
    if (date.size() > kDayKeyLength && date.at(kDayKeyLength) != QLatin1Char(' '))
        return QDate();
    return QDate::fromString(todoDateKey(date), kDayFormat);
}

bool isTodoDatePast(const QString &date)
{
    const QDate day = todoDateDay(date);
    // daysTo counts from the due day to today: a to-do due yesterday gives 1 and is past, one due
    // today gives 0 and is not.
    return day.isValid() && day.daysTo(QDate::currentDate()) > 0;
}
