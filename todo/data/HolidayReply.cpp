/*
 * Turns a holiday reply into heap records, all or nothing: days collect in a local list that joins
 * the caller's only after the last one has passed.
 */
#include "todo/data/HolidayReply.h"

#include "core/JsonRead.h"
#include "todo/data/QHolidayData.h"

#include <json/json.h>

namespace holidayreply {

bool parse(const QByteArray &body, int year, QList<QHolidayData *> *records)
{
    if (!records || body.isEmpty() || body.size() > kMaxReplyBytes)
        return false;
    Json::Value root;
    JsonReadLimits limits;
    limits.maxBytes = kMaxReplyBytes;
    if (!readJson(body, &root, nullptr, limits) || !root.isObject())
        return false;

    // A missing key reads as a null value, which fails the type tests below.
    const Json::Value &replyYear = root["year"];
    const Json::Value &days = root["days"];
    if (!replyYear.isIntegral() || replyYear.asLargestInt() != year || !days.isArray())
        return false;

    QList<QHolidayData *> parsed;
    for (const Json::Value &day : days) {
        // A day that is no object leaves all three pointers null and is rejected as unusable.
        const Json::Value *name = day.isObject() ? day.find("name", "name" + 4) : nullptr;
        const Json::Value *date = day.isObject() ? day.find("date", "date" + 4) : nullptr;
        const Json::Value *off = day.isObject() ? day.find("isOffDay", "isOffDay" + 8) : nullptr;
        const bool usable =
            name && name->isString() && date && date->isString() && off && (off->isBool() || off->isNumeric());
        if (!usable) {
            // If the third day is bad, the two records already made are freed here; the caller's
            // list is still untouched.
            qDeleteAll(parsed);
            return false;
        }
        auto *record = new QHolidayData;
        record->name = QString::fromStdString(name->asString());
        record->date = QString::fromStdString(date->asString());
        // As a number, 0 means a working day, while 1 or 0.5 means a day off.
        record->isOffDay = off->isBool() ? off->asBool() : off->asDouble() != 0;
        parsed.append(record);
    }
    if (parsed.isEmpty())
        return false;
    records->append(parsed);
    return true;
}

} // namespace holidayreply
