/*
 * Wraps pieces of the status sentence in font tags that can be joined by plain concatenation.
 */
#include "ShutdownStatusText.h"

QString shutdownStatusWords(const QString &text)
{
    return QStringLiteral("<font style=\"font-size:11px; color:#FFFFFF;\">") + text + QStringLiteral("</font>");
}

QString shutdownStatusField(const QString &text)
{
    return QStringLiteral("<font style = \"font-size:11px; color:#FE8A10;\"> ") + text
           + QStringLiteral(" </font>");
}

// Two is the least width: 7 gives "07", 123 stays "123".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
