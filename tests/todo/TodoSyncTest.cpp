/*
 * Runs the sync task by itself, without the manager, and compares what it publishes, stores and
 * uploads. runTask starts the task's thread, waits for it and then delivers its queued signals: at
 * most one document, followed by one finish. Modes 1 to 3 load the local document, ask the server
 * when there is an account, settle which copy counts, and store and upload the outcome. Mode 0
 * only writes the given text to its owner's file. The server's scripted replies and the files
 * written beforehand decide which path a test takes.
 */
#include "core/QStaticManager.h"
#include "tests/support/AccountServer.h"
#include "tests/todo/TodoTestUtil.h"
#include "todo/data/QTaskSyncTodo.h"
#include "todo/data/TodoErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace todotest;

namespace {

const QString kAccount = QStringLiteral("13800000000");
const QString kToken = QStringLiteral("tok-1");

struct TaskRun
{
    // Not zero, so a task that never reports cannot look successful.
    int result = 1;
    int finishedCount = 0;
    // A list instead of a single document, so a second publication would be noticed.
    QList<QTodoCloud> published;
};

// Runs one task to its end and returns what it reported. saveText and saveUser are passed only by
// the tests of mode 0.
TaskRun runTask(int mode, const QString &account, const QByteArray &saveText = QByteArray(),
                const QString &saveUser = QString())
{
    TaskRun run;
    QTaskSyncTodo task(mode, kToken);
    // The fields are filled before start(), since the task's own thread reads them from then on.
    task.account = account;
    task.saveText = saveText;
    task.saveUser = saveUser;
    // Lives in the calling thread, so signals sent from the task's thread are queued for it. It is
    // destroyed before the task and the result the lambdas refer to.
    QObject receiver;
    QObject::connect(&task, &QTaskSyncTodo::sigTodoChanged, &receiver, [&](int nCmd, QTodoCloud doc) {
        EXPECT_EQ(nCmd, mode);
        // Queued signals keep the order in which they were sent, so this checks the task's order,
        // not the timing of delivery.
        EXPECT_EQ(run.finishedCount, 0) << "the document comes before the finish";
        run.published << doc;
    });
    QObject::connect(&task, &QTaskSyncTodo::sigSyncFinished, &receiver, [&](int ret, int nCmd) {
        EXPECT_EQ(nCmd, mode);
        run.result = ret;
        ++run.finishedCount;
    });
    task.start();
    // Blocks without running an event loop; neither lambda has been called when this returns.
    EXPECT_TRUE(task.wait(60000));
    // Delivers the signals queued during the wait. Without it the result would be returned with no
    // finish counted.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Success and failure alike must end in exactly one finish.
    EXPECT_EQ(run.finishedCount, 1);
    return run;
}

class TodoSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The upload succeeds by default; the fetch has to be scripted by each test that needs
        // one.
        server.reply("/user/putTodo", AccountServer::envelope(0, "ok"));
    }

    QString accountFile() const { return userTodoFilePath(kAccount); }
    bool writeLocal(const QTodoCloud &doc) const { return writeDocument(accountFile(), doc); }

    // The documents the client uploaded, decrypted: {"content": document}.
    QList<Json::Value> uploads() const
    {
        QList<Json::Value> out;
        for (const AccountServer::Seen &s : server.seen("/user/putTodo")) {
            Json::Value root;
            // A body that does not parse still adds an entry, so the number of uploads stays
            // right.
            EXPECT_TRUE(parseJson(server.decrypt(s.body), &root)) << s.body.constData();
            out << root;
        }
        return out;
    }

    AccountServer server;
};

