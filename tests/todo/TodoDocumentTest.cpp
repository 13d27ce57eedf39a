/*
 * Checks how to-do documents turn into JSON and back, how they are kept in files, and how a
 * to-do's date and flags decide what it counts as. The pure conversions go through buildTodoJson
 * and parseTodoJson in memory, while the file tests write raw bytes or a built document and then
 * look at the result code, the document read and the files left on disk. The path functions take
 * no folder argument yet resolve inside the TempInstallDir, so a test must construct that object
 * before it asks for a path. Damage tests reuse one file name, which makes the ".broken" copies of
 * an earlier read part of the state of the next one.
 */
#include "todo/data/TodoDocument.h"
#include "core/Encoding.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TempInstallDir.h"
#include "tests/todo/TodoTestUtil.h"
#include "todo/data/TodoErrors.h"
#include "todo/data/TodoIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace todotest;

namespace {

// Gives the absolute path for calls such as readTodoFile. The dir.readFile and dir.writeFile calls
// take the same location relative to the install folder, so both forms must name the same
// subfolder.
QString docPath(const testsupport::TempInstallDir &dir, const char *name)
{
    return dir.filePath(QStringLiteral("cache/desktopmgr/") + QLatin1String(name));
}

// The checks are EXPECT rather than ASSERT because ASSERT returns from the function without a
// value, which a function returning a document cannot do. After a failure the caller therefore
// still runs, with whatever was filled in.
QTodoCloud parseText(const QByteArray &text)
{
    Json::Value root;
    EXPECT_TRUE(parseJson(text, &root)) << text.constData();
    QTodoCloud doc;
    EXPECT_TRUE(parseTodoJson(doc, root));
    return doc;
}

} // namespace

