#pragma once

// The list of server notices shown by the message centre. The list is read
// and changed only under its mutex: the message store fills it from its
// database thread. Writes, read-state updates and deletions reach the store
// by the signals signalWriteData, signalUpateData and signalDeleteData
// (queued, the store lives on its own thread). The mutex is never held
// while a signal is emitted.
//
// At most one record per server id is kept by mergeMessages, which is how
// fetched notices enter the list; the store's load adds the stored rows.
// signalMesageChanged carries the changed record, or the empty record (nId
// -1) when the whole list may have changed; the message page and the unread
// badge follow it.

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

    // Replaces the first record with node's server id: nId, nStatus, the four
    // texts and bDisplayed; its nDatabaseId only while the stored one is -1
    // (a copy taken before the row id arrived never takes it away). No record
    // with that id: nothing. Emits nothing.
    void updateMessage(const MessageNode &node);
    // Asks the store to write node's read state (signalUpateData).
    void requestDatabaseUpdate(const MessageNode &node);
    // Emits signalMesageChanged(node).
    void notifyMessageChanged(const MessageNode &node);
    // Records with nStatus 0.
    int unreadCount() const;

    // Takes a fetched list in: a record whose server id is listed already
    // replaces only that record's title, description, summary and time (its
    // read state, row id and bDisplayed stay; the stored row keeps the texts
    // it was first seen with); any other is appended and stored. A reply that
    // names an id twice adds the first and lets the second replace its texts.
    // Then sorts and notifies with the empty record, also for an empty list.
    void mergeMessages(const QList<MessageNode> &fetched);
    // Marks the record with that server id read: list, store and listeners.
    // False when no record has the id.
    bool markRead(int nId);

signals:
    void signalWriteData(MessageNode node);
    void signalDeleteData(MessageNode node);
    void signalUpateData(MessageNode node);
    void signalMesageChanged(MessageNode node);

private:
    mutable QMutex m_mutex;
    QList<MessageNode> m_list;
};
