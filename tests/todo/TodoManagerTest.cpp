/*
 * Drives the shared to-do manager through loads, saves and syncs against a scripted account
 * server, then checks its lists, signals, stored files and uploads. Tests put records straight
 * into the manager's lists, start a task and wait for sigSyncFinished, whose arguments are the
 * result and the mode: 0 for a save, 1 to 3 for a load. The manager is one instance for the whole
 * process, so its state is reset around each test. Saves follow the document held in the lists,
 * which need not belong to the account logged in.
 */
#include "tests/support/AccountServer.h"
#include "tests/todo/TodoTestUtil.h"
#include "todo/data/QTodoGroup.h"
#include "todo/data/QTodoManager.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace todotest;

namespace {

const QString kAccount = QStringLiteral("13800000000");

// Appends a heap copy directly, so no signal is sent and no save is started. Tests keep the
// returned pointer to check record identity as well as content.
QTodoData *addTodo(const QTodoData &t)
{
    auto *record = new QTodoData(t);
    QTodoManager::instance()->todos.append(record);
    return record;
}

// Checks neither the id nor the name for duplicates, so tests can build odd group lists in an
// exact order; nextGroupNumber depends on that order.
QTodoGroup *addGroup(const QString &id, const QString &name)
{
    auto *record = new QTodoGroup{id, name};
    QTodoManager::instance()->groups.append(record);
    return record;
}

class TodoManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // Uploads succeed unless a test scripts another reply for this path.
        server.reply("/user/putTodo", AccountServer::envelope(0, "ok"));
        // The instance carries its lists and flags over from the test before, so they are cleared
        // before anything is added.
        resetManager();
    }
    void TearDown() override
    {
        // No task may outlive the install folder.
        QSignalSpy finished(manager, &QTodoManager::sigSyncFinished);
        // Waiting runs an event loop, which lets a running task report its end. The server member
        // is destroyed only after TearDown returns, so it still answers meanwhile.
        if (manager->syncing)
            finished.wait(40000);
        resetManager();
    }

    // Borrowed pointer to the process-wide instance; the fixture never deletes it.
    QTodoManager *manager = QTodoManager::instance();
    AccountServer server;
};

} // namespace

