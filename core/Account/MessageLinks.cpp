/*
 * Turns a plain notice into rich text by walking its web addresses from left to right. Text
 * between addresses is escaped, and each address is checked by isAllowedLink, which compares it
 * with the API host setting read anew on every call.
 */
#include "MessageLinks.h"

#include "core/QStaticManager.h"

#include <QRegularExpression>

namespace messagelinks {

namespace {

// The API host setting as an address ("host" or "host:port").
QUrl apiOrigin()
{
    return QUrl(QStringLiteral("https://") + QStaticManager::instance()->apiHost());
}

QString escaped(const QString &text)
{
    // Escaping comes before the line breaks are put in; the other way round, the <br/> tags would
    // show as text.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return html;
}

} // namespace

bool isAllowedLink(const QUrl &url)
{
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    if (!url.userInfo().isEmpty())
        return false;
    const QUrl api = apiOrigin();
    return !url.host().isEmpty() && url.host().compare(api.host(), Qt::CaseInsensitive) == 0
           && url.port(443) == api.port(443);
}

QString messageTextToHtml(const QString &plain)
{
    // An address ends at white space, quotes, angle brackets and the wide
    // punctuation of Chinese text.
    static const QRegularExpression address(
        QStringLiteral("https?://[^\\s<>\"'\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]+"),
        QRegularExpression::CaseInsensitiveOption);
    QString html;
    int done = 0;
    QRegularExpressionMatchIterator it = address.globalMatch(plain);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured();
        // Sentence punctuation after an address is not part of it.
        while (!text.isEmpty() && QStringLiteral(".,;:!?)]").contains(text.back()))
            text.chop(1);
        const QUrl url(text, QUrl::StrictMode);
        html += escaped(plain.mid(done, m.capturedStart() - done));
        if (isAllowedLink(url)) {
            // Both values go into one arg call, because a second call would take a "%20" in the
            // encoded address for a place marker.
            html += QStringLiteral("<a href=\"%1\" style=\"color:#4A6CF7;text-decoration:none;\">%2</a>")
                        .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped(), escaped(text));
        } else {
            html += escaped(text);
        }
        // Counts the trimmed length, so punctuation cut from the address is output with the
        // following plain text.
        done = m.capturedStart() + text.size();
    }
    html += escaped(plain.mid(done));
    return html;
}

} // namespace messagelinks
