#pragma once

// Reading the server's JSON replies ({"code": int, "data": ...}) without
// letting a reply of the wrong shape throw. For the library's own .cpp files
// (jsoncpp is a private dependency).

#include <QByteArray>
#include <QString>

#include <json/json.h>

// True when `text` parses as a JSON object.
bool parseJsonObject(const QByteArray &text, Json::Value &out);
// The integer member `key` of an object; `fallback` when it is missing or
// not a whole number.
qint64 jsonInt(const Json::Value &object, const char *key, qint64 fallback);
// The string member `key`; empty when missing or not a string.
QString jsonString(const Json::Value &object, const char *key);