// Starts with keep, gone and abc, and applies a document holding new, keep and ABC. Ids are
// matched by exact case, so abc is removed and ABC arrives as a separate record.
TEST_F(TodoManagerTest, ApplyingADocumentUpdatesInPlaceAndAnnouncesRemovals)
{
    QTodoData *kept =
        addTodo(todo(QStringLiteral("keep"), QStringLiteral("old"), QStringLiteral("2024/01/01 Mon")));
    QTodoData *gone = addTodo(todo(QStringLiteral("gone"), QStringLiteral("x"), QStringLiteral("2024/01/01 Mon")));
    QTodoData *caseOnly =
        addTodo(todo(QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("2024/01/01 Mon")));
    QTodoGroup *keptGroup = addGroup(QStringLiteral("ID_GROUP_0_DEFAULT"), QStringLiteral("old name"));
    QTodoGroup *goneGroup = addGroup(QStringLiteral("ID_GROUP_7_X"), QStringLiteral("x"));

    // Counting back from the current date keeps the to-do one day late whenever the test runs. The
    // day name is fixed and need not match the real weekday, so overdue has to come from the
    // yyyy/MM/dd part.
    const QString yesterday =
        QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" Mi.");
    // The document lists "new" before "keep", yet the manager keeps its surviving record first and
    // appends the others in document order.
    QTodoCloud doc = document(
        {todo(QStringLiteral("new"), QStringLiteral("n"), QStringLiteral("2024/01/02 Tue")),
         todo(QStringLiteral("keep"), QStringLiteral("new text"), yesterday),
         todo(QStringLiteral("ABC"), QStringLiteral("case"), QStringLiteral("2024/01/01 Mon"))},
        QStringLiteral("DOCID"), kAccount, true, {{QStringLiteral("ID_GROUP_0_DEFAULT"), QStringLiteral("默认")}});

    QList<QTodoData *> announcedTodos;
    QList<QTodoGroup *> announcedGroups;
    // Declared after the two lists the lambda writes to, so it is destroyed first and takes the
    // connection with it. The manager outlives the test and would otherwise call into dead locals.
    QObject receiver;
    // A direct connection runs the lambda inside slotTodoChanged, which is the moment when the
    // removed records must still be readable.
    QObject::connect(
        manager, &QTodoManager::sigTodoChanged, &receiver,
        [&](QList<QTodoData *> todos, QList<QTodoGroup *> groups) {
            // Only the pointers are kept. After the slot returns they are compared as addresses
            // and not followed.
            announcedTodos = todos;
            announcedGroups = groups;
            // The lists no longer hold them; the records are still readable.
            for (QTodoData *t : todos) {
                EXPECT_FALSE(manager->todos.contains(t));
                EXPECT_FALSE(t->id.isEmpty());
            }
        },
        Qt::DirectConnection);
    // Calling the slot by hand applies the document without a task or a request.
    manager->slotTodoChanged(1, doc);

    // Removed records are announced in the order they had in the manager's list.
    EXPECT_EQ(announcedTodos, (QList<QTodoData *>{gone, caseOnly}));
    EXPECT_EQ(announcedGroups, QList<QTodoGroup *>{goneGroup});
    // A fatal check, because the indexed reads below need three entries.
    ASSERT_EQ(manager->todos.size(), 3);
    EXPECT_EQ(manager->todos.at(0), kept); // the record keeps its address
    EXPECT_EQ(kept->content, QStringLiteral("new text"));
    EXPECT_TRUE(kept->overdue) << "recomputed, from a day name of another language";
    EXPECT_EQ(manager->todos.at(1)->id, QStringLiteral("new"));
    EXPECT_EQ(manager->todos.at(2)->id, QStringLiteral("ABC"));
    // The same group record stays in the list and only its name is replaced.
    EXPECT_EQ(manager->groups, QList<QTodoGroup *>{keptGroup});
    EXPECT_EQ(keptGroup->name, QStringLiteral("默认"));
    // The manager takes the owner and the document id from what it applied; the owner decides
    // later which file a save writes.
    EXPECT_EQ(manager->user, kAccount);
    EXPECT_EQ(manager->uniqueId, QStringLiteral("DOCID"));
    EXPECT_TRUE(manager->loaded);
}

// An edit made during a load must survive it. The loaded document is discarded, the edited lists
// are saved, and listeners see a single finish, that of the save.
TEST_F(TodoManagerTest, LocalEditsWinOverALoadThatWasUnderWay)
{
    ASSERT_TRUE(runManagerTask(1));
    ASSERT_TRUE(manager->loaded);
    QTodoData *t = addTodo(todo(QStringLiteral("t1"), QStringLiteral("first"), QStringLiteral("2024/01/01 Mon")));
    manager->saveChanges();
    // Connecting after saveChanges works because the finish arrives through the event loop, not
    // from within the call.
    QSignalSpy saved(manager, &QTodoManager::sigSyncFinished);
    ASSERT_TRUE(saved.wait(20000));

    QSignalSpy applied(manager, &QTodoManager::sigTodoChanged);
    QSignalSpy finished(manager, &QTodoManager::sigSyncFinished);
    // Mode 2 is still under way when the edit and both saves below happen, since nothing runs the
    // event loop in between.
    manager->startSyncTask(2);
    t->content = QStringLiteral("edited while loading");
    manager->saveChanges();
    manager->saveChanges();
    // Saves asked for during a task are counted instead of started. Both are met by the one save
    // that follows.
    EXPECT_EQ(manager->pendingSaves, 2);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.first().at(1).toInt(), 0) << "the load's finish is replaced by the save's";
    EXPECT_EQ(finished.first().at(0).toInt(), 0);
    // Half a second with no further signal shows that neither the load nor the second request
    // reports separately.
    EXPECT_FALSE(finished.wait(500));
    // Applying the loaded document would have put "first" back over the edit.
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(manager->syncing);
    // A save reaches the local file only, so the change still counts as not synced.
    EXPECT_TRUE(manager->dirty);
    EXPECT_EQ(manager->todos.value(0), t);
    // Nobody is logged in here, so the lists belong to the guest document.
    const QTodoCloud stored = readDocument(guestTodoFilePath());
    ASSERT_EQ(stored.todos.size(), 1);
    EXPECT_EQ(stored.todos.first().content, QStringLiteral("edited while loading"));
}

