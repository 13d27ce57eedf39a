#pragma once

// Server notices are plain text. Their web addresses become links only when
// they lead to the API host over https (the host and port of the ApiHost
// setting, no user name); any other address stays plain text and is never
// opened. The message page builds its rich text only through
// messageTextToHtml, so markup in a notice is shown as typed.

#include <QString>
#include <QUrl>

namespace messagelinks {

// Whether a link of a notice may be opened.
bool isAllowedLink(const QUrl &url);

// The plain text as rich text: every character shown as it is, line breaks
// kept, the allowed addresses as links.
QString messageTextToHtml(const QString &plain);

} // namespace messagelinks
