/*
 * Checks the free functions that work on to-dos and node ids: restoring from the bin, counting per
 * node, telling node kinds and pages apart, and building new to-dos and user-facing texts. The
 * tests make their own records and groups and pass pointers to them, so no fixture is needed. Most
 * of the cases are tables that pair an input with its expected result.
 */
#include "todo/data/TodoItemOps.h"
#include "todo/data/QTodoData.h"
#include "todo/data/QTodoGroup.h"
#include "todo/data/TodoIds.h"

#include <gtest/gtest.h>

using namespace todoops;

TEST(TodoItemOpsTest, RestoringPutsATodoOfADeletedGroupIntoTheDefaultGroup)
{
    QTodoGroup work{QStringLiteral("ID_GROUP_2_WORK"), QStringLiteral("工作")};
    QTodoGroup mine{QStringLiteral("ID_GROUP_3_abc"), QStringLiteral("我的分组")};
    // The default group is not in this list, yet restoring must still fall back to it.
    const QList<QTodoGroup *> groups = {&work, &mine};
    struct Case
    {
        QString groupId;
        bool deleted;
        QString expectedGroup;
        bool expectedResult;
    };
    // The third id differs from an existing group just in letter case and counts as gone, so ids
    // compare case-sensitively. The last to-do was not deleted: the result is false and its group
    // stays.
    const QList<Case> cases = {
        {QStringLiteral("ID_GROUP_3_abc"), true, QStringLiteral("ID_GROUP_3_abc"), true},
        {QStringLiteral("ID_GROUP_9_gone"), true, QStringLiteral("ID_GROUP_0_DEFAULT"), true},
        {QStringLiteral("id_group_3_ABC"), true, QStringLiteral("ID_GROUP_0_DEFAULT"), true},
        {QStringLiteral("ID_GROUP_2_WORK"), false, QStringLiteral("ID_GROUP_2_WORK"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.groupId.toStdString());
        QTodoData t;
        t.groupId = c.groupId;
        t.deleted = c.deleted;
        EXPECT_EQ(restoreTodo(t, groups), c.expectedResult) << qPrintable(c.groupId);
        EXPECT_FALSE(t.deleted);
        EXPECT_EQ(t.groupId, c.expectedGroup) << qPrintable(c.groupId);
        EXPECT_TRUE(t.matchesNode(t.groupId)) << "the restored to-do shows under a group node";
    }
}

TEST(TodoItemOpsTest, NodeCountsFollowTheFilters)
{
    // Dates are relative to the current day, because a fixed "today" would become overdue as time
    // passes.
    const QString past = todoDateText(QDate::currentDate().addDays(-3));
    const QString today = todoDateText(QDate::currentDate());
    auto make = [](const QString &group, const QString &date, bool done, bool deleted) {
        QTodoData t;
        t.groupId = group;
        t.date = date;
        t.done = done;
        t.deleted = deleted;
        // Runs after the fields are set, since the overdue state depends on them: a past date
        // counts as overdue for an open to-do but not for a done one.
        t.updateOverdue();
        return t;
    };
    QList<QTodoData> records = {
        make(QStringLiteral("ID_GROUP_0_DEFAULT"), today, false, false),
        make(QStringLiteral("ID_GROUP_0_DEFAULT"), past, false, false), // overdue
        make(QStringLiteral("ID_GROUP_0_DEFAULT"), past, true, false),  // done, so not overdue
        make(QStringLiteral("ID_GROUP_2_WORK"), past, false, true),     // deleted and overdue: the bin only
        make(QStringLiteral("ID_GROUP_7_gone"), today, false, false),   // a group the list does not hold
    };
    QList<QTodoData *> todos;
    for (QTodoData &t : records)
        todos << &t;
    QTodoGroup def{QStringLiteral("ID_GROUP_0_DEFAULT"), QStringLiteral("默认")};
    QTodoGroup work{QStringLiteral("ID_GROUP_2_WORK"), QStringLiteral("工作")};

    const QMap<QString, int> counts = nodeCounts(todos, {&def, &work});
    // The default group counts its three records, done or not. All is 4, those three plus the one
    // whose group is unknown; that group gets no entry of its own. Work keeps an entry of 0, as
    // its one record is in the bin.
    const QMap<QString, int> expected = {
        {QStringLiteral("ID_GROUP_0_DEFAULT"), 3}, {QStringLiteral("ID_GROUP_2_WORK"), 0},
        {QStringLiteral("ID_STATUS_ALL"), 4},      {QStringLiteral("ID_STATUS_NOTDONE"), 3},
        {QStringLiteral("ID_STATUS_DONE"), 1},     {QStringLiteral("ID_STATUS_DELETED"), 1},
        {QStringLiteral("ID_STATUS_OUTDATE"), 1},
    };
    EXPECT_EQ(counts, expected);
}

TEST(TodoItemOpsTest, NodeKindsAndPages)
{
    struct Case
    {
        const char *id;
        bool group;
        bool custom;
        int pageEmpty;
    };
    // The group prefix is case-sensitive, and the three built-in groups are groups but not custom
    // ones.
    const Case cases[] = {
        {"ID_GROUP_0_DEFAULT", true, false, PageEmptyWithAdd},
        {"ID_GROUP_1_LIFE", true, false, PageEmptyWithAdd},
        {"ID_GROUP_2_WORK", true, false, PageEmptyWithAdd},
        {"ID_GROUP_5_x1", true, true, PageEmptyWithAdd},
        {"id_group_5_x1", false, false, PageEmpty},
        {"ID_STATUS_ALL", false, false, PageEmpty},
        {"ID_ROOT_GROUP", false, false, PageEmpty},
        {"ID_ROOT_CALENDAR", false, false, PageCalendar},
    };
    for (const Case &c : cases) {
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(isGroupNode(id), c.group) << c.id;
        EXPECT_EQ(isCustomGroup(id), c.custom) << c.id;
        EXPECT_EQ(contentPageFor(id, false), c.pageEmpty) << c.id;
        // With the flag true, group and status nodes move to the list page; the calendar is left
        // out because it has its own page.
        if (id != QLatin1String(todoid::kRootCalendar))
            EXPECT_EQ(contentPageFor(id, true), PageList) << c.id;
    }
}

TEST(TodoItemOpsTest, NewTodoDefaultsAndTexts)
{
    const QTodoData t = newTodo(QStringLiteral("ID_GROUP_2_WORK"), QStringLiteral("2024/05/06 Mon"));
    EXPECT_EQ(t.id.size(), 16);
    EXPECT_NE(t.id, newTodo(QString(), QString()).id);
    EXPECT_EQ(t.priority, 2);
    EXPECT_FALSE(t.done);
    EXPECT_FALSE(t.deleted);
    // Two separate clock readings could fall on either side of a second, so both fields need the
    // same one.
    EXPECT_EQ(t.createTime, t.modifyTime);
    EXPECT_TRUE(QDateTime::fromString(t.createTime, QStringLiteral("yyyy/MM/dd hh:mm:ss")).isValid());

    // The wording has three forms: one for a group, one for a status, and one for the bin that
    // warns the to-dos cannot be brought back.
    EXPECT_EQ(clearQuestion(QStringLiteral("ID_GROUP_2_WORK"), QStringLiteral("工作")),
              QStringLiteral("确定要删除“工作”分组中的所有待办吗？"));
    EXPECT_EQ(clearQuestion(QStringLiteral("ID_STATUS_DONE"), QStringLiteral("已完成")),
              QStringLiteral("确定要删除“已完成”状态中的所有待办吗？"));
    EXPECT_EQ(clearQuestion(QStringLiteral("ID_STATUS_DELETED"), QStringLiteral("回收站")),
              QStringLiteral("清空后将无法再恢复，确定要清空“回收站”中所有待办吗？"));
    // The stamp uses the 24-hour clock and pads each part with zeros: 13:05:09 becomes 130509.
    EXPECT_EQ(exportFileName(QDateTime(QDate(2024, 5, 6), QTime(13, 5, 9))),
              QStringLiteral("导出待办_20240506130509"));
}