TEST_F(TodoManagerTest, ListsOfADayTodayAndGroups)
{
    const QDate today = QDate::currentDate();
    const QString todayKey = today.toString(QStringLiteral("yyyy/MM/dd"));
    QTodoData *open = addTodo(todo(QStringLiteral("open"), QStringLiteral("c"), todoDateText(today)));
    // Same date key with a day name that is not the local one; it still has to count as today.
    QTodoData *foreign =
        addTodo(todo(QStringLiteral("foreign"), QStringLiteral("c"), todayKey + QStringLiteral(" Mi.")));
    addTodo(todo(QStringLiteral("done"), QStringLiteral("c"), todoDateText(today), QStringLiteral("g"),
                 QStringLiteral("t"), 0, true));
    QTodoData *bin = addTodo(todo(QStringLiteral("bin"), QStringLiteral("c"), todoDateText(today),
                                  QStringLiteral("g"), QStringLiteral("t"), 0, false, true));
    addTodo(todo(QStringLiteral("late"), QStringLiteral("c"), todoDateText(today.addDays(-3))));
    addTodo(todo(QStringLiteral("lateDone"), QStringLiteral("c"), todoDateText(today.addDays(-3)),
                 QStringLiteral("g"), QStringLiteral("t"), 0, true));
    addTodo(todo(QStringLiteral("lateBin"), QStringLiteral("c"), todoDateText(today.addDays(-3)),
                 QStringLiteral("g"), QStringLiteral("t"), 0, false, true));

    EXPECT_EQ(manager->todosOfDate(todoDateText(today), true).size(), 3); // open, foreign, done
    // The second argument leaves out deleted to-dos when true; with false the binned one is
    // included.
    EXPECT_TRUE(manager->todosOfDate(todoDateText(today), false).contains(bin));
    EXPECT_TRUE(manager->todosOfDate(todoDateText(today), true).contains(foreign));
    // With an empty date the flag has no effect: the two deleted to-dos are among the seven.
    EXPECT_EQ(manager->todosOfDate(QString(), true).size(), 7) << "an empty date gives every to-do";

    // Starting at -1 shows that todayTodos writes each counter, even where the answer could be
    // zero.
    int nToday = -1, nDone = -1, nOverdue = -1;
    // The returned list holds today's open to-dos only, while the count for today includes the
    // done one: 2 open + 1 done = 3.
    EXPECT_EQ(manager->todayTodos(nToday, nDone, nOverdue), (QList<QTodoData *>{open, foreign}));
    EXPECT_EQ(nToday, 3);
    EXPECT_EQ(nDone, 1);
    // Of the three late to-dos only "late" counts; the done and the deleted one do not.
    EXPECT_EQ(nOverdue, 1);

    // With no groups numbering starts at 1.
    EXPECT_EQ(manager->nextGroupNumber(), QStringLiteral("1"));
    addGroup(QStringLiteral("ID_GROUP_9_HIGH"), QStringLiteral("Work Stuff"));
    QTodoGroup *work = addGroup(QStringLiteral("ID_GROUP_2_WORK"), QStringLiteral("工作"));
    // The last id, ID_GROUP_2_WORK, gives 2 + 1 = 3, although a group numbered 9 exists.
    EXPECT_EQ(manager->nextGroupNumber(), QStringLiteral("3")) << "from the last group, not the highest";
    addGroup(QStringLiteral("ID_GROUP_x_y"), QStringLiteral("x"));
    // The third part, "x", is no number, so the answer falls back to 1.
    EXPECT_EQ(manager->nextGroupNumber(), QStringLiteral("1"));
    addGroup(QStringLiteral("ID_GROUP_7"), QStringLiteral("short"));
    EXPECT_EQ(manager->nextGroupNumber(), QStringLiteral("1")) << "fewer than four parts";
    addGroup(QStringLiteral("ID_GROUP_7_a_b"), QStringLiteral("z"));
    // Five parts are fine; the third one, 7, gives 8.
    EXPECT_EQ(manager->nextGroupNumber(), QStringLiteral("8"));
    // Names are compared whole and without regard to case: "work stuff" matches "Work Stuff",
    // "work" does not.
    EXPECT_TRUE(manager->hasGroupName(QStringLiteral("work stuff")));
    EXPECT_FALSE(manager->hasGroupName(QStringLiteral("work")));
    // Group ids ignore case here, unlike to-do ids.
    EXPECT_EQ(manager->findGroup(QStringLiteral("id_group_2_work")), work);
    EXPECT_EQ(manager->findGroup(QStringLiteral("ID_GROUP_3_WORK")), nullptr);
}