TEST(TodoDocument, EmptyGuestDocumentWritesNullArraysAndNoUser)
{
    testsupport::TempInstallDir dir;
    // The last argument has to be given: when it is left out, document() puts in the three default
    // groups and "group" would not be null.
    QTodoCloud empty = document({}, QStringLiteral("ID1"), QString(), false, {});
    const Json::Value json = buildTodoJson(empty);
    EXPECT_TRUE(json["data"].isNull());
    EXPECT_TRUE(json["group"].isNull());
    EXPECT_FALSE(json.isMember("user"));
    EXPECT_EQ(json["uniqueid"].asString(), "ID1");
    EXPECT_FALSE(json["uploaded"].asBool());

    const QString path = guestTodoFilePath();
    ASSERT_EQ(writeTodoFile(path, empty), 0);
    const QByteArray text = dir.readFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json"));
    EXPECT_TRUE(text.contains("\"data\" : null")) << text.constData();
    EXPECT_TRUE(text.contains('\n')); // the styled, multi-line form
    // Starts at a value other than the expected 0, so the check below fails if readDocument never
    // sets it.
    int result = 1;
    const QTodoCloud back = readDocument(path, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(back.todos.isEmpty());
    EXPECT_TRUE(back.groups.isEmpty());
    EXPECT_EQ(back.uniqueId, QStringLiteral("ID1"));
    EXPECT_TRUE(back.user.isEmpty());
}

TEST(TodoDocument, AccountDocumentRoundTripsEveryField)
{
    testsupport::TempInstallDir dir;
    // The content holds a quote and a line break, which JSON must escape, and Chinese text, which
    // must stay as it is. Priority 1, done and deleted all differ from what a missing member reads
    // as (0 and false), so a member lost on the way shows up as a difference.
    QTodoData a =
        todo(QStringLiteral("A1"), QStringLiteral("买菜，\"牛奶\"\n还有面包"), QStringLiteral("2099/05/06 周三"),
             QStringLiteral("ID_GROUP_1_LIFE"), QStringLiteral("2024/03/01 08:00:00"), 1, true, true);
    a.modifyTime = QStringLiteral("2024/03/02 21:30:05");
    QTodoCloud doc = document({a}, QStringLiteral("DOC"), QStringLiteral("13800000000"), false);
    const QString path = userTodoFilePath(doc.user);
    ASSERT_EQ(writeTodoFile(path, doc), 0);
    const QByteArray text = dir.readFile(QStringLiteral("cache/desktopmgr/desktop_todo_13800000000.json"));
    EXPECT_TRUE(text.contains("买菜")) << "texts are written as UTF-8, not escaped";

    const QTodoCloud back = readDocument(path);
    ASSERT_EQ(back.todos.size(), 1);
    const QTodoData &b = back.todos.first();
    EXPECT_EQ(b.id, a.id);
    EXPECT_EQ(b.content, a.content);
    EXPECT_EQ(b.date, a.date);
    EXPECT_EQ(b.groupId, a.groupId);
    EXPECT_EQ(b.createTime, a.createTime);
    EXPECT_EQ(b.modifyTime, a.modifyTime);
    EXPECT_EQ(b.priority, 1);
    EXPECT_TRUE(b.done);
    EXPECT_TRUE(b.deleted);
    EXPECT_EQ(back.user, doc.user);
    EXPECT_EQ(back.uniqueId, QStringLiteral("DOC"));
    EXPECT_FALSE(back.uploaded);
    // No groups were passed to document(), so these three are the defaults it adds.
    EXPECT_EQ(back.groups.size(), 3);
    Json::Value root;
    ASSERT_TRUE(parseJson(text, &root));
    // Overdue depends on the current day and is worked out when reading, so it must not be stored.
    // The nine members are id, content, date, groupid, createtime, modifytime, priority, done and
    // deleted; a newly stored field has to raise this count.
    EXPECT_FALSE(root["data"][0].isMember("overdue"));
    EXPECT_EQ(root["data"][0].size(), 9u);
}

// A to-do needs a non-empty id, content, date and group id to be kept; the other members are
// optional. Of the eight entries below, five each lack one of the four or have it empty, which
// leaves three.
TEST(TodoDocument, ReadingDropsIncompleteTodosAndReadsMissingMembersAsDefaults)
{
    // The three complete entries are dated March, February and January. Reading sorts the latest
    // day first, so they keep their written order and the checks by index below pick the intended
    // to-do.
    const QTodoCloud doc = parseText(R"({
        "uniqueid": "U", "user": "u", "uploaded": true,
        "group": [ {"id": "ID_GROUP_0_DEFAULT", "name": "默认"}, {"id": "ID_GROUP_5_X"} ],
        "data": [
          {"id": "full", "content": "c", "date": "2024/03/01 Fri", "groupid": "g", "createtime": "t", "modifytime": "m", "priority": 1, "done": true, "deleted": false},
          {"content": "c", "date": "2024/03/01 Fri", "groupid": "g"},
          {"id": "noContent", "date": "2024/03/01 Fri", "groupid": "g"},
          {"id": "noDate", "content": "c", "groupid": "g"},
          {"id": "noGroup", "content": "c", "date": "2024/03/01 Fri"},
          {"id": "emptyContent", "content": "", "date": "2024/03/01 Fri", "groupid": "g"},
          {"id": "noTimesNoPriority", "content": "c", "date": "2024/02/01 Thu", "groupid": "g"},
          {"id": "oddTypes", "content": "c", "date": "2024/01/01 Mon", "groupid": "g", "priority": "1", "done": "yes", "createtime": 5}
        ] })");
    EXPECT_EQ(doc.uniqueId, QStringLiteral("U"));
    EXPECT_EQ(doc.user, QStringLiteral("u"));
    EXPECT_TRUE(doc.uploaded);
    ASSERT_EQ(doc.groups.size(), 2); // incomplete groups stay
    EXPECT_TRUE(doc.groups.at(1).name.isEmpty());
    ASSERT_EQ(todoIds(doc.todos), (QStringList{"full", "noTimesNoPriority", "oddTypes"}));
    const QTodoData &plain = doc.todos.at(1);
    EXPECT_EQ(plain.id, QStringLiteral("noTimesNoPriority"));
    EXPECT_TRUE(plain.createTime.isEmpty());
    EXPECT_TRUE(plain.modifyTime.isEmpty());
    EXPECT_EQ(plain.priority, 0); // a missing priority reads as high
    EXPECT_FALSE(plain.done);
    const QTodoData &odd = doc.todos.at(2);
    EXPECT_EQ(odd.priority, 0); // members of another type read as missing
    EXPECT_FALSE(odd.done);
    EXPECT_TRUE(odd.createTime.isEmpty());

    // Members of the wrong kind at the top level are missing too.
    const QTodoCloud odd2 = parseText(R"({"data": {"id": "x"}, "group": "g", "uniqueid": 7, "user": null})");
    EXPECT_TRUE(odd2.todos.isEmpty());
    EXPECT_TRUE(odd2.groups.isEmpty());
    EXPECT_TRUE(odd2.uniqueId.isEmpty());
    // A top-level array still makes parseTodoJson return true, as parseText expects; it just
    // yields nothing.
    EXPECT_TRUE(parseText("[1, 2]").isEmpty());
}

