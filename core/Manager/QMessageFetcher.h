#pragma once

// Keeps the message list current from the server: once the message store
// has loaded the stored notices it fetches /notice/list (QTaskGetMessages),
// merges the reply into the list (QMessageManager::mergeMessages) and
// fetches again an hour after each reply, failed or not. The window that
// shows the message centre owns one and calls start() once it is built.
//
// GUI thread. The token of the logged-in user (empty for a guest) is read
// when each fetch starts.

#include "core/MessageNode.h"

#include <QList>
#include <QObject>

class QMessageManager;
class QSqliteManager;
class QTimer;

class QMessageFetcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 3600000;

    // Null arguments mean the program's list and store.
    explicit QMessageFetcher(QMessageManager *list = nullptr, QSqliteManager *store = nullptr,
                             QObject *parent = nullptr);

    // Asks the store to load; the first fetch follows its signalLoadFinished
    // (once, however often the store reports).
    void start();
    // Starts one fetch now.
    void fetchNow();

    // Time from one reply to the next fetch.
    int intervalMs() const { return m_intervalMs; }
    void setIntervalMs(int ms) { m_intervalMs = ms; }
    // Whether the next fetch waits for its time.
    bool isNextFetchArmed() const;

signals:
    // After each reply has been merged, with the number of fetched records.
    void sigFetchMerged(int fetched);

public slots:
    void slotDatabaseLoadFinished();
    void slotMessagesListResult(const QList<MessageNode> &messages);

private:
    QMessageManager *m_list;
    QSqliteManager *m_store;
    QTimer *m_timer;
    int m_intervalMs = kIntervalMs;
    bool m_started = false;
    bool m_fetching = false;
};