TEST_F(TodoManagerTest, SavesAndSyncRequests)
{
    // Before a document was applied there is nothing to save.
    addTodo(todo(QStringLiteral("early"), QStringLiteral("c"), QStringLiteral("2024/01/01 Mon")));
    // Without this guard the unloaded lists would replace the user's stored document.
    manager->saveNow();
    EXPECT_FALSE(QFile::exists(guestTodoFilePath()));
    EXPECT_FALSE(manager->syncIfDirty());
    manager->saveChanges();
    // saveChanges starts a task even before a load, but that task has nothing to write and ends
    // with result mode 0 and no file.
    EXPECT_TRUE(manager->syncing);
    QSignalSpy finished(manager, &QTodoManager::sigSyncFinished);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.first().at(1).toInt(), 0);
    EXPECT_FALSE(QFile::exists(guestTodoFilePath()));
    // Drops the "early" record so that it does not mix with the document loaded next.
    resetManager();

    ASSERT_TRUE(runManagerTask(1)); // the guest document is made
    ASSERT_TRUE(QFile::exists(guestTodoFilePath()));
    EXPECT_EQ(manager->groups.size(), 3);
    addTodo(todo(QStringLiteral("g1"), QStringLiteral("guest"), QStringLiteral("2024/01/01 Mon")));
    manager->saveNow();
    // Read back without waiting: saveNow has written the file by the time it returns.
    EXPECT_EQ(todoIds(readDocument(guestTodoFilePath()).todos), QStringList{"g1"});

    // syncIfDirty: only while dirty and idle; mode 3.
    manager->dirty = true;
    // Set by hand to imitate a running task; being dirty alone must not start a second one.
    manager->syncing = true;
    EXPECT_FALSE(manager->syncIfDirty());
    manager->syncing = false;
    // The spy has been connected since the first save, so older finishes would otherwise be what
    // first() returns.
    finished.clear();
    EXPECT_TRUE(manager->syncIfDirty());
    // The flag is cleared when the sync starts, not when it ends, so an edit made during the sync
    // can set it again.
    EXPECT_FALSE(manager->dirty);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.first().at(1).toInt(), 3);
    EXPECT_FALSE(manager->syncIfDirty());
}

TEST_F(TodoManagerTest, GroupsKeepTheirOrderAcrossSaveAndLoad)
{
    ASSERT_TRUE(runManagerTask(1)); // the guest document is made with the default groups
    // The default order is 0, 2, 1, so sorting by number on save or load would show up as a
    // failure.
    const QStringList made{"ID_GROUP_0_DEFAULT", "ID_GROUP_2_WORK", "ID_GROUP_1_LIFE"};
    EXPECT_EQ(groupIds(readDocument(guestTodoFilePath()).groups), made);
    QStringList names;
    for (const QTodoGroup *g : qAsConst(manager->groups))
        names << g->name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("默认"), QStringLiteral("工作"), QStringLiteral("生活")}));

    // A group of the user's, numbered after the last one; then a restart.
    const QString custom =
        QStringLiteral("ID_GROUP_") + manager->nextGroupNumber() + QStringLiteral("_abcdefghijklmnop");
    // The last group is ID_GROUP_1_LIFE, hence 2. The number repeats that of ID_GROUP_2_WORK, and
    // the ids differ only by their last part.
    EXPECT_EQ(custom, QStringLiteral("ID_GROUP_2_abcdefghijklmnop"));
    addGroup(custom, QStringLiteral("旅行"));
    manager->saveNow();
    // The second round loads what the first round saved again, which catches an order that changes
    // with each rewrite.
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        resetManager();
        ASSERT_TRUE(runManagerTask(1));
        QStringList ids;
        for (const QTodoGroup *g : qAsConst(manager->groups))
            ids << g->id;
        EXPECT_EQ(ids, made + QStringList{custom});
        manager->saveNow();
    }
}

