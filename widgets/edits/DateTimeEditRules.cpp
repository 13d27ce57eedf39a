/*
 * Stateless rules behind the date and time fields. They parse and clamp values, map a cursor
 * position to a time section and that section to its characters, step one section, and place the
 * calendar popup.
 */
#include "DateTimeEditRules.h"

#include <algorithm>

namespace dtedit {

QDate clampDate(const QDate &date, const QDate &minimum, const QDate &maximum, const QDate &current)
{
    if (!date.isValid())
        return current.isValid() ? current : QDate::currentDate();
    // An invalid bound counts as no bound on that side.
    if (minimum.isValid() && date < minimum)
        return minimum;
    if (maximum.isValid() && date > maximum)
        return maximum;
    return date;
}

QDate parseDate(const QString &text, const QString &format)
{
    const QString trimmed = text.trimmed();
    QDate d = QDate::fromString(trimmed, format);
    if (!d.isValid())
        d = QDate::fromString(trimmed, Qt::ISODate);
    return d;
}

QTime parseTime(const QString &text, const QString &format)
{
    const QString trimmed = text.trimmed();
    for (const QString &f : {format, QStringLiteral("H:mm:ss"), QStringLiteral("HH:mm")}) {
        const QTime t = QTime::fromString(trimmed, f);
        if (t.isValid())
            return t;
    }
    return QTime();
}

int timeSectionAt(const QString &text, int cursor)
{
    // Counts the colons before the cursor: in "12:34:56" cursor 4 has one before it, so section 1.
    const int colons = text.left(std::max(cursor, 0)).count(QLatin1Char(':'));
    return std::min(colons, 2);
}

Range timeSectionRange(const QString &text, int section)
{
    int start = 0;
    if (section > 0) {
        int found = -1;
        int from = 0;
        // Each turn finds one more colon. For section 2 of "12:34:56" these are at 2 and 5, which
        // gives start 6 and length 2.
        for (int i = 0; i < section; ++i) {
            found = text.indexOf(QLatin1Char(':'), from);
            if (found < 0)
                break;
            from = found + 1;
        }
        // Without the section's colon the selection runs to the end.
        if (found < 0)
            return Range{text.size(), 0};
        start = found + 1;
    }
    int end = text.size();
    if (section < 2) {
        const int next = text.indexOf(QLatin1Char(':'), start);
        if (next >= 0)
            end = next;
    }
    return Range{start, end - start};
}

QTime stepTime(const QTime &t, int section, int step)
{
    const QTime base = t.isValid() ? t : QTime(0, 0, 0);
    int h = base.hour();
    int m = base.minute();
    int s = base.second();
    // The % operator keeps the sign, so hour 0 stepped by -1 gives -1 and becomes 23. Nothing
    // carries over: minute 59 plus 1 is 0 in the same hour.
    auto wrap = [](int value, int modulo) {
        value %= modulo;
        return value < 0 ? value + modulo : value;
    };
    if (section <= 0)
        h = wrap(h + step, 24);
    else if (section == 1)
        m = wrap(m + step, 60);
    else
        s = wrap(s + step, 60);
    return QTime(h, m, s);
}

QPoint datePopupPosition(const QPoint &below, const QPoint &above, const QSize &calendar, const QRect &available)
{
    const int w = calendar.width();
    const int h = calendar.height();
    // Takes back the 8 px shadow margin, so the visible panel lines up with the field's left edge.
    int x = below.x() - 8;
    int y = below.y() - 2;
    if (available.isNull())
        return QPoint(x, y);
    // With w = 268 and right() = 1919, x becomes 1636 and the 284 px wide window ends exactly at
    // the screen edge.
    if (x + w + 16 > available.right() + 1)
        x = available.right() - w - 15;
    // Comes after the right-edge shift, so the left edge wins when the popup is wider than the
    // screen.
    x = std::max(x, available.left());
    // Above the field the window, h + 18 high, ends 8 px over the `above` point.
    if (below.y() + h + 20 > available.bottom())
        y = above.y() - h - 26;
    y = std::max(y, available.top());
    return QPoint(x, y);
}

} // namespace dtedit