TEST(TodoDocument, GroupsComeBackInTheOrderTheyWereSaved)
{
    // Sorting by number would put group 2 before group 10, so this order survives only if the
    // groups are not sorted that way. Sorting by text would go unnoticed here, but not with the
    // defaults below, whose numbers run 0, 2, 1.
    QTodoCloud doc = document({}, QStringLiteral("U"), QString(), false,
                              {{QStringLiteral("ID_GROUP_10_a"), QStringLiteral("a")},
                               {QStringLiteral("ID_GROUP_2_b"), QStringLiteral("b")},
                               {QStringLiteral("x"), QStringLiteral("x")}});
    QTodoCloud back;
    parseTodoJson(back, buildTodoJson(doc));
    EXPECT_EQ(groupIds(back.groups), (QStringList{"ID_GROUP_10_a", "ID_GROUP_2_b", "x"}));

    // The defaults are made 默认, 工作, 生活 and stay so after a save and a load.
    const QList<QTodoGroup> defaults = defaultTodoGroups();
    // Stops the test on a wrong list, so that the at() calls below stay within range.
    ASSERT_EQ(groupIds(defaults), (QStringList{"ID_GROUP_0_DEFAULT", "ID_GROUP_2_WORK", "ID_GROUP_1_LIFE"}));
    EXPECT_EQ(defaults.at(0).name, QStringLiteral("默认"));
    EXPECT_EQ(defaults.at(1).name, QStringLiteral("工作"));
    EXPECT_EQ(defaults.at(2).name, QStringLiteral("生活"));
    // Parses into the document already filled above. Three ids and not six must come back, so
    // parsing replaces the old groups instead of adding to them.
    parseTodoJson(back, buildTodoJson(document({}, QStringLiteral("U"))));
    EXPECT_EQ(groupIds(back.groups), (QStringList{"ID_GROUP_0_DEFAULT", "ID_GROUP_2_WORK", "ID_GROUP_1_LIFE"}));
    // The number order of group ids: a whole id that is a number counts as
    // that number; case does not matter.
    EXPECT_TRUE(lessTodoGroup({QStringLiteral("3"), {}}, {QStringLiteral("id_group_4_z"), {}}));
    EXPECT_FALSE(lessTodoGroup({QStringLiteral("id_group_4_z"), {}}, {QStringLiteral("3"), {}}));
}

TEST(TodoDocument, TodosComeBackLatestDayFirstThenByCreation)
{
    // The next day first; within a day by creation time, whatever language
    // the day names were written in.
    const QList<QTodoData> todos = {
        todo(QStringLiteral("day1-late"), QStringLiteral("c"), QStringLiteral("2024/03/01 Fri"),
             QStringLiteral("g"), QStringLiteral("2024/02/01 10:00:00")),
        todo(QStringLiteral("day2"), QStringLiteral("c"), QStringLiteral("2024/03/02 Sat"), QStringLiteral("g"),
             QStringLiteral("2024/02/01 12:00:00")),
        todo(QStringLiteral("day1-early"), QStringLiteral("c"), QStringLiteral("2024/03/01 周五"),
             QStringLiteral("g"), QStringLiteral("2024/02/01 09:00:00")),
    };
    QTodoCloud back;
    parseTodoJson(back, buildTodoJson(QString(), todos, QList<QTodoGroup>(), QString()));
    QStringList order;
    for (const QTodoData &t : back.todos)
        order << t.id;
    EXPECT_EQ(order, (QStringList{"day2", "day1-early", "day1-late"}));
}

