// The message store on its database thread: tables, inserts with row ids
// written back to the list, read-state updates, deletions and reloading.
#include "core/Manager/QSqliteManager.h"
#include "core/Manager/QMessageManager.h"
#include "tests/support/TempInstallDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <sqlite3.h>

namespace {

MessageNode notice(int nId, const QString &when, const QString &title = QStringLiteral("系统通知"))
{
    MessageNode n;
    n.nId = nId;
    n.szTitle = title;
    n.szBrief = QStringLiteral("brief %1").arg(nId);
    n.szDescript = QStringLiteral("<p>正文 %1</p>").arg(nId);
    n.szDateTime = when;
    n.bDisplayed = true;
    return n;
}

// One store with its own list, as the program has one of each.
struct Store
{
    QMessageManager list;
    QSqliteManager store;
    QThread *loadedOn = nullptr;

    Store()
        : store(&list)
    {
        list.connectStore(&store);
        store.startThread();
        QObject::connect(
            &store, &QSqliteManager::signalLoadFinished, &store, [this] { loadedOn = QThread::currentThread(); },
            Qt::DirectConnection);
    }
    ~Store() { store.shutdown(); }

    // Returns once every request queued so far has run on the database
    // thread, and the list has seen the replies.
    void sync()
    {
        QMetaObject::invokeMethod(
            &store, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }
    void load()
    {
        emit store.signalLoadData();
        sync();
    }
};

// Reads the database file with a connection of the test's own.
struct Db
{
    sqlite3 *db = nullptr;
    explicit Db(const QString &path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~Db() { sqlite3_close(db); }
    QStringList column(const char *sql) const
    {
        QStringList out;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return out;
    }
    bool exec(const char *sql) const
    {
        sqlite3_busy_timeout(db, 5000);
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

} // namespace

TEST(QSqliteManager, FirstStartCreatesTheDatabaseOnce)
{
    testsupport::TempInstallDir dir;
    QDir(dir.filePath(QStringLiteral("data"))).removeRecursively();
    const QString path = dir.filePath(QStringLiteral("data/database.db"));
    {
        Store s;
        QSignalSpy finished(&s.store, &QSqliteManager::signalLoadFinished);
        QSignalSpy changed(&s.list, &QMessageManager::signalMesageChanged);
        // Only the database thread may load.
        s.store.loadDatabase();
        EXPECT_FALSE(s.store.isOpen());

        s.load();
        s.load(); // the second request finds the database open
        EXPECT_TRUE(s.store.isOpen());
        EXPECT_EQ(s.loadedOn, s.store.databaseThread());
        EXPECT_NE(s.loadedOn, QThread::currentThread());
        EXPECT_EQ(finished.count(), 1);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).value<MessageNode>().nId, -1);
        EXPECT_TRUE(s.list.messages().isEmpty());
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    for (int start = 0; start < 2; ++start) {
        if (start == 1) {
            Store again;
            again.load();
        }
        Db db(path);
        EXPECT_EQ(db.column("SELECT name FROM sqlite_master WHERE type='table' AND name IN ('Messages','Config') "
                            "ORDER BY name"),
                  QStringList({QStringLiteral("Config"), QStringLiteral("Messages")}));
        EXPECT_EQ(db.column("SELECT key || '=' || value FROM Config"),
                  QStringList(QStringLiteral("dbversion=1.0")));
        EXPECT_EQ(
            db.column("SELECT name FROM pragma_table_info('Messages') ORDER BY cid"),
            QStringList({"nDatabaseId", "nId", "szTitle", "szBrief", "szDescript", "szDateTime", "nStatus"}));
    }
}

// The messages are the user's alone, whatever the umask lets SQLite make.
TEST(QSqliteManager, TheDatabaseIsReadableByItsUserAlone)
{
    testsupport::TempInstallDir dir;
    const QString path = dir.filePath(QStringLiteral("data/database.db"));
    const mode_t savedMask = ::umask(022);
    {
        Store s;
        s.load();
        EXPECT_TRUE(s.store.isOpen());
    }
    ::umask(savedMask);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST(QSqliteManager, NoticesAreWrittenUpdatedDeletedAndLoaded)
{
    testsupport::TempInstallDir dir;
    {
        Store s;
        s.load();
        s.list.addMessage(notice(7, QStringLiteral("2024-05-02 10:00")), true);
        s.list.addMessage(notice(8, QStringLiteral("2024-05-01 09:00")), true);
        s.list.addMessage(notice(9, QStringLiteral("2024-05-03 08:00")), true);
        s.list.addMessage(notice(-1, QStringLiteral("2024-05-04")), true); // no server id: never stored
        s.list.addMessage(notice(7, QStringLiteral("dup")), false);        // same server id, not the first
        s.sync();

        const QList<MessageNode> listed = s.list.messages();
        ASSERT_EQ(listed.size(), 5);
        for (int i = 0; i < 3; ++i)
            EXPECT_GT(listed.at(i).nDatabaseId, 0) << i;
        EXPECT_EQ(listed.at(3).nDatabaseId, -1);
        EXPECT_EQ(listed.at(4).nDatabaseId, -1); // only the first node of a server id gets the row id

        MessageNode read = s.list.message(7);
        read.nStatus = 1;
        emit s.list.signalUpateData(read);
        emit s.list.signalDeleteData(s.list.message(9));
        MessageNode none = notice(-1, QString());
        none.nDatabaseId = listed.at(1).nDatabaseId; // without a server id nothing happens
        none.nStatus = 5;
        emit s.list.signalUpateData(none);
        emit s.list.signalDeleteData(none);
        s.sync();
    }
    Store s;
    s.load();
    const QList<MessageNode> loaded = s.list.messages();
    ASSERT_EQ(loaded.size(), 2);
    // Sorted by their time text.
    EXPECT_EQ(loaded.at(0).nId, 8);
    EXPECT_EQ(loaded.at(0).nStatus, 0);
    EXPECT_EQ(loaded.at(1).nId, 7);
    EXPECT_EQ(loaded.at(1).nStatus, 1);
    const MessageNode expected = notice(7, QStringLiteral("2024-05-02 10:00"));
    EXPECT_EQ(loaded.at(1).szTitle, expected.szTitle);
    EXPECT_EQ(loaded.at(1).szBrief, expected.szBrief);
    EXPECT_EQ(loaded.at(1).szDescript, expected.szDescript);
    EXPECT_EQ(loaded.at(1).szDateTime, expected.szDateTime);
    EXPECT_FALSE(loaded.at(1).bDisplayed);
    EXPECT_GT(loaded.at(1).nDatabaseId, 0);
}

TEST(QSqliteManager, UpdatesAreNotLostBeforeOrWithoutARowId)
{
    testsupport::TempInstallDir dir;
    const QString path = dir.filePath(QStringLiteral("data/database.db"));
    {
        Store s;
        s.load();
        // An update emitted before the new row id reached the list (the
        // copy still says -1) finds the row; no second row is made.
        s.list.addMessage(notice(1, QStringLiteral("a")), true);
        MessageNode early = notice(1, QStringLiteral("a"));
        early.nStatus = 1;
        emit s.list.signalUpateData(early);
        s.sync();

        // A notice whose insert fails keeps -1; its next update stores it.
        Db db(path);
        ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Messages WHEN NEW.nId = 2 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        s.list.addMessage(notice(2, QStringLiteral("b")), true);
        s.sync();
        EXPECT_EQ(s.list.message(2).nDatabaseId, -1);
        ASSERT_TRUE(db.exec("DROP TRIGGER refuse"));
        MessageNode read = s.list.message(2);
        read.nStatus = 1;
        emit s.list.signalUpateData(read);
        s.sync();
        EXPECT_GT(s.list.message(2).nDatabaseId, 0);
        EXPECT_EQ(db.column("SELECT nId || ':' || nStatus FROM Messages ORDER BY nId"),
                  QStringList({QStringLiteral("1:1"), QStringLiteral("2:1")}));
    }
}

TEST(QSqliteManager, UnopenableDatabaseStillFinishesLoading)
{
    testsupport::TempInstallDir dir;
    // A folder where the database file should be.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data/database.db/x"))));
    Store s;
    QSignalSpy finished(&s.store, &QSqliteManager::signalLoadFinished);
    s.load();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(s.store.isOpen());
    s.list.addMessage(notice(3, QStringLiteral("c")), true);
    s.sync();
    EXPECT_EQ(s.list.message(3).nDatabaseId, -1);
    EXPECT_EQ(s.list.messages().size(), 1);
}
