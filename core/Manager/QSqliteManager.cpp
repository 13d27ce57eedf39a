/*
 * Stores the notices in SQLite and runs the statements on one thread, so they need no lock of
 * their own. A load opens the file, creates the tables and feeds the rows to the message list;
 * after that the write, update and delete slots work on single rows. Row ids link list and table:
 * an insert reports its new id to the list and also remembers it here. Closing is queued behind
 * earlier requests, hands the object to another thread and ends the loop; slots that run later
 * find no open database and return.
 */
#include "QSqliteManager.h"
#include "core/CoreLog.h"

#include "QMessageManager.h"
#include "core/SystemUtils.h"
#include "platform/base/userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include <sqlite3.h>

namespace {

QString columnText(sqlite3_stmt *stmt, int column)
{
    // The text is fetched before its length: sqlite3_column_text() may convert the value, and
    // sqlite3_column_bytes() then counts the UTF-8 bytes. An SQL NULL gives a null pointer and so
    // a null QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

// The length is passed in bytes, not characters: "abc" gives 3 * 2 = 6. A null QString still
// yields a non-null pointer, so it is stored as empty text and satisfies the NOT NULL columns.
void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    // SQLite copies the UTF-16 text (SQLITE_TRANSIENT).
    sqlite3_bind_text16(stmt, index, text.utf16(), text.size() * int(sizeof(ushort)), SQLITE_TRANSIENT);
}

// Stores of the process inside closeDatabase(); read by the quit watchdog.
std::atomic<int> g_closingDatabases{0};

} // namespace

QSqliteManager *QSqliteManager::instance()
{
    static QSqliteManager manager;
    manager.startThread();
    return &manager;
}

QSqliteManager::QSqliteManager(QMessageManager *list, const QString &path)
    : m_messagesTableSql(QStringLiteral("CREATE TABLE IF NOT EXISTS Messages ("
                                        "nDatabaseId INTEGER PRIMARY KEY AUTOINCREMENT DEFAULT (1000), "
                                        "nId INTEGER DEFAULT(0), "
                                        "szTitle TEXT NOT NULL, "
                                        "szBrief TEXT NOT NULL, "
                                        "szDescript TEXT NOT NULL, "
                                        "szDateTime TEXT, "
                                        "nStatus INTEGER DEFAULT(0))"))
    , m_configTableSql(QStringLiteral("CREATE TABLE IF NOT EXISTS Config (key TEXT PRIMARY KEY,value TEXT )"))
    , m_dbVersion(QStringLiteral("1.0"))
    , m_dbVersionKey(QStringLiteral("dbversion"))
    , m_list(list)
    , m_path(path)
    , m_homeThread(QThread::currentThread())
{
    qRegisterMetaType<MessageNode>("MessageNode");
    // The connection type is decided at each emit: from another thread, the load is queued to the
    // thread the store lives in by then.
    connect(this, &QSqliteManager::signalLoadData, this, &QSqliteManager::loadDatabase);
}