// Builds to-dos with the same text and date but creation times a minute apart: {"a", "cloud"} gets
// 10:00:00 and 10:01:00, the minute padded to two digits.
QList<QTodoData> ids(std::initializer_list<const char *> names, const char *content = "c")
{
    QList<QTodoData> out;
    int minute = 0;
    for (const char *name : names)
        out << todo(QLatin1String(name), QString::fromUtf8(content), QStringLiteral("2024/03/01 Fri"),
                    QStringLiteral("ID_GROUP_0_DEFAULT"),
                    QStringLiteral("2024/02/01 10:%1:00").arg(minute++, 2, 10, QLatin1Char('0')));
    return out;
}

} // namespace

// One row for each way to settle a local and a server copy. Both contain "a" with different text,
// so its content shows which side won.
TEST_F(TodoSync, MergeTable)
{
    const QTodoCloud local =
        document(ids({"a", "local"}, "local text"), QStringLiteral("LOCALID"), kAccount, false);
    struct Case
    {
        const char *name;
        bool localUploaded;
        QTodoCloud cloud;
        int expected;
        QStringList resultIds;
        const char *contentOfA; // where the shared to-do "a" came from
        // Also the uploaded flag expected afterwards in the file and in the published document.
        bool uploads;
    } cases[] = {
        {"same id and user: the local copy, uploaded again",
         false,
         document(ids({"a", "cloud"}, "cloud text"), QStringLiteral("LOCALID"), kAccount),
         0,
         {"a", "local"},
         "local text",
         true},
        {"server copy without id: the local copy",
         false,
         document(ids({"a", "cloud"}, "cloud text"), QString(), kAccount),
         0,
         {"a", "local"},
         "local text",
         true},
        {"other device, local changes: server copy plus local records",
         false,
         document(ids({"a", "cloud"}, "cloud text"), QStringLiteral("OTHER"), kAccount),
         0,
         {"a", "cloud", "local"},
         "cloud text",
         true},
        {"other device, nothing changed here: the server copy",
         true,
         document(ids({"a", "cloud"}, "cloud text"), QStringLiteral("OTHER"), kAccount),
         0,
         {"a", "cloud"},
         "cloud text",
         true},
        {"another account's copy: the local one kept, nothing uploaded",
         false,
         document(ids({"a", "cloud"}, "cloud text"), QStringLiteral("OTHER"), QStringLiteral("13900000000")),
         todoerror::kUserConflict,
         {"a", "local"},
         "local text",
         false},
        {"a copy naming no account: the local one kept, nothing uploaded",
         true,
         document(ids({"a", "cloud"}, "cloud text"), QStringLiteral("OTHER"), QString()),
         todoerror::kUserConflict,
         {"a", "local"},
         "local text",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are counted per row, so those of the previous row are dropped.
        server.clearSeen();
        QTodoCloud l = local;
        // With another document id this flag decides. False means local changes exist, giving a,
        // cloud and local; true means there are none, giving just the server's a and cloud.
        l.uploaded = c.localUploaded;
        ASSERT_TRUE(writeLocal(l));
        server.reply("/user/getTodo", fetchReply(c.cloud));

        const TaskRun run = runTask(1, kAccount);
        EXPECT_EQ(run.result, c.expected) << c.name;
        // A document is published for the conflicts too, where the task reports an error.
        ASSERT_EQ(run.published.size(), 1) << c.name;
        const QTodoCloud &result = run.published.first();
        EXPECT_EQ(todoIds(result.todos), c.resultIds) << c.name;
        for (const QTodoData &t : result.todos) {
            if (t.id == QStringLiteral("a"))
                EXPECT_EQ(t.content, QLatin1String(c.contentOfA)) << c.name;
        }
        // Holds even where the server's copy named another account or none.
        EXPECT_EQ(result.user, kAccount) << c.name;
        // The default groups are present whichever side won.
        EXPECT_EQ(groupIds(result.groups).size(), 3) << c.name;

        const QTodoCloud stored = readDocument(accountFile());
        // The file and the published document have to agree, or the next start would show
        // something else.
        EXPECT_EQ(todoIds(stored.todos), c.resultIds) << c.name;
        EXPECT_EQ(stored.uniqueId, result.uniqueId) << c.name;
        // The last row starts with true and must end with false: after a conflict the local
        // document no longer counts as uploaded.
        EXPECT_EQ(stored.uploaded, c.uploads) << c.name;
        EXPECT_EQ(result.uploaded, c.uploads) << c.name;

        const QList<Json::Value> sent = uploads();
        ASSERT_EQ(sent.size(), c.uploads ? 1 : 0) << c.name;
        if (c.uploads) {
            // A fresh id, shared by the upload and the file.
            EXPECT_NE(result.uniqueId, QStringLiteral("LOCALID")) << c.name;
            EXPECT_NE(result.uniqueId, QStringLiteral("OTHER")) << c.name;
            // Neither old id is reused, so another device can tell that the server's document is a
            // new one.
            EXPECT_EQ(result.uniqueId.size(), 16) << c.name;
            // Read with the same parser as the files, which shows that the upload can be loaded
            // again.
            QTodoCloud uploaded;
            parseTodoJson(uploaded, sent.first()["content"]);
            EXPECT_EQ(uploaded.uniqueId, result.uniqueId) << c.name;
            EXPECT_EQ(todoIds(uploaded.todos), c.resultIds) << c.name;
        } else {
            // Without an upload the local document keeps its identity.
            EXPECT_EQ(result.uniqueId, QStringLiteral("LOCALID")) << c.name;
        }
    }
}

TEST_F(TodoSync, RequestsCarryTheTokenAndTheEncryptedDocument)
{
    // Line breaks, quotes and non-ASCII text have to survive JSON, encryption and the way back.
    ASSERT_TRUE(writeLocal(document(ids({"a"}, "上班\n\"带伞\""), QStringLiteral("LOCALID"), kAccount)));
    // The server's copy is empty and has no groups, so the to-do and groups uploaded below come
    // from this side.
    server.reply("/user/getTodo", fetchReply(document({}, QStringLiteral("OTHER"), kAccount, false, {})));
    const TaskRun run = runTask(2, kAccount);
    EXPECT_EQ(run.result, 0);

    const QList<AccountServer::Seen> fetches = server.seen("/user/getTodo");
    const QList<AccountServer::Seen> puts = server.seen("/user/putTodo");
    ASSERT_EQ(fetches.size(), 1);
    ASSERT_EQ(puts.size(), 1);
    // The client's version goes along as a query parameter on both requests, the POST included.
    const QByteArray query = "?pc_vs=" + QStaticManager::instance()->version().toUtf8();
    EXPECT_EQ(fetches.first().method, QByteArray("GET"));
    EXPECT_EQ(fetches.first().target, "/user/getTodo" + query);
    EXPECT_EQ(puts.first().method, QByteArray("POST"));
    EXPECT_EQ(puts.first().target, "/user/putTodo" + query);
    for (const AccountServer::Seen &s : {fetches.first(), puts.first()}) {
        // The token travels in a header named "json", not in the query or the body.
        EXPECT_EQ(s.headers.value("json"), kToken.toUtf8());
        EXPECT_EQ(s.headers.value("content-type"), QByteArray("text/plain"));
        EXPECT_FALSE(s.headers.contains("accept-language")) << "no default header lines";
    }

    // The upload is {"content": the document as an object}, in the layout of
    // the files, with "uploaded" false.
    const QList<Json::Value> sent = uploads();
    ASSERT_EQ(sent.size(), 1);
    const Json::Value &root = sent.first();
    // Comparing the full list of names rules out extra members beside "content".
    EXPECT_EQ(root.getMemberNames(), std::vector<std::string>{"content"});
    const Json::Value &doc = root["content"];
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc["user"].asString(), kAccount.toStdString());
    EXPECT_FALSE(doc["uploaded"].asBool());
    EXPECT_EQ(doc["uniqueid"].asString().size(), 16u);
    ASSERT_TRUE(doc["data"].isArray());
    ASSERT_EQ(doc["data"].size(), 1u);
    const Json::Value &item = doc["data"][0];
    // The names come back in alphabetical order, and the comparison fixes the exact set of fields,
    // so adding a field to the format must be reflected here.
    EXPECT_EQ(item.getMemberNames(), (std::vector<std::string>{"content", "createtime", "date", "deleted", "done",
                                                               "groupid", "id", "modifytime", "priority"}));
    EXPECT_EQ(item["content"].asString(), "上班\n\"带伞\"");
    EXPECT_EQ(item["priority"].asInt(), 2);
    ASSERT_TRUE(doc["group"].isArray());
    EXPECT_EQ(doc["group"].size(), 3u);
}

