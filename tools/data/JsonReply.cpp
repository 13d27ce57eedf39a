/*
 * Wraps jsoncpp lookups in type tests, so that unexpected shapes give a fallback or an empty text.
 */
#include "JsonReply.h"

#include "core/JsonRead.h"

bool parseJsonObject(const QByteArray &text, Json::Value &out)
{
    return readJson(text, &out) && out.isObject();
}

qint64 jsonInt(const Json::Value &object, const char *key, qint64 fallback)
{
    // The object test must come first: isMember() on an array or a string is an error in jsoncpp.
    if (!object.isObject() || !object.isMember(key))
        return fallback;
    const Json::Value &v = object[key];
    if (v.isInt64())
        return qint64(v.asInt64());
    if (v.isUInt64() || (v.isDouble() && v.asDouble() == double(qint64(v.asDouble()))))
        return qint64(v.asDouble());
    return fallback;
}

QString jsonString(const Json::Value &object, const char *key)
{
    if (!object.isObject() || !object.isMember(key) || !object[key].isString())
        return QString();
    return QString::fromStdString(object[key].asString());
}