QSqliteManager::~QSqliteManager()
{
    // The thread has to end first; otherwise the handle could be closed while a statement is still
    // running on it.
    shutdown();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

QMessageManager *QSqliteManager::list() const
{
    // Looked up on use, not in the constructor: QMessageManager::instance() itself calls
    // QSqliteManager::instance(), and a lookup during construction would re-enter its unfinished
    // static initialisation.
    return m_list ? m_list : QMessageManager::instance();
}

void QSqliteManager::startThread()
{
    // instance() may be called from several threads at once.
    QMutexLocker locker(&m_threadMutex);
    if (m_thread || m_closing)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("DatabaseThread"));
    moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

void QSqliteManager::requestClose()
{
    QMutexLocker locker(&m_threadMutex);
    if (m_closing || !m_thread)
        return;
    m_closing = true;
    // The calling thread becomes the new home. It is recorded before the call is queued because
    // closeDatabase() reads it on the database thread.
    m_homeThread = QThread::currentThread();
    QMetaObject::invokeMethod(this, &QSqliteManager::closeDatabase, Qt::QueuedConnection);
}

void QSqliteManager::shutdown()
{
    {
        QMutexLocker locker(&m_threadMutex);
        if (m_thread && !m_closing && !QCoreApplication::instance()) {
            // At exit, after the application object is gone, no queued call
            // reaches the thread any more: end its loop directly; the
            // destructor then closes the database from here.
            m_closing = true;
            m_thread->quit();
        }
    }
    requestClose();
    // The thread may still be loading, and a load reaches instance(), which
    // takes this mutex: wait for the thread without holding it.
    QThread *thread = nullptr;
    {
        QMutexLocker locker(&m_threadMutex);
        thread = m_thread;
    }
    if (!thread)
        return;
    // Returns once closeDatabase() has ended the event loop, or after the direct quit() above. The
    // database thread itself must not call this, since a thread cannot wait for its own end.
    thread->wait();
    {
        QMutexLocker locker(&m_threadMutex);
        if (m_thread == thread)
            m_thread = nullptr;
    }
    delete thread;
}

bool QSqliteManager::isClosingDatabase()
{
    return g_closingDatabases.load() > 0;
}

void QSqliteManager::closeDatabase()
{
    // Raised before the close and lowered after it, so isClosingDatabase() covers the whole
    // sqlite3_close_v2() call. A counter, unlike a flag, stays right when several stores close at
    // once.
    g_closingDatabases.fetch_add(1);
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    g_closingDatabases.fetch_sub(1);
    // Taken before the move, as thread() would name the home thread afterwards. An object can only
    // be pushed away by the thread it lives in, so the move has to happen here, before the loop
    // ends.
    QThread *own = thread();
    moveToThread(m_homeThread);
    if (own)
        own->quit();
}

QString QSqliteManager::databasePath()
{
    const QString path = m_path.isEmpty()
                             ? platform::suitePath(platform::SuiteFolder::Data, QStringLiteral("database.db"))
                             : m_path;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && makeDirectoryTree(folder) < 0)
        qCWarning(lcCore, "cannot create %s", qPrintable(folder));
    return QDir::toNativeSeparators(path);
}

void QSqliteManager::loadDatabase()
{
    // These requests are dropped without signalLoadFinished. Loading again while the database is
    // open would append the stored rows to the list a second time. After a failed open m_db is
    // null, so a new request tries again.
    if (m_loading || m_db || QThread::currentThread() != m_thread)
        return;
    m_loading.exchange(true);
    const QByteArray path = databasePath().toUtf8();
    // The messages are the user's alone: the file is made owner-only before
    // SQLite opens it (SQLite's own files get the umask's 0644, and its
    // journals take the database's bits).
    QFile file(QString::fromUtf8(path));
    // NewOnly never touches an existing file, even one created since the exists() check. SQLite
    // accepts the empty file as a new database.
    if (!file.exists() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // sqlite3_open() may hand out a handle even when it fails; it carries the error text and has
    // to be closed. When memory runs out the handle is null, which sqlite3_close() accepts.
    if (sqlite3_open(path.constData(), &m_db) != SQLITE_OK) {
        qCWarning(lcCore, "cannot open %s: %s", path.constData(), m_db ? sqlite3_errmsg(m_db) : "out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    if (m_db) {
        // Another instance may hold the file for a moment.
        sqlite3_busy_timeout(m_db, 2000);
        initTables();
        loadMessages();
    }
    emit signalLoadFinished();
    m_loading.exchange(false);
}

void QSqliteManager::initTables()
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, m_messagesTableSql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qCWarning(lcCore, "create messages table: %s", error ? error : "");
    sqlite3_free(error);
    error = nullptr;
    if (sqlite3_exec(m_db, m_configTableSql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qCWarning(lcCore, "create config table: %s", error ? error : "");
    sqlite3_free(error);

    // The insert fails on every later start (the key exists); the update
    // then sets the value.
    for (const char *sql :
         {"INSERT INTO Config(key,value) VALUES(?,?)", "UPDATE Config SET value=? WHERE key=?"}) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            continue;
        // The two statements number their parameters differently: the insert takes the key as 1
        // and the value as 2, the update the value as 1 and the key as 2.
        const bool insert = sql[0] == 'I';
        bindText(stmt, insert ? 1 : 2, m_dbVersionKey);
        bindText(stmt, insert ? 2 : 1, m_dbVersion);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    }
}

void QSqliteManager::loadMessages()
{
    sqlite3_stmt *stmt = nullptr;
    const char sql[] = "SELECT nDatabaseId,nId,szTitle,szBrief,szDescript,szDateTime,nStatus from Messages";
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        qCWarning(lcCore, "cannot read the messages: %s", sqlite3_errmsg(m_db));
        return;
    }
    QMessageManager *messages = list();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        MessageNode node;
        node.nDatabaseId = sqlite3_column_int(stmt, 0);
        node.nId = sqlite3_column_int(stmt, 1);
        node.szTitle = columnText(stmt, 2);
        node.szBrief = columnText(stmt, 3);
        node.szDescript = columnText(stmt, 4);
        node.szDateTime = columnText(stmt, 5);
        node.nStatus = sqlite3_column_int(stmt, 6);
        node.bDisplayed = false;
        // Passing false keeps the loaded row from being inserted a second time.
        messages->addMessage(node, false);
    }
    sqlite3_reset(stmt);
    sqlite3_finalize(stmt);
    messages->sortMessages();
}

