#pragma once

// The reason survey, sent once near the end of the uninstall as one usage
// event to the API host: a compact JSON text, Base64-encoded, posted as
// plain text over HTTPS to https://<API host>/client/postLog?type=1. Its
// outcome changes nothing.
//
// The event (members in this order, no white space, then one line feed):
//   {"clientid":1,
//    "context":{"OSx64":<the installed main program is 64-bit>,
//               "comment":"<comment>","contact":"<contact>","reason":"<reasons>"},
//    "eventId":101002,
//    "pcguid":"<machine id>",
//    "pcos":"<major.minor>_<1 server, 0 not>_<64 or 32 bits>",
//    "pcvs":"<installed version>"}
// Strings escape the quote, the backslash and the control characters 8, 9,
// 10, 12 and 13 as \" \\ \b \t \n \f \r, any other control character as
// \u00XX (upper-case hexadecimal) and keep every other byte as it is (UTF-8
// text stays raw).

#include <QByteArray>
#include <QString>

struct SurveyAnswers
{
    QByteArray contact; // UTF-8
    QByteArray reasons; // UTF-8
    QByteArray comment; // UTF-8
    bool mainProgram64Bit = true;
    QString installedVersion;
};

// The JSON text of the event; `machineGuid` and `pcos` as they are sent.
QByteArray BuildSurveyEvent(const SurveyAnswers &answers, const QString &machineGuid, const QByteArray &pcos);
// "<major.minor>_<server>_<bits>" of the running system.
QByteArray SurveySystemText();
QByteArray JsonString(const QByteArray &utf8);
QByteArray Base64Encode(const QByteArray &bytes);
// The survey's address on the API host (a setting of the suite).
QString SurveyUrl();
// Builds, encodes and posts the event to `url`; waits for the request (at
// most about 5 s); true when the server took it.
bool PostUninstallSurvey(const SurveyAnswers &answers, const QString &url);
