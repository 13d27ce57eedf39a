#include "todo/data/QTodoData.h"

#include <QLocale>

namespace {

const QString kDateFormat = QStringLiteral("yyyy/MM/dd ddd");

} // namespace

QString todoDateText(const QDate &date)
{
    return QLocale::system().toString(date, kDateFormat);
}

bool isTodoDatePast(const QString &date)
{
    const QDate day = QLocale::system().toDate(date, kDateFormat);
    return day.isValid() && day.daysTo(QDate::currentDate()) > 0;
}