// Separates two kinds of failure. When the fetch fails the local "a" stays and no upload is tried;
// when the upload fails the server's "c" has already replaced it and is kept.
TEST_F(TodoSync, FailuresKeepTheLocalDocument)
{
    // Marked as uploaded, so a server copy with another id replaces it without adding local
    // records.
    const QTodoCloud local = document(ids({"a"}), QStringLiteral("LOCALID"), kAccount, true);
    struct Case
    {
        const char *name;
        QList<ScriptedReply> fetch;
        QList<ScriptedReply> put;
        int expected;
        // Whether the fetch got far enough for an upload to be sent.
        bool uploadTried;
        QStringList resultIds;
    } cases[] = {
        {"fetch: HTTP 500", {{500, "oops"}}, {}, todoerror::kTransport, false, {"a"}},
        {"fetch: server code",
         {{200, AccountServer::envelope(3, "no")}},
         {},
         todoerror::kServerCode,
         false,
         {"a"}},
        {"fetch: code 0 without data",
         {{200, AccountServer::envelope(0, "ok")}},
         {},
         todoerror::kServerCode,
         false,
         {"a"}},
        {"fetch: reply not JSON", {{200, "<html>"}}, {}, todoerror::kNotJson, false, {"a"}},
        {"fetch: document not JSON",
         {{200, AccountServer::envelope(0, "ok", "{\"content\":\"{ broken\"}")}},
         {},
         todoerror::kNotJson,
         false,
         {"a"}},
        {"upload: server code",
         {{200, fetchReply(document(ids({"c"}), QStringLiteral("OTHER"), kAccount))}},
         {{200, AccountServer::envelope(9, "full")}},
         todoerror::kServerCode,
         true,
         {"c"}},
        {"upload: HTTP 404",
         {{200, fetchReply(document(ids({"c"}), QStringLiteral("OTHER"), kAccount))}},
         {{404, "{}"}},
         todoerror::kTransport,
         true,
         {"c"}},
        {"upload: reply not JSON",
         {{200, fetchReply(document(ids({"c"}), QStringLiteral("OTHER"), kAccount))}},
         {{200, "ok!"}},
         todoerror::kNotJson,
         true,
         {"c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearSeen();
        // Rewritten for each row, since the row before changed the flag and perhaps the to-dos.
        ASSERT_TRUE(writeLocal(local));
        server.reply("/user/getTodo", c.fetch);
        // Rows that expect no upload still get a working reply, so an unwanted one would succeed
        // and be counted below.
        server.reply("/user/putTodo",
                     c.put.isEmpty() ? QList<ScriptedReply>{{200, AccountServer::envelope(0, "ok")}} : c.put);
        const TaskRun run = runTask(1, kAccount);
        EXPECT_EQ(run.result, c.expected) << c.name;
        // The user still gets a document to work with when the server fails.
        ASSERT_EQ(run.published.size(), 1) << c.name;
        EXPECT_EQ(todoIds(run.published.first().todos), c.resultIds) << c.name;
        EXPECT_EQ(groupIds(run.published.first().groups).size(), 3) << c.name << ": default groups ensured";
        EXPECT_EQ(server.seen("/user/putTodo").size(), c.uploadTried ? 1 : 0) << c.name;
        const QTodoCloud stored = readDocument(accountFile());
        EXPECT_EQ(todoIds(stored.todos), c.resultIds) << c.name;
        // It started as true, so the task has to clear it; otherwise the next sync would take the
        // local copy for unchanged.
        EXPECT_FALSE(stored.uploaded) << c.name;
        // Only an attempted upload gives the document a new id.
        if (!c.uploadTried)
            EXPECT_EQ(stored.uniqueId, QStringLiteral("LOCALID")) << c.name;
    }
}

TEST_F(TodoSync, NoNetwork)
{
    // Stored without groups, to show that the default ones are added offline as well.
    ASSERT_TRUE(writeLocal(document(ids({"a"}), QStringLiteral("LOCALID"), kAccount, false, {})));
    // Stopped after SetUp, so the client knows the address but gets no answer from it.
    server.server().stop();
    const TaskRun run = runTask(1, kAccount);
    // A server that cannot be reached gives the same code as an HTTP error status.
    EXPECT_EQ(run.result, todoerror::kTransport);
    ASSERT_EQ(run.published.size(), 1);
    EXPECT_EQ(todoIds(run.published.first().todos), QStringList{"a"});
    EXPECT_EQ(groupIds(run.published.first().groups),
              (QStringList{"ID_GROUP_0_DEFAULT", "ID_GROUP_2_WORK", "ID_GROUP_1_LIFE"}));
    EXPECT_EQ(todoIds(readDocument(accountFile()).todos), QStringList{"a"});
}

// There is no local file, and the server's document has neither to-dos nor groups.
TEST_F(TodoSync, NothingAnywhereGivesAFreshDocumentWithoutUpload)
{
    server.reply("/user/getTodo", fetchReply(document({}, QStringLiteral("EMPTY"), kAccount, false, {})));
    const TaskRun run = runTask(1, kAccount);
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.published.size(), 1);
    const QTodoCloud &doc = run.published.first();
    EXPECT_TRUE(doc.todos.isEmpty());
    EXPECT_EQ(groupIds(doc.groups), (QStringList{"ID_GROUP_0_DEFAULT", "ID_GROUP_2_WORK", "ID_GROUP_1_LIFE"}));
    EXPECT_EQ(doc.uniqueId.size(), 16);
    // The document is made here and does not take over the server's id.
    EXPECT_NE(doc.uniqueId, QStringLiteral("EMPTY"));
    // An empty document is not worth sending, although the fetch succeeded.
    EXPECT_TRUE(server.seen("/user/putTodo").isEmpty());
    // The fresh document is stored at once, so its id lasts beyond this run.
    EXPECT_EQ(readDocument(accountFile()).uniqueId, doc.uniqueId);
}

TEST_F(TodoSync, AnUnreadableServerKeyUploadsNothing)
{
    server.scope().dir.writeFile(QStringLiteral("config/server.pem"),
                                 "-----BEGIN PUBLIC KEY-----\nbm90IGEga2V5\n-----END PUBLIC KEY-----\n");
    // The settings were read before the key file was replaced, so they have to be loaded again.
    QStaticManager::instance()->reloadServerSettings();
    ASSERT_TRUE(writeLocal(document(ids({"a"}), QStringLiteral("LOCALID"), kAccount)));
    // The same id and user would normally lead to an upload, so its absence below is due to the
    // key.
    server.reply("/user/getTodo", fetchReply(document(ids({"a"}), QStringLiteral("LOCALID"), kAccount)));
    const TaskRun run = runTask(1, kAccount);
    EXPECT_EQ(run.result, todoerror::kEncryption);
    // When encryption fails nothing is sent at all, not even the unencrypted text.
    EXPECT_TRUE(server.seen("/user/putTodo").isEmpty());
}

TEST_F(TodoSync, WithoutAccountTheGuestDocumentIsLoadedAndNothingAsked)
{
    // Has a group of its own and none of the default ones.
    const QTodoCloud guest = document(ids({"g"}), QStringLiteral("GUEST"), QString(), false,
                                      {{QStringLiteral("ID_GROUP_4_X"), QStringLiteral("X")}});
    ASSERT_TRUE(writeDocument(guestTodoFilePath(), guest));
    const TaskRun run = runTask(1, QString());
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.published.size(), 1);
    EXPECT_EQ(todoIds(run.published.first().todos), QStringList{"g"});
    EXPECT_EQ(run.published.first().uniqueId, QStringLiteral("GUEST"));
    // The guest's group stays in front and the missing default groups follow: 1 + 3 = 4.
    EXPECT_EQ(groupIds(run.published.first().groups),
              (QStringList{"ID_GROUP_4_X", "ID_GROUP_0_DEFAULT", "ID_GROUP_2_WORK", "ID_GROUP_1_LIFE"}));
    // No account means no request, not even a fetch.
    EXPECT_TRUE(server.seen().isEmpty());
    // The added groups are in the file as well as in the published document.
    EXPECT_EQ(readDocument(guestTodoFilePath()).groups.size(), 4);

    // A first start: the guest document is made with the three default groups.
    QFile::remove(guestTodoFilePath());
    // Mode 3 treats a missing guest document the same way as a first load.
    const TaskRun first = runTask(3, QString());
    EXPECT_EQ(first.result, 0);
    ASSERT_EQ(first.published.size(), 1);
    const QTodoCloud made = readDocument(guestTodoFilePath());
    EXPECT_EQ(groupIds(made.groups), (QStringList{"ID_GROUP_0_DEFAULT", "ID_GROUP_2_WORK", "ID_GROUP_1_LIFE"}));
    EXPECT_TRUE(made.todos.isEmpty());
    EXPECT_TRUE(made.user.isEmpty());
    // The published document and the stored one are the same, down to the id.
    EXPECT_EQ(made.uniqueId, first.published.first().uniqueId);
    EXPECT_FALSE(server.server().requests().size() > 0);
}