bool QSqliteManager::insertMessage(MessageNode &node)
{
    sqlite3_stmt *stmt = nullptr;
    const char sql[] =
        "INSERT INTO Messages(nId,szTitle,szBrief,szDescript,szDateTime,nStatus) VALUES(?,?,?,?,?,?)";
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        qCWarning(lcCore, "QSqliteManager::slotWriteMsgData prepare failed: %s", sqlite3_errmsg(m_db));
        return false;
    }
    // Parameters count from 1, while the columns read in loadMessages() count from 0. The row id
    // is left out of the insert, so SQLite assigns it.
    sqlite3_bind_int(stmt, 1, node.nId);
    bindText(stmt, 2, node.szTitle);
    bindText(stmt, 3, node.szBrief);
    bindText(stmt, 4, node.szDescript);
    bindText(stmt, 5, node.szDateTime);
    sqlite3_bind_int(stmt, 6, node.nStatus);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    if (ok) {
        node.nDatabaseId = int(sqlite3_last_insert_rowid(m_db));
        m_insertedRows.insert(node.nId, node.nDatabaseId);
        list()->assignDatabaseId(node.nId, node.nDatabaseId);
    } else {
        qCWarning(lcCore, "QSqliteManager::slotWriteMsgData insert of notice %d failed: %s", node.nId,
                  sqlite3_errmsg(m_db));
    }
    sqlite3_finalize(stmt);
    return ok;
}

// Tries the request's own row id, then the list, then the rows inserted here. For notice 7 with -1
// in both request and list, a remembered row 12 is returned; without one the result is -1.
int QSqliteManager::storedRowId(const MessageNode &node) const
{
    if (node.nDatabaseId != -1)
        return node.nDatabaseId;
    // The request may have been emitted before the new row id reached the list.
    const int listed = list()->message(node.nId).nDatabaseId;
    if (listed != -1)
        return listed;
    return m_insertedRows.value(node.nId, -1);
}

void QSqliteManager::slotWriteMsgData(MessageNode node)
{
    if (!m_db || node.nId == -1)
        return;
    insertMessage(node);
}

void QSqliteManager::slotUpdateMsgData(MessageNode node)
{
    if (!m_db || node.nId == -1)
        return;
    const int rowId = storedRowId(node);
    if (rowId == -1) {
        // Its insert failed earlier: store it now, with the new state.
        qCWarning(lcCore, "notice %d was not stored; inserting it with its new state", node.nId);
        insertMessage(node);
        return;
    }
    // Only nStatus is written. An update that matches no row also ends in SQLITE_DONE, so it gives
    // no warning.
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "UPDATE Messages SET nStatus=? WHERE nDatabaseId=?", -1, &stmt, nullptr)
        != SQLITE_OK) {
        qCWarning(lcCore, "slotUpdateMsgData prepare failed: %s", sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_bind_int(stmt, 1, node.nStatus);
    sqlite3_bind_int(stmt, 2, rowId);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        qCWarning(lcCore, "slotUpdateMsgData: %s", sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
}

void QSqliteManager::slotDeleteMsgData(MessageNode node)
{
    if (!m_db || node.nId == -1)
        return;
    const int rowId = storedRowId(node);
    if (rowId == -1)
        return; // never stored
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "DELETE FROM Messages WHERE nDatabaseId=?", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(stmt, 1, rowId);
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    // Without this, a later request for the same server id could resolve to the deleted row.
    m_insertedRows.remove(node.nId);
}
