#pragma once

// Fetches the server's notices: GET /notice/list with the header lines
// "json:<token>" and "Content-Type:text/plain" (30-second limits, replies of
// at most 4 MiB). A one-shot thread like the account requests: created
// without parent, started once, `finished` connected to deleteLater; the
// creator touches it only before start(). The token is taken at creation
// (on the GUI thread, where the user manager lives); an empty token is sent
// as it is.
//
// Exactly one sigMessagesList per run, on the task's thread: one record per
// element of the reply's "data" array, in reply order (nDatabaseId -1,
// nStatus 0 unread, nId from "id", texts from "title", "descript", "brief",
// "createTime"; a missing member reads as 0 or the empty text). The list is
// empty when the transfer failed, the status was not 200, the body is no
// JSON or its "code" is not 0. Reading stops at the first element that
// cannot be read (not an object, a member of a type that cannot be read as
// asked); the records before it stay. The task never touches the message
// list itself.

#include "core/MessageNode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

class QTaskGetMessages : public QThread
{
    Q_OBJECT

public:
    explicit QTaskGetMessages(const QString &token);

    // The records of one reply body, by the rules above.
    static QList<MessageNode> parseReply(const QByteArray &body);

signals:
    void sigMessagesList(QList<MessageNode> messages);

protected:
    void run() override;

private:
    QString m_token;
};
