#pragma once

// The message store: the server notices of the message centre in the SQLite
// database <install>/data/database.db (tables Messages and Config), so that
// their read state survives restarts.
//
// The store lives on a database thread of its own and does all database work
// there, one request at a time. signalLoadData (from any thread) opens the
// database, creates the tables when missing and hands every stored notice to
// the message list; signalLoadFinished follows in every case, also when the
// database cannot be opened. The message list's write, update and delete
// requests arrive as queued calls in the order they were emitted.
//
// What callers may rely on beyond that:
// - a notice without a server id (nId -1) is never stored;
// - an update or deletion of a notice whose nDatabaseId is still -1 finds the
//   row this store inserted for its server id; an update of a notice whose
//   insert had failed inserts it again, with the new state, so the change is
//   not lost (a warning reports the failure either way);
// - requestClose() queues the closing of the database and the end of the
//   thread and returns at once; shutdown() does the same when it was not
//   asked yet and returns after the thread ended. Afterwards no thread is
//   started again and requests are ignored.
// - isClosingDatabase() is true, in any thread, while a store of the process
//   is closing its database file.

#include "core/MessageNode.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class QMessageManager;
class QThread;
struct sqlite3;

class QSqliteManager : public QObject
{
    Q_OBJECT

public:
    // The store of the program, on its database thread, feeding QMessageManager::instance().
    static QSqliteManager *instance();

    // A store that feeds the given list (null: QMessageManager::instance()).
    // Call startThread() to give it its thread.
    explicit QSqliteManager(QMessageManager *list = nullptr, const QString &path = QString());
    ~QSqliteManager() override;

    // Creates and starts the database thread unless one exists or the store
    // is shutting down.
    void startThread();
    // Marks the store as stopping and queues, on its thread, the closing of
    // the database, the move back home and the end of the thread.
    void requestClose();
    bool isStopping() const { return m_closing; }
    // Quits: requestClose() unless done, then waits for the thread and deletes it.
    void shutdown();
    static bool isClosingDatabase();

    // Database thread only.
    void loadDatabase();
    void slotWriteMsgData(MessageNode node);
    void slotUpdateMsgData(MessageNode node);
    void slotDeleteMsgData(MessageNode node);
    void closeDatabase();
    // The database file; creates its folder.
    QString databasePath();

    QThread *databaseThread() const { return m_thread; }
    bool isOpen() const { return m_db != nullptr; }

signals:
    void signalLoadData();
    void signalLoadFinished();

private:
    QMessageManager *list() const;
    void initTables();
    void loadMessages();
    bool insertMessage(MessageNode &node);
    int storedRowId(const MessageNode &node) const;

    const QString m_messagesTableSql;
    const QString m_configTableSql;
    const QString m_dbVersion;
    const QString m_dbVersionKey;
    sqlite3 *m_db = nullptr;
    std::atomic<bool> m_loading{false};
    bool m_closing = false;

    QMessageManager *m_list = nullptr;
    QString m_path;
    QMutex m_threadMutex;
    QThread *m_thread = nullptr;
    QThread *m_homeThread = nullptr;
    // Rows inserted by this store, by server id: requests for a notice whose
    // row id had not reached the list yet still find its row.
    QHash<int, int> m_insertedRows;
};
