#pragma once

// The data side of what the to-do card does to to-dos and its tree nodes,
// kept apart from the widgets so that it is the same for every caller: new
// records, restoring from the recycle bin, the per-node counts, the page a
// node shows, and the texts the card builds from them. The functions edit
// the records they are given and never save; the caller hands the change to
// QTodoManager::saveChanges.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

struct QTodoData;
struct QTodoGroup;

namespace todoops {

// The inner pages of the card's content stack.
enum ContentPage {
    PageEmptyWithAdd = 0, // a group without visible to-dos: the "添加待办" prompt
    PageEmpty = 1,        // any other node without visible to-dos: "暂无待办"
    PageList = 2,
    PageCalendar = 3,
};

// A node id that names a group ("ID_GROUP_" prefix, case-sensitive).
bool isGroupNode(const QString &nodeId);
// A group the user made: a group node other than the three default groups.
// Only these can be renamed or deleted.
bool isCustomGroup(const QString &nodeId);

// A to-do as the card makes it before its first text: priority low, open,
// created and modified now, a fresh 16-character id.
QTodoData newTodo(const QString &groupId, const QString &dateText);

// Takes a to-do out of the recycle bin. A to-do whose group no longer exists
// (it was deleted while the to-do lay in the bin) moves to the default group,
// so that it shows under a node again. Returns whether it was deleted.
bool restoreTodo(QTodoData &todo, const QList<QTodoGroup *> &groups);

// The count shown by each child node of the tree: every group id of `groups`
// and the five status ids start at 0; every to-do (deleted ones included)
// adds one to each of those ids it matches.
QMap<QString, int> nodeCounts(const QList<QTodoData *> &todos, const QList<QTodoGroup *> &groups);

// The inner page for a node: the list when a row is visible, else the
// group's add prompt, the calendar, or the plain empty page.
int contentPageFor(const QString &nodeId, bool anyRowVisible);

// The question of the clear button for a node.
QString clearQuestion(const QString &nodeId, const QString &nodeName);

// The proposed file name of a CSV export made at `when`, without folder.
QString exportFileName(const QDateTime &when);

} // namespace todoops
