/*
 * Builds and repairs to-do records and derives the counts, pages and texts that the tree nodes
 * show. The functions share no mutable state. The fixed ids and the group prefix decide the page,
 * the wording and which groups are custom, while QTodoData's own node matching decides the counts.
 */
#include "todo/data/TodoItemOps.h"

#include "core/Encoding.h"
#include "todo/data/QTodoData.h"
#include "todo/data/QTodoGroup.h"
#include "todo/data/TodoIds.h"

#include <QCoreApplication>

namespace todoops {

namespace {

const char *const kStatusIds[] = {todoid::kStatusAll, todoid::kStatusNotDone, todoid::kStatusDone,
                                  todoid::kStatusDeleted, todoid::kStatusOutdate};

// Free functions have no translation context of their own, so the lookup names one; a text without
// an entry there comes back unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("QDialogDesktopTodo", text);
}

} // namespace

bool isGroupNode(const QString &nodeId)
{
    return nodeId.startsWith(QLatin1String(todoid::kGroupPrefix), Qt::CaseSensitive);
}

bool isCustomGroup(const QString &nodeId)
{
    return isGroupNode(nodeId) && nodeId != QLatin1String(todoid::kGroupDefault)
           && nodeId != QLatin1String(todoid::kGroupLife) && nodeId != QLatin1String(todoid::kGroupWork);
}

QTodoData newTodo(const QString &groupId, const QString &dateText)
{
    QTodoData todo;
    todo.id = randomCode(16);
    todo.groupId = groupId;
    todo.date = dateText;
    todo.priority = 2;
    todo.createTime = todoTimeText(QDateTime::currentDateTime());
    todo.modifyTime = todo.createTime;
    todo.updateOverdue();
    return todo;
}

bool restoreTodo(QTodoData &todo, const QList<QTodoGroup *> &groups)
{
    // Read before the flag is cleared; the group repair below runs whatever its value.
    const bool wasDeleted = todo.deleted;
    todo.deleted = false;
    // Group nodes select their to-dos by the exact id, so the exact id decides.
    bool groupExists = false;
    for (const QTodoGroup *group : groups) {
        if (group->id == todo.groupId) {
            groupExists = true;
            break;
        }
    }
    if (!groupExists)
        todo.groupId = QString::fromLatin1(todoid::kGroupDefault);
    return wasDeleted;
}

QMap<QString, int> nodeCounts(const QList<QTodoData *> &todos, const QList<QTodoGroup *> &groups)
{
    QMap<QString, int> counts;
    for (const QTodoGroup *group : groups)
        counts.insert(group->id, 0);
    for (const char *id : kStatusIds)
        counts.insert(QString::fromLatin1(id), 0);
    for (const QTodoData *todo : todos) {
        // Only the ids seeded above are tested, so a node without to-dos keeps its 0, and one
        // to-do can raise several counts.
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            if (todo->matchesNode(it.key()))
                ++it.value();
        }
    }
    return counts;
}

int contentPageFor(const QString &nodeId, bool anyRowVisible)
{
    // Tested before row visibility, so the calendar node keeps its page with or without rows.
    if (nodeId == QLatin1String(todoid::kRootCalendar))
        return PageCalendar;
    if (anyRowVisible)
        return PageList;
    return isGroupNode(nodeId) ? PageEmptyWithAdd : PageEmpty;
}

QString clearQuestion(const QString &nodeId, const QString &nodeName)
{
    if (nodeId == QLatin1String(todoid::kStatusDeleted))
        return tr("清空后将无法再恢复，确定要清空“回收站”中所有待办吗？");
    // One arg call fills both places, so a "%2" inside a group name is not replaced in turn.
    return tr("确定要删除“%1”%2中的所有待办吗？").arg(nodeName, isGroupNode(nodeId) ? tr("分组") : tr("状态"));
}

QString exportFileName(const QDateTime &when)
{
    // For 5 March 2024, 14:07:09 the stamp is 20240305140709.
    return tr("导出待办_%1").arg(when.toString(QStringLiteral("yyyyMMddhhmmss")));
}

} // namespace todoops
