#pragma once

// The list of server notices shown by the message centre. The list is read
// and changed only under its mutex: the message store fills it from its
// database thread. Writes, read-state updates and deletions reach the store
// by the signals signalWriteData, signalUpateData and signalDeleteData
// (queued, the store lives on its own thread).

#include "core/MessageNode.h"

#include <QList>
#include <QMutex>
#include <QObject>

class QSqliteManager;

class QMessageManager : public QObject
{
    Q_OBJECT

public:
    static QMessageManager *instance();

    // A list of its own, not connected to any store (the singleton connects
    // itself to QSqliteManager::instance()).
    QMessageManager();

    // Connects the write, update and delete signals to the store and the
    // store's signalLoadFinished to sorting and a refresh.
    void connectStore(QSqliteManager *store);

    // Appends a copy; with writeToDatabase the store inserts it as well.
    void addMessage(const MessageNode &node, bool writeToDatabase);
    // Orders the list by szDateTime ascending (plain text comparison).
    void sortMessages();
    // A copy of the whole list.
    QList<MessageNode> messages() const;
    // A copy of the first record with that server id; the empty record when none.
    MessageNode message(int nId) const;
    // Sets nDatabaseId of the first record with that server id; false when none.
    bool assignDatabaseId(int nId, int nDatabaseId);
    // The number of records with status 0 (unread).
    int unreadCount() const;
    // Replaces the first record with node's server id (memory only); false when none.
    bool updateMessage(const MessageNode &node);
    // The store updates the record's database row.
    void requestDatabaseUpdate(const MessageNode &node) { emit signalUpateData(node); }
    // Every view of the list refreshes.
    void notifyMessageChanged(const MessageNode &node) { emit signalMesageChanged(node); }
    // Folds a received server list in: a record whose server id is stored
    // takes the new title, brief, description and time text (ids, status and
    // the listed flag stay) and its row is updated; others are appended and
    // written. Then the list is sorted and every view refreshes.
    void mergeReceived(const QList<MessageNode> &received);

signals:
    void signalWriteData(MessageNode node);
    void signalDeleteData(MessageNode node);
    void signalUpateData(MessageNode node);
    void signalMesageChanged(MessageNode node);

private:
    mutable QMutex m_mutex;
    QList<MessageNode> m_list;
};