TEST_F(TodoSync, GuestTodosMoveIntoTheAccount)
{
    // The local file was uploaded last time, and the server holds another
    // device's copy: the guest's to-dos still reach the account.
    ASSERT_TRUE(writeLocal(document(ids({"a"}), QStringLiteral("LOCALID"), kAccount, true)));
    // The guest also has an "a", which the account knows already and must not get twice.
    ASSERT_TRUE(writeDocument(guestTodoFilePath(), document(ids({"g1", "a"}, "guest"), QStringLiteral("GUEST"))));
    server.reply("/user/getTodo", fetchReply(document(ids({"a", "c"}), QStringLiteral("OTHER"), kAccount)));
    const TaskRun run = runTask(1, kAccount);
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.published.size(), 1);
    // The server's a and c come first and the guest's g1 is added, although the local file counted
    // as unchanged and its own records were not merged.
    EXPECT_EQ(todoIds(run.published.first().todos), (QStringList{"a", "c", "g1"}));
    QTodoCloud uploaded;
    // value(0) gives an empty JSON value when nothing was uploaded, so the test then fails on the
    // ids instead of reading out of range.
    parseTodoJson(uploaded, uploads().value(0)["content"]);
    EXPECT_EQ(todoIds(uploaded.todos), (QStringList{"a", "c", "g1"}));

    const QTodoCloud guest = readDocument(guestTodoFilePath());
    EXPECT_TRUE(guest.todos.isEmpty());
    EXPECT_EQ(guest.groups.size(), 3);
    EXPECT_EQ(guest.uniqueId.size(), 16);
    // The emptied guest document is a new one, so it gets its own id.
    EXPECT_NE(guest.uniqueId, QStringLiteral("GUEST"));
}

