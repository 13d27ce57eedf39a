#pragma once

// One whole to-do document by value: a local file's content or the server's
// copy. It travels between the sync task's thread and the GUI thread in
// queued signals (registered as "QTodoCloud"). The JSON form and the files
// are described in TodoDocument.h.

#include "todo/data/QTodoData.h"
#include "todo/data/QTodoGroup.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

struct QTodoCloud
{
    QList<QTodoData> todos; // every to-do, deleted ones included
    QList<QTodoGroup> groups;
    QString uniqueId;      // id of this version of the document: 16 characters of randomCode,
                           // drawn anew at every upload
    QString user;          // the account the document belongs to; empty for the guest document
    bool uploaded = false; // the last upload of this document succeeded
    // Not part of the document and never stored: set by the sync task when
    // the server's copy replaced the local one in a merge, so that a failed
    // upload afterwards is not reported as having kept the local data.
    bool localKept = true;
    // Not stored either: the names of the ".broken" copies kept of damaged
    // document files while this document was read, for the card to tell.
    QStringList damagedFiles;

    void clear() { *this = QTodoCloud(); }
    bool isEmpty() const { return todos.isEmpty() && groups.isEmpty(); }
};

Q_DECLARE_METATYPE(QTodoCloud)
