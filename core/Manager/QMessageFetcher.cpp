/*
 * Runs the fetch cycle for the message list. start() asks the store to load, the first finished
 * load begins fetching, and each reply is merged and arms the single-shot timer for the next
 * round. m_started makes later load reports harmless, and m_fetching keeps it to one request at a
 * time.
 */
#include "QMessageFetcher.h"

#include "QMessageManager.h"
#include "QSqliteManager.h"
#include "QUserManager.h"
#include "core/Account/QTaskGetMessages.h"

#include <QTimer>

QMessageFetcher::QMessageFetcher(QMessageManager *list, QSqliteManager *store, QObject *parent)
    : QObject(parent)
    , m_list(list ? list : QMessageManager::instance())
    , m_store(store ? store : QSqliteManager::instance())
    , m_timer(new QTimer(this))
{
    // Queued signals between threads need the list type registered under this name.
    qRegisterMetaType<QList<MessageNode>>("QList<MessageNode>");
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QMessageFetcher::fetchNow);
    connect(m_store, &QSqliteManager::signalLoadFinished, this, &QMessageFetcher::slotDatabaseLoadFinished);
}

bool QMessageFetcher::isNextFetchArmed() const
{
    return m_timer->isActive();
}

void QMessageFetcher::start()
{
    emit m_store->signalLoadData();
}

void QMessageFetcher::slotDatabaseLoadFinished()
{
    // Fetched notices are merged only into the loaded list, never before it.
    if (m_started)
        return;
    m_started = true;
    fetchNow();
}

void QMessageFetcher::fetchNow()
{
    if (m_fetching)
        return;
    // An early fetch cancels the waiting one; the interval then counts from its reply.
    m_timer->stop();
    m_fetching = true;
    auto *task = new QTaskGetMessages(QUserManager::instance()->token());
    // The task has no parent and deletes itself once its thread has ended.
    connect(task, &QThread::finished, task, &QObject::deleteLater);
    connect(task, &QTaskGetMessages::sigMessagesList, this, &QMessageFetcher::slotMessagesListResult);
    task->start(QThread::InheritPriority);
}

void QMessageFetcher::slotMessagesListResult(const QList<MessageNode> &messages)
{
    // Cleared before the signal below, so that a receiver may call fetchNow() at once.
    m_fetching = false;
    m_list->mergeMessages(messages);
    m_timer->start(m_intervalMs);
    emit sigFetchMerged(messages.size());
}
