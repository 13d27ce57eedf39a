/*
 * Lays out combinations of old and new to-do files in a temporary install folder, runs the
 * migration and checks which documents remain. The old file can lie in the cache or the config
 * folder, and the user named inside it decides whether its to-dos go to the guest's or the
 * account's document. Folding one document into another is then tested directly on values in
 * memory. The rules in common are that a second run changes nothing and that the source stays
 * until its records are written.
 */
#include "tests/support/TempInstallDir.h"
#include "tests/todo/TodoTestUtil.h"
#include "todo/data/TodoFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace todotest;

namespace {

const QString kLegacy = QStringLiteral("cache/desktopmgr/desktop_todo.json");
const QString kLegacyConfig = QStringLiteral("config/desktop_todo.json");
const QString kGuest = QStringLiteral("cache/desktopmgr/desktop_todo_guest.json");
const QString kAccount = QStringLiteral("cache/desktopmgr/desktop_todo_13800000000.json");

// Gives the text in the layout of the stored files, so that whole files can be compared byte for
// byte.
QByteArray documentText(const QTodoCloud &doc)
{
    return QByteArray::fromStdString(styledJson(buildTodoJson(doc)));
}

} // namespace

TEST(TodoMigration, LegacyDocumentMovesOnce)
{
    const QTodoData legacyTodo =
        todo(QStringLiteral("L1"), QStringLiteral("旧待办"), QStringLiteral("2024/01/01 Mon"));
    const QTodoData guestTodo =
        todo(QStringLiteral("G1"), QStringLiteral("访客"), QStringLiteral("2024/01/02 Tue"));
    const QTodoData accountTodo =
        todo(QStringLiteral("A1"), QStringLiteral("账号"), QStringLiteral("2024/01/03 Wed"));
    // Shares G1 with the guest document, so folding the two must give G1 and L1 without a
    // duplicate.
    const QByteArray guestLegacy = documentText(document({legacyTodo, guestTodo}, QStringLiteral("LEG")));
    const QByteArray userLegacy =
        documentText(document({legacyTodo}, QStringLiteral("LEG"), QStringLiteral("13800000000")));
    const QByteArray guestDoc = documentText(document({guestTodo}, QStringLiteral("GST")));
    const QByteArray accountDoc =
        documentText(document({accountTodo}, QStringLiteral("ACC"), QStringLiteral("13800000000")));

    struct Case
    {
        const char *name;
        QByteArray legacy, legacyInConfig, guest, account; // null: no such file
        QStringList guestIds, accountIds;                  // afterwards; {"-"}: no file
        // False in each row, because the old file is moved, folded, dropped or set aside, but not
        // left in place.
        bool legacyKept;
    } cases[] = {
        {"config copy, no user, no guest: becomes the guest document",
         {},
         guestLegacy,
         {},
         {},
         {"G1", "L1"},
         {"-"},
         false},
        {"no user, a guest document: folded into it", guestLegacy, {}, guestDoc, {}, {"G1", "L1"}, {"-"}, false},
        {"a user without a document: becomes the account's", userLegacy, {}, {}, {}, {"-"}, {"L1"}, false},
        {"a user with a document: dropped", userLegacy, {}, {}, accountDoc, {"-"}, {"A1"}, false},
        {"config copy with a user: becomes the account's", {}, userLegacy, guestDoc, {}, {"G1"}, {"L1"}, false},
        {"damaged: kept aside, what reads is folded in",
         cutInTheFourthTodo(fiveTodoText()),
         {},
         guestDoc,
         {},
         {"G1", "t1", "t2", "t3"},
         {"-"},
         false},
        {"damaged beyond reading: kept aside", "{ broken", {}, guestDoc, {}, {"G1"}, {"-"}, false},
        {"empty: dropped", "", {}, {}, {}, {"-"}, {"-"}, false},
        {"nothing to migrate", {}, {}, guestDoc, accountDoc, {"G1"}, {"A1"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so files from one case cannot reach the next.
        testsupport::TempInstallDir dir;
        const auto put = [&](const QString &name, const QByteArray &content) {
            // A null array means no file, while "" is empty but not null and does create one. The
            // "empty: dropped" row depends on the difference.
            if (!content.isNull())
                ASSERT_TRUE(dir.writeFile(name, content));
        };
        put(kLegacy, c.legacy);
        put(kLegacyConfig, c.legacyInConfig);
        put(kGuest, c.guest);
        put(kAccount, c.account);

        migrateLegacyTodoFile();

        // The "-" entry tells a missing file from a document that exists without to-dos.
        const auto ids = [&](const QString &name) {
            return QFile::exists(dir.filePath(name)) ? todoIds(readDocument(dir.filePath(name)).todos)
                                                     : QStringList{"-"};
        };
        EXPECT_EQ(ids(kGuest), c.guestIds) << c.name;
        EXPECT_EQ(ids(kAccount), c.accountIds) << c.name;
        EXPECT_EQ(QFile::exists(dir.filePath(kLegacy)), c.legacyKept) << c.name;
        EXPECT_FALSE(QFile::exists(dir.filePath(kLegacyConfig))) << c.name;
        // The row's name selects this check, so renaming a "damaged" row changes what is expected
        // of it.
        const bool damaged = QByteArray(c.name).startsWith("damaged");
        // For the other rows the read gives an empty array, meaning that no copy was set aside.
        EXPECT_EQ(dir.readFile(kLegacy + QStringLiteral(".broken")), damaged ? c.legacy : QByteArray()) << c.name;
        if (QFile::exists(dir.filePath(kGuest)))
            EXPECT_TRUE(readDocument(dir.filePath(kGuest)).user.isEmpty()) << c.name;

        // Once only: the documents it made are not touched again.
        const QByteArray guestAfter = dir.readFile(kGuest);
        const QByteArray accountAfter = dir.readFile(kAccount);
        // The source is gone by now, so a second run has to leave both documents byte for byte as
        // they were.
        migrateLegacyTodoFile();
        EXPECT_EQ(dir.readFile(kGuest), guestAfter) << c.name;
        EXPECT_EQ(dir.readFile(kAccount), accountAfter) << c.name;
    }
}

TEST(TodoMigration, LegacyRecordsStayUntilTheGuestDocumentIsWritten)
{
    testsupport::TempInstallDir dir;
    const QByteArray legacy = documentText(
        document({todo(QStringLiteral("L1"), QStringLiteral("旧待办"), QStringLiteral("2024/01/01 Mon"))},
                 QStringLiteral("LEG")));
    ASSERT_TRUE(dir.writeFile(kLegacy, legacy));
    // A guest "document" that cannot be replaced (a folder in its place).
    ASSERT_TRUE(QDir().mkpath(dir.filePath(kGuest)));
    // Writing the guest document fails on the folder, which leaves the old file as the only copy
    // of L1.
    migrateLegacyTodoFile();
    EXPECT_EQ(dir.readFile(kLegacy), legacy);
}

TEST(TodoMigration, FoldingSkipsIdsAlreadyThere)
{
    QTodoCloud target =
        document({todo(QStringLiteral("a"), QStringLiteral("target"), QStringLiteral("d"))}, QStringLiteral("T"),
                 QStringLiteral("u"), true, {{QStringLiteral("ID_GROUP_0_DEFAULT"), QStringLiteral("mine")}});
    // Brings one id that clashes, one that differs only in case, and the default groups, one of
    // which the target already has.
    const QTodoCloud source =
        document({todo(QStringLiteral("b"), QStringLiteral("s"), QStringLiteral("d")),
                  todo(QStringLiteral("a"), QStringLiteral("source"), QStringLiteral("d")),
                  todo(QStringLiteral("A"), QStringLiteral("case differs"), QStringLiteral("d"))},
                 QStringLiteral("S"));
    EXPECT_EQ(foldTodoDocument(target, source), 4); // b, A, and the groups 工作 and 生活
    QStringList order;
    for (const QTodoData &t : target.todos)
        order << t.id;
    // The target's to-dos stay in front and new ones follow in source order; "A" is not the same
    // id as "a".
    EXPECT_EQ(order, (QStringList{"a", "b", "A"}));
    // On a clash the target's record wins and the source's is skipped, not merged field by field.
    EXPECT_EQ(target.todos.first().content, QStringLiteral("target"));
    EXPECT_EQ(groupIds(target.groups), (QStringList{"ID_GROUP_0_DEFAULT", "ID_GROUP_2_WORK", "ID_GROUP_1_LIFE"}));
    EXPECT_EQ(target.groups.first().name, QStringLiteral("mine"));
    // Folding leaves the target's identity alone: id, user and group names stay its own.
    EXPECT_EQ(target.uniqueId, QStringLiteral("T"));
    EXPECT_EQ(target.user, QStringLiteral("u"));
    // Still true although entries were added; the returned count is what tells a caller about the
    // change.
    EXPECT_TRUE(target.uploaded);
}