TEST_F(TodoManagerTest, ASaveAfterALoginGoesToTheDocumentInTheLists)
{
    ASSERT_TRUE(writeDocument(
        userTodoFilePath(kAccount),
        document({todo(QStringLiteral("acc"), QStringLiteral("account's"), QStringLiteral("2024/01/01 Mon"))},
                 QStringLiteral("ACC"), kAccount)));
    ASSERT_TRUE(runManagerTask(1)); // the guest's document is in the lists
    // Only the login changes; the lists still hold the guest's document and manager->user stays
    // the guest.
    logIn(kAccount, QStringLiteral("tok"));
    addTodo(todo(QStringLiteral("g1"), QStringLiteral("guest edit"), QStringLiteral("2024/01/01 Mon")));
    manager->saveChanges();
    QSignalSpy finished(manager, &QTodoManager::sigSyncFinished);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(todoIds(readDocument(guestTodoFilePath()).todos), QStringList{"g1"});
    EXPECT_EQ(todoIds(readDocument(userTodoFilePath(kAccount)).todos), QStringList{"acc"})
        << "the account's document is not overwritten with the guest's lists";

    // Once the account's document is in the lists, saves go there.
    server.reply("/user/getTodo", fetchReply(document({}, QStringLiteral("ACC"), kAccount)));
    // Starts at a non-zero value so that a result left unset cannot pass as success.
    int result = 1;
    ASSERT_TRUE(runManagerTask(1, &result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(manager->user, kAccount);
    // The account's "acc" and the guest's "g1", which the load moved over.
    EXPECT_EQ(manager->todos.size(), 2);
    manager->todos.first()->content = QStringLiteral("changed");
    manager->saveChanges();
    // Drops the load's finish. The save's own cannot have arrived yet, as no event loop ran since
    // saveChanges.
    finished.clear();
    ASSERT_TRUE(finished.wait(20000));
    // Which of the two to-dos comes first is left open, so the file is searched for the new text.
    bool found = false;
    for (const QTodoData &t : readDocument(userTodoFilePath(kAccount)).todos)
        found |= t.content == QStringLiteral("changed");
    EXPECT_TRUE(found);
}

// Follows one guest to-do through a login: saved as guest, merged with the server's copy,
// uploaded, and removed from the guest document.
TEST_F(TodoManagerTest, ALoginFoldsTheGuestsTodosIntoTheAccountAndUploadsThem)
{
    ASSERT_TRUE(runManagerTask(1));
    EXPECT_EQ(groupIds(readDocument(guestTodoFilePath()).groups),
              (QStringList{"ID_GROUP_0_DEFAULT", "ID_GROUP_2_WORK", "ID_GROUP_1_LIFE"}));
    addTodo(todo(QStringLiteral("GUEST000000000001"), QStringLiteral("访客的待办"),
                 todoDateText(QDate(2024, 5, 1)), QStringLiteral("ID_GROUP_1_LIFE"),
                 QStringLiteral("2024/04/30 09:00:00"), 1));
    manager->saveChanges();
    QSignalSpy saved(manager, &QTodoManager::sigSyncFinished);
    ASSERT_TRUE(saved.wait(20000));

    // A real login through the account manager, then the reload the card asks for.
    server.reply("/user/login", AccountServer::envelope(0, "ok", "{\"json\":\"tok-login\"}"));
    server.reply("/user/info", AccountServer::userInfo(kAccount.toUtf8(), "n"));
    // The server holds a document with another id and one to-do, so the result must contain both
    // sides.
    server.reply("/user/getTodo",
                 fetchReply(document({todo(QStringLiteral("CLOUD00000000001"), QStringLiteral("云端"),
                                           todoDateText(QDate(2024, 4, 1)))},
                                     QStringLiteral("SERVERID"), kAccount)));
    QSignalSpy login(QUserManager::instance(), &QUserManager::sigUserLoginResult);
    QUserManager::instance()->loginByPassword(kAccount, QStringLiteral("pw"));
    ASSERT_TRUE(waitForCount(login, 1));
    // The reload below needs the token from this login, so a failed login ends the test here.
    ASSERT_EQ(login.first().at(0).toInt(), 0);
    int result = 1;
    ASSERT_TRUE(runManagerTask(1, &result));
    EXPECT_EQ(result, 0);

    EXPECT_EQ(manager->user, kAccount);
    QStringList ids;
    for (const QTodoData *t : manager->todos)
        ids << t->id;
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"CLOUD00000000001", "GUEST000000000001"}));

    // What the server received, decrypted with its key.
    const QList<AccountServer::Seen> puts = server.seen("/user/putTodo");
    ASSERT_EQ(puts.size(), 1);
    // The token from the login reply identifies the upload.
    EXPECT_EQ(puts.first().headers.value("json"), QByteArray("tok-login"));
    Json::Value root;
    ASSERT_TRUE(parseJson(server.decrypt(puts.first().body), &root));
    const Json::Value &doc = root["content"];
    EXPECT_EQ(doc["user"].asString(), kAccount.toStdString());
    EXPECT_EQ(doc["uniqueid"].asString(), manager->uniqueId.toStdString());
    // The payload says false, while the stored file says true once the server has accepted it.
    EXPECT_FALSE(doc["uploaded"].asBool());
    // Without this flag the loop would pass when the guest's to-do is absent altogether.
    bool sawGuest = false;
    for (const Json::Value &item : doc["data"]) {
        if (item["id"].asString() != "GUEST000000000001")
            continue;
        sawGuest = true;
        EXPECT_EQ(item["content"].asString(), "访客的待办");
        EXPECT_EQ(item["groupid"].asString(), "ID_GROUP_1_LIFE");
        EXPECT_EQ(item["date"].asString(), todoDateText(QDate(2024, 5, 1)).toStdString());
        EXPECT_EQ(item["createtime"].asString(), "2024/04/30 09:00:00");
        EXPECT_EQ(item["priority"].asInt(), 1);
        EXPECT_FALSE(item["done"].asBool());
        EXPECT_FALSE(item["deleted"].asBool());
    }
    EXPECT_TRUE(sawGuest);
    EXPECT_EQ(doc["group"].size(), 3u);

    const QTodoCloud stored = readDocument(userTodoFilePath(kAccount));
    EXPECT_TRUE(stored.uploaded);
    EXPECT_EQ(stored.uniqueId, manager->uniqueId);
    const QTodoCloud guest = readDocument(guestTodoFilePath());
    // The to-dos have moved to the account, so leaving them here would offer them again at the
    // next login.
    EXPECT_TRUE(guest.todos.isEmpty());
    EXPECT_EQ(guest.groups.size(), 3);
}

