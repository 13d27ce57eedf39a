// The bounded JSON reader: every document of the suite, read with jsoncpp or
// with Qt, passes its depth and size checks; nothing it is fed throws.
#include "core/JsonRead.h"

#include <QJsonDocument>

#include <gtest/gtest.h>
#include <json/json.h>

namespace {

QByteArray nested(int depth, const char *inner = "")
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

} // namespace

TEST(JsonRead, BoundsAndDamageTable)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool ok;
        const char *why; // part of the error text when refused
    } cases[] = {
        {"an object", R"({"a":[1,2,{"b":null}]})", true, ""},
        {"comments", "// x\n[1 /* y */]", true, ""},
        {"64 levels", nested(64, "1"), true, ""},
        {"65 levels", nested(65, "1"), false, "nested deeper than 64"},
        {"1001 levels", nested(1001), false, "nested deeper than 64"},
        {"1001 opened, never closed", QByteArray(1001, '['), false, "nested deeper than 64"},
        {"brackets inside a string", "[\"" + QByteArray(500, '[') + "\\\"" + QByteArray(500, '{') + "\"]", true,
         ""},
        {"cut off", R"({"a":[1,2)", false, ""},
        {"binary", QByteArray("\x00\x01\xff\xfe", 4), false, ""},
        {"past the size bound", "[\"" + QByteArray(int(kJsonMaxBytes), 'x') + "\"]", false, "more than"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value value(42);
        QString why;
        EXPECT_EQ(readJson(c.bytes, &value, &why), c.ok);
        EXPECT_EQ(why.isEmpty(), c.ok) << qPrintable(why);
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << qPrintable(why);
        if (!c.ok)
            EXPECT_TRUE(value.isNull());

        // The comments of the jsoncpp form are no JSON to Qt.
        if (QByteArray(c.name) == "comments")
            continue;
        QJsonDocument doc = QJsonDocument::fromJson("[1]");
        why.clear();
        EXPECT_EQ(readJson(c.bytes, &doc, &why), c.ok);
        EXPECT_EQ(why.isEmpty(), c.ok) << qPrintable(why);
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << qPrintable(why);
        if (!c.ok)
            EXPECT_TRUE(doc.isNull());
    }
}

TEST(JsonRead, ACallerMayNarrowTheBounds)
{
    JsonReadLimits limits;
    limits.maxDepth = 2;
    limits.maxBytes = 10;
    Json::Value value;
    EXPECT_TRUE(readJson("[[1]]", &value, nullptr, limits));
    EXPECT_FALSE(readJson("[[[1]]]", &value, nullptr, limits));
    EXPECT_FALSE(readJson("[1,2,3,4,5,6]", &value, nullptr, limits));
}
