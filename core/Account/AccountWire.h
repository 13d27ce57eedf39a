#pragma once

// What every account request shares on the wire: the transport limits, the
// token header lines, encrypted JSON bodies, reply envelopes, and values put
// into URL paths. Worker threads; no state.
//
// Reply envelope: a JSON object {"code": integer, 0 success; "message":
// text for the user; "data": per request}. A missing key reads as 0 or as
// the empty text; a value of another type throws Json::Exception, which the
// request's catch-all turns into -101 "数据异常".

#include <QByteArray>
#include <QString>

#include <json/json.h>

class HttpClient;

namespace account {

// Limits of one request: connect and total time in seconds, replies of at
// most 4 MiB.
void applyLimits(HttpClient &client, long seconds);

// Whether the text may go into a raw header line: no CR, LF or NUL (a token
// from a reply or a file could otherwise add header lines of its own).
bool isHeaderSafe(const QString &text);
// "json:<token>" and "Content-Type:text/plain"; the token must be header-safe.
void addTokenHeaders(HttpClient &client, const QString &token);

// The object as the indented JSON text (UTF-8) every account request sends.
QByteArray jsonText(const Json::Value &object);
// That text RSA-encrypted with the server key and Base64-encoded; empty when
// any step fails.
QByteArray encryptJsonBody(const Json::Value &object);

// POSTs an encrypted body (with the token headers when a token is given,
// else the default ones) and returns the reply's code, its message in
// *message; -101 with *message untouched when no usable reply came. Throws
// Json::Exception for a reply value of the wrong type.
int postForEnvelope(const QString &url, const QByteArray &body, const QString &token, QString *message);

// Parses a reply body; false when it is no JSON.
bool parseJson(const QByteArray &body, Json::Value *root);

// Members of an envelope or of its data, by the rules above.
int intMember(const Json::Value &object, const char *key);
QString textMember(const Json::Value &object, const char *key);
// The value as text; null reads as the empty text.
QString textValue(const Json::Value &value);

// A value for one URL path segment or query value, percent-encoded (a "/",
// "?", "&" or "#" in a phone number or image code cannot change the path or
// the query).
QString pathSegment(const QString &value);

} // namespace account
