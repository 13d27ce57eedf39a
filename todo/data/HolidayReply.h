#pragma once

// The reply of the public-holiday dataset for one year, a JSON object
// (comments allowed; other keys ignored):
//   year            integer, equal to the requested year
//   days            array of objects, one per marked day, in the dataset's order
//   days[].name     string
//   days[].date     string, "yyyy-MM-dd"
//   days[].isOffDay boolean; a number counts as true when it is not 0
// A member that is missing, null or of another type makes the whole reply
// unusable: no record of it is kept.

#include <QByteArray>
#include <QList>

struct QHolidayData;

namespace holidayreply {

// Bodies above this size are not read (a year's file is a few kilobytes).
constexpr qint64 kMaxReplyBytes = 1024 * 1024;

// Appends a new record for every day of a usable reply to `records` and
// returns true when it added at least one; otherwise adds nothing and
// returns false (an empty `days` array included). The caller owns the records.
bool parse(const QByteArray &body, int year, QList<QHolidayData *> *records);

} // namespace holidayreply