TEST(TodoDocument, FileNames)
{
    testsupport::TempInstallDir dir;
    const QString folder = dir.filePath(QStringLiteral("cache/desktopmgr/"));
    // This call has to come before the check for the folder, because asking for the path is what
    // creates it.
    EXPECT_EQ(guestTodoFilePath(), folder + QStringLiteral("desktop_todo_guest.json"));
    EXPECT_TRUE(QDir(folder).exists()); // made on the way
    EXPECT_EQ(userTodoFilePath(QStringLiteral("a/b:c")), folder + QStringLiteral("desktop_todo_a_b_c.json"));
    // The nine characters before the x cannot be used in Windows file names, and each becomes one
    // underscore. Replacing the slashes also keeps a user name from turning into a subfolder.
    EXPECT_EQ(userTodoFilePath(QStringLiteral("\\/:*?\"<>|x")),
              folder + QStringLiteral("desktop_todo_") + QString(9, QLatin1Char('_')) + QStringLiteral("x.json"));
    // An empty user gets a name of its own and does not fall back to the guest file.
    EXPECT_EQ(userTodoFilePath(QString()), folder + QStringLiteral("desktop_todo_unknown.json"));
    EXPECT_EQ(legacyTodoFilePath(), folder + QStringLiteral("desktop_todo.json"));
    EXPECT_EQ(legacyConfigTodoFilePath(), dir.filePath(QStringLiteral("config/desktop_todo.json")));
}

// Building the JSON fills in a random 16-character id when the document has none, but leaves the
// document itself unchanged. Two builds of the same document thus carry different ids, so code
// that needs the id that was written must take it from the JSON.
TEST(TodoDocument, AnEmptyIdIsDrawnForTheFileOnly)
{
    QTodoCloud doc = document({}, QString());
    const Json::Value json = buildTodoJson(doc);
    const QString id = QString::fromStdString(json["uniqueid"].asString());
    EXPECT_EQ(id.size(), 16);
    for (const QChar c : id)
        EXPECT_TRUE(QByteArray(kRandomCodeAlphabet).contains(char(c.unicode()))) << qPrintable(id);
    EXPECT_TRUE(doc.uniqueId.isEmpty());
    EXPECT_NE(buildTodoJson(doc)["uniqueid"], json["uniqueid"]);
}

