#pragma once

// One to-do group, a plain value record: the manager keeps each on the heap
// and owns it, documents in transit hold copies.
//
// Ids have the form "ID_GROUP_<n>_<word>": n a decimal number, the word
// random for groups the user made (TodoIds.h has the three default ones).
// Groups are ordered by n (lessTodoGroup); the display name is only `name`.

#include <QList>
#include <QMetaType>
#include <QString>

struct QTodoGroup
{
    QString id;
    QString name; // the display name
};

Q_DECLARE_METATYPE(QList<QTodoGroup>)