TEST_F(TodoManagerTest, AFailedSyncTellsWhetherTheLocalDataWasKept)
{
    struct Case
    {
        const char *name;
        QString cloudId; // empty: the fetch fails
        QByteArray putReply;
        // Expected answer of lastTaskKeptLocal: false only where the server's copy had replaced
        // the local one before the upload failed.
        bool keptLocal;
    };
    const QList<Case> cases = {
        {"fetch fails", QString(), AccountServer::envelope(0, "ok"), true},
        {"same document, upload refused", QStringLiteral("LOCAL"), AccountServer::envelope(1, "no"), true},
        {"another device's copy merged, upload refused", QStringLiteral("OTHER"), AccountServer::envelope(1, "no"),
         false},
    };
    // One login serves all cases; resetting the manager must leave it in place, or the tasks would
    // load the guest's document.
    logIn(kAccount, QStringLiteral("tok"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetManager();
        // Stored as already uploaded, so a server copy with another id replaces it instead of
        // being merged with local changes.
        ASSERT_TRUE(writeDocument(
            userTodoFilePath(kAccount),
            document({todo(QStringLiteral("loc"), QStringLiteral("local"), QStringLiteral("2024/01/01 Mon"))},
                     QStringLiteral("LOCAL"), kAccount, true)));
        if (c.cloudId.isEmpty())
            server.reply("/user/getTodo", {ScriptedReply{500, "{}"}});
        else
            server.reply("/user/getTodo", fetchReply(document({todo(QStringLiteral("cld"), QStringLiteral("cloud"),
                                                                    QStringLiteral("2024/01/02 Tue"))},
                                                              c.cloudId, kAccount)));
        server.reply("/user/putTodo", c.putReply);
        int result = 0;
        ASSERT_TRUE(runManagerTask(2, &result)) << c.name;
        // Each case fails, so the result alone cannot tell whether the local data was kept.
        EXPECT_NE(result, 0) << c.name;
        EXPECT_EQ(manager->lastTaskKeptLocal(), c.keptLocal) << c.name;
    }
}
