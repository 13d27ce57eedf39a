/*
 * Keeps the notices in memory and passes changes on by signals: database requests go to the store,
 * refreshes to listeners. Stored rows arrive through addMessage() from the database thread,
 * fetched ones through mergeMessages(). The methods that touch the list take the mutex themselves,
 * so they must be called without it held: QMutex is not recursive. Lookups hand out copies, and a
 * changed copy goes back in by server id through updateMessage().
 */
#include "QMessageManager.h"

#include "QSqliteManager.h"

#include <algorithm>

QMessageManager *QMessageManager::instance()
{
    static QMessageManager manager;
    // The static initialiser runs connectStore() once, however often instance() is called; a
    // second round of connections would insert each new notice twice.
    static const bool connected = (manager.connectStore(QSqliteManager::instance()), true);
    Q_UNUSED(connected);
    return &manager;
}

QMessageManager::QMessageManager()
{
    qRegisterMetaType<MessageNode>("MessageNode");
}

void QMessageManager::connectStore(QSqliteManager *store)
{
    if (!store)
        return;
    connect(this, &QMessageManager::signalWriteData, store, &QSqliteManager::slotWriteMsgData,
            Qt::QueuedConnection);
    connect(this, &QMessageManager::signalDeleteData, store, &QSqliteManager::slotDeleteMsgData,
            Qt::QueuedConnection);
    connect(this, &QMessageManager::signalUpateData, store, &QSqliteManager::slotUpdateMsgData,
            Qt::QueuedConnection);
    // With this as context object the lambda runs in the list's thread, although the store emits
    // from its database thread.
    connect(store, &QSqliteManager::signalLoadFinished, this, [this] {
        sortMessages();
        emit signalMesageChanged(MessageNode());
    });
}

void QMessageManager::addMessage(const MessageNode &node, bool writeToDatabase)
{
    {
        QMutexLocker locker(&m_mutex);
        m_list.append(node);
    }
    if (writeToDatabase)
        emit signalWriteData(node);
}

void QMessageManager::sortMessages()
{
    QMutexLocker locker(&m_mutex);
    // Text order equals time order only for fixed-width values with the largest unit first:
    // "09:30" sorts before "10:15", but "9:30" would sort after it.
    std::sort(m_list.begin(), m_list.end(),
              [](const MessageNode &a, const MessageNode &b) { return a.szDateTime < b.szDateTime; });
}

QList<MessageNode> QMessageManager::messages() const
{
    QMutexLocker locker(&m_mutex);
    return m_list;
}

MessageNode QMessageManager::message(int nId) const
{
    QMutexLocker locker(&m_mutex);
    for (const MessageNode &n : m_list) {
        if (n.nId == nId)
            return n;
    }
    return MessageNode();
}

bool QMessageManager::assignDatabaseId(int nId, int nDatabaseId)
{
    QMutexLocker locker(&m_mutex);
    for (MessageNode &n : m_list) {
        if (n.nId == nId) {
            n.nDatabaseId = nDatabaseId;
            return true;
        }
    }
    return false;
}

void QMessageManager::updateMessage(const MessageNode &node)
{
    QMutexLocker locker(&m_mutex);
    for (MessageNode &n : m_list) {
        if (n.nId != node.nId)
            continue;
        // Saved before the whole record is overwritten. With 12 stored and -1 in node, 12
        // survives; a stored -1 takes whatever node carries.
        const int storedRow = n.nDatabaseId;
        n = node;
        if (storedRow != -1)
            n.nDatabaseId = storedRow;
        return;
    }
}

void QMessageManager::requestDatabaseUpdate(const MessageNode &node)
{
    emit signalUpateData(node);
}

void QMessageManager::notifyMessageChanged(const MessageNode &node)
{
    emit signalMesageChanged(node);
}

int QMessageManager::unreadCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(std::count_if(m_list.cbegin(), m_list.cend(), [](const MessageNode &n) { return n.nStatus == 0; }));
}

void QMessageManager::mergeMessages(const QList<MessageNode> &fetched)
{
    for (const MessageNode &incoming : fetched) {
        bool listed = false;
        {
            // The lock ends before addMessage(), which takes the same mutex and would otherwise
            // deadlock.
            QMutexLocker locker(&m_mutex);
            for (MessageNode &n : m_list) {
                if (n.nId == incoming.nId) {
                    n.szTitle = incoming.szTitle;
                    n.szDescript = incoming.szDescript;
                    n.szBrief = incoming.szBrief;
                    n.szDateTime = incoming.szDateTime;
                    listed = true;
                    break;
                }
            }
        }
        if (!listed)
            addMessage(incoming, true);
    }
    sortMessages();
    notifyMessageChanged(MessageNode());
}

bool QMessageManager::markRead(int nId)
{
    // The change is made on a copy, and the list is updated before the signals go out, so a
    // listener that calls unreadCount() already sees the new state.
    MessageNode node = message(nId);
    if (node.nId == -1)
        return false;
    node.nStatus = 1;
    updateMessage(node);
    // The copy may still say -1 for the row id; the store finds the row by
    // the server id then.
    requestDatabaseUpdate(node);
    notifyMessageChanged(node);
    return true;
}
