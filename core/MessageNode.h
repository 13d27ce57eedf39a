#pragma once

// One server notice, a value type copied freely (queued signals carry
// copies). nDatabaseId is the row id in the message store, -1 while the
// notice is not stored; nId is the server's id, -1 in the empty record that
// stands for "the whole list changed".

#include <QMetaType>
#include <QString>

struct MessageNode
{
    int nDatabaseId = -1;
    int nId = -1;
    int nStatus = 0; // 0 unread, 1 read, 2 not listed
    QString szTitle;
    QString szDescript;
    QString szBrief;
    QString szDateTime;
    bool bDisplayed = false; // a row shows the notice; never stored
};

Q_DECLARE_METATYPE(MessageNode)