TEST(TodoDocument, ReadErrorsLeaveAnEmptyDocument)
{
    testsupport::TempInstallDir dir;
    // QByteArray("") is empty but not null, so empty.json is created with zero bytes and gives
    // -104, whereas missing.json is never written and gives -106. The other two hold text from
    // which no whole to-do can be recovered.
    struct Case
    {
        const char *name;
        QByteArray content; // null: no file
        int expected;
    } cases[] = {
        {"missing.json", QByteArray(), -106},
        {"empty.json", QByteArray(""), -104},
        {"broken.json", QByteArray("{\"data\": [ {\"id\""), todoerror::kDamaged},
        {"words.json", QByteArray("not json at all"), todoerror::kDamaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = docPath(dir, c.name);
        if (!c.content.isNull())
            ASSERT_TRUE(dir.writeFile(QStringLiteral("cache/desktopmgr/") + QLatin1String(c.name), c.content));
        // Filled with old values on purpose: a failed read must clear them, or a caller could take
        // the previous document for the contents of this file.
        QTodoCloud doc = document({todo(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("2024/01/01"))},
                                  QStringLiteral("OLD"), QStringLiteral("u"), true);
        EXPECT_EQ(readTodoFile(path, doc), c.expected) << c.name;
        EXPECT_TRUE(doc.isEmpty()) << c.name;
        EXPECT_TRUE(doc.uniqueId.isEmpty() && doc.user.isEmpty() && !doc.uploaded) << c.name;
    }
}

TEST(TodoDocument, ADamagedDocumentIsKeptAsideAndWhatCanBeReadIsRead)
{
    testsupport::TempInstallDir dir;
    const QByteArray sound = fiveTodoText();
    const QString all = QStringLiteral("t1 t2 t3 t4 t5");
    QByteArray comma = sound;
    // The search finds the closing brace of the first to-do, and one past it is the comma. Only
    // that byte changes, so the length stays the same and all five to-dos remain readable.
    comma[comma.indexOf("},") + 1] = ';'; // between the first and the second to-do
    QByteArray brace = sound;
    // Searches from the id "t2" onwards, so the brace removed is the one ending that to-do. The
    // reader loses t2 alone and picks up again at t3.
    brace.remove(brace.indexOf("}", brace.indexOf("\"t2\"")), 1); // the second to-do's own
    // Splits each UTF-16 unit into its two bytes by hand, so the result does not depend on the
    // byte order of the machine. The opening brace, 0x7B, becomes 00 7B in big-endian form and 7B
    // 00 in little-endian form; the mark, if wanted, goes in front.
    const auto utf16 = [&sound](bool bigEndian, bool mark) {
        QByteArray out = mark ? (bigEndian ? QByteArray("\xfe\xff") : QByteArray("\xff\xfe")) : QByteArray();
        const QString text = QString::fromUtf8(sound);
        for (const QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xff);
            out += bigEndian ? QByteArray(1, hi) + lo : QByteArray(1, lo) + hi;
        }
        return out;
    };
    // Each case pairs a text with what can still be recovered from it. A cut inside the to-dos
    // keeps the whole ones before it but no groups, while a lost final brace costs nothing. The
    // binary case passes its length, 10, because it ends in zero bytes that would otherwise end
    // the string early. The 1001 arrays are properly closed and count as damage all the same.
    // Another encoding is not damage and gives 0.
    struct Case
    {
        const char *name;
        QByteArray text;
        int result;
        QString ids; // the to-dos read, by id
        int groups;
    } cases[] = {
        {"cut in the fourth to-do", cutInTheFourthTodo(sound), todoerror::kDamaged, QStringLiteral("t1 t2 t3"), 0},
        {"half of the file", sound.left(sound.size() / 2), todoerror::kDamaged, QStringLiteral("t1 t2"), 0},
        {"the closing brace missing", sound.left(sound.lastIndexOf('}')), todoerror::kDamaged, all, 3},
        {"one changed comma", comma, todoerror::kDamaged, all, 3},
        {"a to-do's brace missing", brace, todoerror::kDamaged, QStringLiteral("t1 t3 t4 t5"), 3},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10), todoerror::kDamaged, QString(), 0},
        {"1001 nested arrays", QByteArray(1001, '[') + QByteArray(1001, ']'), todoerror::kDamaged, QString(), 0},
        {"UTF-16 with a mark", utf16(false, true), 0, all, 3},
        {"UTF-16 big-endian without one", utf16(true, false), 0, all, 3},
        {"UTF-8 with a mark", "\xef\xbb\xbf" + sound, 0, all, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = docPath(dir, "desktop_todo_guest.json");
        // Without this, the copy from the case before would still hold the plain ".broken" name, a
        // different damaged text would be kept as ".2.broken", and the name checks below would
        // fail.
        QFile::remove(path + QStringLiteral(".broken"));
        ASSERT_TRUE(dir.writeFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json"), c.text));
        QTodoCloud doc;
        EXPECT_EQ(readTodoFile(path, doc), c.result);
        QStringList ids = todoIds(doc.todos);
        // Reading orders to-dos by day and creation time, which is not the point here. Sorting by
        // id makes the list comparable with the expected text.
        ids.sort();
        EXPECT_EQ(ids.join(QLatin1Char(' ')), c.ids);
        EXPECT_EQ(doc.groups.size(), c.groups);
        EXPECT_EQ(dir.readFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json")), c.text) << "read only";
        if (c.result == todoerror::kDamaged) {
            EXPECT_EQ(dir.readFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json.broken")), c.text);
            EXPECT_EQ(doc.damagedFiles, QStringList{"desktop_todo_guest.json.broken"});
            EXPECT_TRUE(todoFileMayBeReplaced(c.result, path));
            // The document's id is recovered whenever it is still in the text; where a cut has
            // removed it, the id stays empty.
            EXPECT_EQ(doc.uniqueId, c.text.contains("\"DOCID\"") ? QStringLiteral("DOCID") : QString());
        } else {
            EXPECT_FALSE(QFile::exists(path + QStringLiteral(".broken")));
            EXPECT_TRUE(doc.damagedFiles.isEmpty());
        }
    }

    // No copy can be kept (folders hold every name a copy may take): the
    // file must stay.
    const QString path = docPath(dir, "desktop_todo_guest.json");
    QFile::remove(path + QStringLiteral(".broken"));
    ASSERT_TRUE(blockBrokenCopies(path));
    ASSERT_TRUE(
        dir.writeFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json"), cutInTheFourthTodo(sound)));
    QTodoCloud doc;
    const int result = readTodoFile(path, doc);
    EXPECT_EQ(result, todoerror::kNotJson);
    EXPECT_EQ(doc.todos.size(), 3);
    EXPECT_FALSE(todoFileMayBeReplaced(result, path));
}

// A damaged text is compared with the copies already kept: an equal one is reused, otherwise the
// next number is taken. The five reads below therefore leave three copies: ".broken", ".2.broken"
// and ".3.broken". Without the reuse, every start with the same damaged file would add another
// copy.
TEST(TodoDocument, EveryDamagedVersionKeepsACopyOfItsOwn)
{
    testsupport::TempInstallDir dir;
    const QString path = docPath(dir, "desktop_todo_guest.json");
    const QByteArray first = cutInTheFourthTodo(fiveTodoText());
    const QByteArray second = fiveTodoText().left(fiveTodoText().size() / 2);
    struct Step
    {
        const char *what;
        QByteArray text;
        const char *copy; // the copy the read names
    } steps[] = {
        {"the first damage", first, "desktop_todo_guest.json.broken"},
        {"another damage", second, "desktop_todo_guest.json.2.broken"},
        {"the same damage again", second, "desktop_todo_guest.json.2.broken"},
        {"the first one again", first, "desktop_todo_guest.json.broken"},
        {"a third", "{\"data\": [", "desktop_todo_guest.json.3.broken"},
    };
    // The copies are deliberately not removed between the steps, since each step depends on those
    // left by the ones before it.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(dir.writeFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json"), step.text));
        QTodoCloud doc;
        EXPECT_EQ(readTodoFile(path, doc), todoerror::kDamaged);
        EXPECT_EQ(doc.damagedFiles, QStringList{QLatin1String(step.copy)});
        EXPECT_EQ(dir.readFile(QStringLiteral("cache/desktopmgr/") + QLatin1String(step.copy)), step.text);
    }
    // Looks at the first two copies again after all the reads, to show that later damage did not
    // overwrite them.
    EXPECT_EQ(dir.readFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json.broken")), first);
    EXPECT_EQ(dir.readFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json.2.broken")), second);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".4.broken")));
}

// These texts are valid JSON with members of the wrong type. parseTodoJson alone accepts such
// members silently as missing, but readTodoFile has to report damage and keep a copy, because the
// next save would otherwise drop the odd values without a trace.
TEST(TodoDocument, JsonOfAnotherShapeIsKeptAsideLikeAnyDamage)
{
    testsupport::TempInstallDir dir;
    // Has only the four required members. It is read as t1 in the cases that embed it, even from
    // inside an object where "data" should be an array. With the numeric id there is no usable
    // to-do, so nothing is read and the copy matters most.
    const QByteArray one = R"({"id": "t1", "content": "c", "date": "2024/03/01 Fri", "groupid": "g"})";
    struct Case
    {
        const char *name;
        QByteArray text;
        QString ids; // what can still be read
    } cases[] = {
        {"to-dos in an object", "{\"data\": {\"first\": " + one + "}, \"uniqueid\": \"DOCID\"}", "t1"},
        {"a to-do that is a number", "{\"data\": [1, " + one + "]}", "t1"},
        {"groups in a text", "{\"group\": \"默认\", \"data\": [" + one + "]}", "t1"},
        {"a numeric id", R"({"data": [{"id": 5, "content": "c", "date": "2024/03/01 Fri", "groupid": "g"}]})", ""},
        {"a priority in words",
         R"({"data": [{"id": "t1", "content": "c", "date": "2024/03/01 Fri", "groupid": "g", "priority": "high"}]})",
         "t1"},
        {"done as a text",
         R"({"data": [{"id": "t1", "content": "c", "date": "2024/03/01 Fri", "groupid": "g", "done": "yes"}]})",
         "t1"},
        {"a group name that is a number", "{\"group\": [{\"id\": \"g\", \"name\": 3}], \"data\": [" + one + "]}",
         "t1"},
        {"a numeric document id", "{\"uniqueid\": 7, \"data\": [" + one + "]}", "t1"},
        {"uploaded as a text", "{\"uploaded\": \"true\", \"data\": [" + one + "]}", "t1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = docPath(dir, "desktop_todo_guest.json");
        QFile::remove(path + QStringLiteral(".broken"));
        ASSERT_TRUE(dir.writeFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json"), c.text));
        QTodoCloud doc;
        EXPECT_EQ(readTodoFile(path, doc), todoerror::kDamaged);
        EXPECT_EQ(todoIds(doc.todos).join(QLatin1Char(' ')), c.ids);
        EXPECT_EQ(dir.readFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json.broken")), c.text);
        EXPECT_EQ(doc.damagedFiles, QStringList{"desktop_todo_guest.json.broken"});
    }
    // Nulls and missing members are the sound document's own forms.
    const QString path = docPath(dir, "desktop_todo_guest.json");
    // The last case above left a copy behind, which would make the check for its absence fail.
    QFile::remove(path + QStringLiteral(".broken"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json"),
                              R"({"data": null, "group": null, "user": null, "uniqueid": "U"})"));
    QTodoCloud doc;
    EXPECT_EQ(readTodoFile(path, doc), 0);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".broken")));
}

TEST(TodoDocument, NoDocumentIsWrittenLargerThanItCanBeReadBack)
{
    testsupport::TempInstallDir dir;
    const QString path = guestTodoFilePath();
    // Each x takes one byte in UTF-8 and needs no escaping, so the content alone adds exactly the
    // given number of bytes to the file. The id passed in also becomes the document's id and tells
    // later which version was read.
    const auto withContentOf = [](qint64 bytes, const char *id) {
        return document(
            {todo(QLatin1String(id), QString(int(bytes), QLatin1Char('x')), QStringLiteral("2024/01/01 Mon"))},
            QLatin1String(id));
    };
    // Just below the bound: written and read back whole.
    ASSERT_EQ(writeTodoFile(path, withContentOf(kTodoDocumentMaxBytes - 4096, "BELOW")), 0);
    int result = 1;
    const QTodoCloud below = readDocument(path, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(below.uniqueId, QStringLiteral("BELOW"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".broken")));

    // Past it: refused, and the file keeps the version it can read.
    EXPECT_EQ(writeTodoFile(path, withContentOf(kTodoDocumentMaxBytes, "ABOVE")), todoerror::kTooLarge);
    EXPECT_EQ(readDocument(path, &result).uniqueId, QStringLiteral("BELOW"));
    EXPECT_EQ(result, 0);
    EXPECT_LE(QFileInfo(path).size(), kTodoDocumentMaxBytes);
}

TEST(TodoDocument, AFailedWriteKeepsThePreviousDocument)
{
    // A 64 KiB disk of its own can be filled completely without affecting the machine. Where it
    // cannot be mounted the test is skipped, not failed.
    testsupport::ScratchMount disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << qPrintable(disk.skipReason());
    const QString path = disk.path() + QStringLiteral("/desktop_todo_guest.json");
    const QTodoCloud good =
        document({todo(QStringLiteral("keep"), QStringLiteral("c"), QStringLiteral("2024/01/01 Mon"))},
                 QStringLiteral("GOOD"));
    // Has to be written before the disk is filled, as it is the version that must survive.
    ASSERT_EQ(writeTodoFile(path, good), 0);
    ASSERT_TRUE(disk.fill());
    // The contents alone come to 200 times 200, or 40,000 bytes, so a little space left over by
    // fill() cannot let the write succeed.
    QList<QTodoData> many;
    for (int i = 0; i < 200; ++i)
        many << todo(QStringLiteral("n%1").arg(i), QString(200, QLatin1Char('x')),
                     QStringLiteral("2024/01/01 Mon"));
    EXPECT_EQ(writeTodoFile(path, document(many, QStringLiteral("NEW"))), -106);
    // Writing straight into the old file would have emptied it before running out of space. The
    // old document must stay whole until the new one is completely written.
    EXPECT_EQ(readDocument(path).uniqueId, QStringLiteral("GOOD"));
    EXPECT_EQ(todoIds(readDocument(path).todos), QStringList{"keep"});
}

TEST(TodoDates, OnlyTheDayPrefixCounts)
{
    // The cases are built around the current day because isTodoDatePast compares with it; fixed
    // dates would change their meaning as time goes by.
    const QDate today = QDate::currentDate();
    const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyy/MM/dd"));
    // A date text counts when it starts with a zero-padded yyyy/MM/dd that is followed by a blank
    // or by nothing. Anything else has no valid day and is not past, even "2000/1/3 Mon", which a
    // person would read as long gone. Today itself is not past either.
    struct Case
    {
        QString text;
        QDate day;
        bool past;
    } cases[] = {
        {todoDateText(today.addDays(-1)), today.addDays(-1), true},
        {yesterday + QStringLiteral(" Mi."), today.addDays(-1), true}, // another locale's day name
        {yesterday + QStringLiteral(" 周三"), today.addDays(-1), true},
        {yesterday, today.addDays(-1), true},
        {todoDateText(today), today, false},
        {todoDateText(today.addDays(1)), today.addDays(1), false},
        {yesterday + QStringLiteral("x"), QDate(), false}, // no blank before the day name
        {QStringLiteral("2000/1/3 Mon"), QDate(), false},
        {QStringLiteral("tomorrow"), QDate(), false},
        {QString(), QDate(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(todoDateDay(c.text), c.day) << qPrintable(c.text);
        EXPECT_EQ(isTodoDatePast(c.text), c.past) << qPrintable(c.text);
    }
    EXPECT_EQ(todoDateKey(QStringLiteral("2024/03/20 周三")), QStringLiteral("2024/03/20"));
    // Only the start is compared, since the day name after the blank can differ with the language.
    EXPECT_TRUE(todoDateText(QDate(2024, 3, 20)).startsWith(QStringLiteral("2024/03/20 ")));

    // Overdue is derived on reading: past and not done.
    QTodoCloud doc;
    parseTodoJson(doc, buildTodoJson(QString(),
                                     QList<QTodoData>{todo(QStringLiteral("open"), QStringLiteral("c"),
                                                           yesterday + QStringLiteral(" Mi.")),
                                                      todo(QStringLiteral("done"), QStringLiteral("c"), yesterday,
                                                           QStringLiteral("g"), QStringLiteral("t"), 0, true)},
                                     QList<QTodoGroup>(), QString()));
    ASSERT_EQ(doc.todos.size(), 2);
    // Both to-dos fall on the same day, so the check goes by id and not by position. The open one
    // becomes overdue; the done one, just as old, does not.
    for (const QTodoData &t : doc.todos)
        EXPECT_EQ(t.overdue, t.id == QStringLiteral("open")) << qPrintable(t.id);
}

TEST(TodoData, NodeFilters)
{
    // The date "d" is no date at all, and late gets its overdue flag by hand below: matchesNode
    // goes by the stored flags and does not work out the day again.
    QTodoData open =
        todo(QStringLiteral("o"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("ID_GROUP_1_LIFE"));
    QTodoData done = open;
    done.done = true;
    QTodoData bin = open;
    bin.deleted = true;
    QTodoData late = open;
    late.overdue = true;
    // The columns give the expected answer for each of the four to-dos. A deleted one shows up
    // under ID_STATUS_DELETED alone, not under its group or ID_STATUS_ALL. An overdue one still
    // counts as not done, so it appears under both ID_STATUS_NOTDONE and ID_STATUS_OUTDATE. The
    // two ID_ROOT nodes match none of them.
    struct Case
    {
        const char *node;
        bool open, done, bin, late;
    } cases[] = {
        {"ID_GROUP_1_LIFE", true, true, false, true},     {"ID_GROUP_0_DEFAULT", false, false, false, false},
        {"id_group_1_life", false, false, false, false}, // the prefix is case-sensitive
        {"ID_STATUS_ALL", true, true, false, true},       {"ID_STATUS_NOTDONE", true, false, false, true},
        {"ID_STATUS_DONE", false, true, false, false},    {"ID_STATUS_DELETED", false, false, true, false},
        {"ID_STATUS_OUTDATE", false, false, false, true}, {"ID_ROOT_CALENDAR", false, false, false, false},
        {"ID_ROOT_GROUP", false, false, false, false},
    };
    for (const Case &c : cases) {
        const QString node = QLatin1String(c.node);
        EXPECT_EQ(open.matchesNode(node), c.open) << c.node;
        EXPECT_EQ(done.matchesNode(node), c.done) << c.node;
        EXPECT_EQ(bin.matchesNode(node), c.bin) << c.node;
        EXPECT_EQ(late.matchesNode(node), c.late) << c.node;
    }
}
