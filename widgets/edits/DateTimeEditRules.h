#pragma once

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTime>

// The value rules of the date and time fields, apart from the widgets so
// that they can be checked directly.
namespace dtedit {

// A valid date inside [minimum, maximum]; an invalid date becomes current
// when that is valid, else today.
QDate clampDate(const QDate &date, const QDate &minimum, const QDate &maximum, const QDate &current);
// The trimmed text in `format`, else as ISO 8601; invalid when neither parses.
QDate parseDate(const QString &text, const QString &format);
// The trimmed text in `format`, then "H:mm:ss", then "HH:mm".
QTime parseTime(const QString &text, const QString &format);

// Time sections: 0 hours, 1 minutes, 2 seconds (more colons count as 2).
int timeSectionAt(const QString &text, int cursor);
struct Range
{
    int start = 0;
    int length = 0;
};
// The characters of a section: after the section's colon up to the next one
// (to the end for section 2 or when there is no further colon).
Range timeSectionRange(const QString &text, int section);
// t with `step` added to one section, wrapping (24 hours, 60 minutes/seconds).
QTime stepTime(const QTime &t, int section, int step);

// Top-left corner of the calendar popup (a panel of calendar + 16 x 18 px of
// shadow margins). below = the field's global point (0, height + 4),
// above = its global point (0, -4); a null `available` means no known screen.
QPoint datePopupPosition(const QPoint &below, const QPoint &above, const QSize &calendar, const QRect &available);

} // namespace dtedit