TEST_F(TodoSync, TheGuestFileIsEmptiedOnlyAfterTheAccountFileWasWritten)
{
    const QByteArray guest =
        QByteArray::fromStdString(styledJson(buildTodoJson(document(ids({"g1"}), QStringLiteral("GUEST")))));
    ASSERT_TRUE(server.scope().dir.writeFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json"), guest));
    ASSERT_TRUE(QDir().mkpath(accountFile())); // the account's file cannot be written
    server.reply("/user/getTodo", fetchReply(document(ids({"c"}), QStringLiteral("OTHER"), kAccount)));
    // Static because the message handler is a plain function pointer, so its lambda can capture
    // nothing.
    static QStringList messages;
    // Removes what an earlier run of this test in the same process left behind.
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
    // The result is ignored, as only the guest file and the log matter here.
    runTask(1, kAccount);
    // Restored before the checks, so that their own output takes the normal way.
    qInstallMessageHandler(previous);
    // The guest's to-dos exist nowhere else at this point, so the file must be unchanged to the
    // byte.
    EXPECT_EQ(server.scope().dir.readFile(QStringLiteral("cache/desktopmgr/desktop_todo_guest.json")), guest);
    // The failures are logged, without the account's number.
    EXPECT_FALSE(messages.isEmpty());
    for (const QString &m : qAsConst(messages))
        EXPECT_FALSE(m.contains(kAccount)) << qPrintable(m);
}

TEST_F(TodoSync, SavesGoToTheOwnersFile)
{
    // Names the account as its user, and the second row still saves it as the guest's: saveUser
    // picks the file, not the text.
    const QByteArray text =
        QByteArray::fromStdString(styledJson(buildTodoJson(document(ids({"s"}), QStringLiteral("S"), kAccount))));
    struct Case
    {
        const char *name;
        QByteArray saveText;
        QString saveUser;
        QString expectedFile; // empty: nothing written
        int expected;
    } cases[] = {
        {"the account's document", text, kAccount, accountFile(), 0},
        {"the guest's document", text, QString(), guestTodoFilePath(), 0},
        {"nothing to save", QByteArray(), kAccount, QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first, so the one found afterwards was written by this row.
        QFile::remove(accountFile());
        QFile::remove(guestTodoFilePath());
        // The account is set in each row, which shows that being logged in does not redirect a
        // guest's save.
        const TaskRun run = runTask(0, kAccount, c.saveText, c.saveUser);
        EXPECT_EQ(run.result, c.expected) << c.name;
        // A save gives nothing back to apply, only the finish.
        EXPECT_TRUE(run.published.isEmpty()) << c.name;
        for (const QString &file : {accountFile(), guestTodoFilePath()})
            EXPECT_EQ(QFile::exists(file), file == c.expectedFile) << c.name << " " << qPrintable(file);
        if (!c.expectedFile.isEmpty()) {
            QFile f(c.expectedFile);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // The text is stored as given, without being parsed and formatted again.
            EXPECT_EQ(f.readAll(), c.saveText) << c.name;
        }
    }
    // A folder in place of the file makes the write fail, and the task has to report that.
    ASSERT_TRUE(QDir().mkpath(accountFile()));
    EXPECT_EQ(runTask(0, kAccount, text, kAccount).result, todoerror::kFileAccess);
    // Mode 0 never contacts the server, whether or not the write succeeds.
    EXPECT_TRUE(server.seen().isEmpty());
}

TEST_F(TodoSync, EveryTaskMigratesTheLegacyDocumentFirst)
{
    const QByteArray legacy =
        QByteArray::fromStdString(styledJson(buildTodoJson(document(ids({"old"}), QStringLiteral("LEG")))));
    ASSERT_TRUE(server.scope().dir.writeFile(QStringLiteral("config/desktop_todo.json"), legacy));
    // The old file is the only document present, so finding "old" in the result means that the
    // migration ran before the load.
    const TaskRun run = runTask(1, QString());
    ASSERT_EQ(run.published.size(), 1);
    EXPECT_EQ(todoIds(run.published.first().todos), QStringList{"old"});
    EXPECT_FALSE(QFile::exists(server.scope().dir.filePath(QStringLiteral("config/desktop_todo.json"))));
    // The config copy must not end up at the other old location either.
    EXPECT_FALSE(QFile::exists(legacyTodoFilePath()));
}

TEST_F(TodoSync, ADamagedDocumentIsKeptAsideAndWhatCanBeReadIsLoaded)
{
    server.reply("/user/getTodo", AccountServer::envelope(0, "ok", "null"));
    const struct
    {
        const char *name;
        QString account;
    } cases[] = {{"guest", QString()}, {"account", kAccount}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.account.isEmpty() ? guestTodoFilePath() : accountFile();
        const QString fileName = QFileInfo(path).fileName();
        // The guest row leaves t1 to t3 behind, and the account row would fold them in and hide a
        // failed recovery.
        QFile::remove(guestTodoFilePath());
        QFile::remove(path + QStringLiteral(".broken"));
        // The text is cut within the fourth of five to-dos, so three complete ones remain
        // readable.
        const QByteArray damaged = cutInTheFourthTodo(fiveTodoText(c.account));
        ASSERT_EQ(writeTextFile(path, damaged.toStdString()), 0);

        const TaskRun run = runTask(1, c.account);
        ASSERT_EQ(run.published.size(), 1);
        QStringList loaded = todoIds(run.published.first().todos);
        loaded.sort();
        EXPECT_EQ(loaded, (QStringList{"t1", "t2", "t3"}));
        // The published document names the copy by file name alone, without its folder.
        EXPECT_EQ(run.published.first().damagedFiles, QStringList{fileName + QStringLiteral(".broken")});
        QFile broken(path + QStringLiteral(".broken"));
        ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
        // The copy has to hold the damaged text in full, including the part that could not be
        // read.
        EXPECT_EQ(broken.readAll(), damaged);
        // Starts as an error so that only a successful read can set it to zero.
        int result = 1;
        QStringList stored = todoIds(readDocument(path, &result).todos);
        stored.sort();
        EXPECT_EQ(result, 0) << "the file now holds a sound document";
        EXPECT_EQ(stored, (QStringList{"t1", "t2", "t3"}));

        // The next load finds nothing damaged.
        EXPECT_TRUE(runTask(1, c.account).published.first().damagedFiles.isEmpty());
    }
}

TEST_F(TodoSync, ADamagedDocumentThatCannotBeKeptAsideIsNeverWrittenOver)
{
    server.reply("/user/getTodo", AccountServer::envelope(0, "ok", "null"));
    for (const QString &account : {QString(), kAccount}) {
        SCOPED_TRACE(account.isEmpty() ? "guest" : "account");
        const QString path = account.isEmpty() ? guestTodoFilePath() : accountFile();
        QFile::remove(path + QStringLiteral(".broken"));
        // Makes setting the damaged file aside fail, which leaves the original as the only copy of
        // the unread part.
        ASSERT_TRUE(blockBrokenCopies(path));
        // The same three readable to-dos as in the test above, for the guest and then for the
        // account.
        const QByteArray damaged = cutInTheFourthTodo(fiveTodoText(account));
        ASSERT_EQ(writeTextFile(path, damaged.toStdString()), 0);
        const TaskRun run = runTask(1, account);
        ASSERT_EQ(run.published.size(), 1);
        EXPECT_EQ(run.published.first().todos.size(), 3) << "what can be read is still shown";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A load normally stores the repaired document; here that would destroy what could not be
        // read, so the file keeps its exact bytes.
        EXPECT_EQ(file.readAll(), damaged);
        // Takes the obstacle away again before the next round.
        QDir(path + QStringLiteral(".broken")).removeRecursively();
    }
}
