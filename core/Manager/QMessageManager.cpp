#include "QMessageManager.h"

#include "QSqliteManager.h"

#include <algorithm>

QMessageManager *QMessageManager::instance()
{
    static QMessageManager manager;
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
    connect(this, &QMessageManager::signalWriteData, store, &QSqliteManager::slotWriteMsgData, Qt::QueuedConnection);
    connect(this, &QMessageManager::signalDeleteData, store, &QSqliteManager::slotDeleteMsgData, Qt::QueuedConnection);
    connect(this, &QMessageManager::signalUpateData, store, &QSqliteManager::slotUpdateMsgData, Qt::QueuedConnection);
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

int QMessageManager::unreadCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(std::count_if(m_list.begin(), m_list.end(), [](const MessageNode &n) { return n.nStatus == 0; }));
}

bool QMessageManager::updateMessage(const MessageNode &node)
{
    QMutexLocker locker(&m_mutex);
    for (MessageNode &n : m_list) {
        if (n.nId == node.nId) {
            n = node;
            return true;
        }
    }
    return false;
}

void QMessageManager::mergeReceived(const QList<MessageNode> &received)
{
    for (const MessageNode &node : received) {
        bool found = false;
        MessageNode stored;
        {
            QMutexLocker locker(&m_mutex);
            for (MessageNode &n : m_list) {
                if (n.nId == node.nId) {
                    n.szTitle = node.szTitle;
                    n.szBrief = node.szBrief;
                    n.szDescript = node.szDescript;
                    n.szDateTime = node.szDateTime;
                    stored = n;
                    found = true;
                    break;
                }
            }
        }
        // The signals go out without the list mutex held.
        if (found)
            requestDatabaseUpdate(stored);
        else
            addMessage(node, true);
    }
    sortMessages();
    notifyMessageChanged(MessageNode());
}
