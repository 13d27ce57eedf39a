/*
 * Exports to-dos to CSV through a task that runs on its own thread and compares the written file
 * byte for byte. The fixture fills the shared manager with five records. Each test starts an
 * export through one helper, which waits for the thread and hands back the path and count the task
 * reported, and a second helper reads the file. The manager outlives a single test, so it is reset
 * before and after each one. A failed export is expected to report -1 and leave no file.
 */
#include "tests/support/ScratchMount.h"
#include "tests/support/TempInstallDir.h"
#include "tests/todo/TodoTestUtil.h"
#include "todo/data/QTaskExportTodo.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace todotest;

namespace {

// What the task reported. The count starts at -2, so a signal that never came differs from an
// export of 0 rows and from the failure value -1.
struct ExportRun
{
    QString path;
    int count = -2;
};

// Runs one export of the manager's to-dos; the task copies them before
// `afterCreate` may change the live records.
ExportRun runExport(const QString &path, const QString &filter, const std::function<void()> &afterCreate = {})
{
    QTaskExportTodo task;
    task.path = path;
    task.filterId = filter;
    task.delayMs = 0;
    if (afterCreate)
        afterCreate();
    ExportRun run;
    QObject receiver;
    // The receiver lives in the calling thread, so a signal emitted on the worker is queued and
    // the lambda fills `run` here, not on the worker.
    QObject::connect(&task, &QTaskExportTodo::sigExportFinished, &receiver, [&](QString p, int n) {
        run.path = p;
        run.count = n;
    });
    // The spy has to exist before start(), or a very short export could finish unseen.
    QSignalSpy finished(&task, &QThread::finished);
    task.start();
    // The export may end before the wait begins.
    EXPECT_TRUE(finished.count() > 0 || finished.wait(20000));
    // A queued result can still sit in this thread's event queue after the worker has ended;
    // without this call `run` could be returned unfilled.
    QCoreApplication::processEvents();
    return run;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class TodoExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetManager();
        QTodoManager *m = QTodoManager::instance();
        // Record 1 carries quotes, a comma and a line break, 2 is done, 4 and 5 have priorities
        // outside 0 to 2, and 5 is in the bin.
        const QList<QTodoData> records = {
            todo(QStringLiteral("1"), QStringLiteral("say \"hi\", then\nleave"), QStringLiteral("2024/03/02 周六"),
                 QStringLiteral("ID_GROUP_1_LIFE"), QStringLiteral("t"), 0),
            todo(QStringLiteral("2"), QStringLiteral("middle"), QStringLiteral("2024/03/01 Fri"),
                 QStringLiteral("ID_GROUP_1_LIFE"), QStringLiteral("t"), 1, true),
            todo(QStringLiteral("3"), QStringLiteral("low"), QStringLiteral("2024/03/01 Fri"),
                 QStringLiteral("ID_GROUP_2_WORK"), QStringLiteral("t"), 2),
            todo(QStringLiteral("4"), QStringLiteral("odd priority"), QStringLiteral("2024/03/01 Fri"),
                 QStringLiteral("ID_GROUP_2_WORK"), QStringLiteral("t"), 7),
            todo(QStringLiteral("5"), QStringLiteral("in the bin"), QStringLiteral("2024/03/01 Fri"),
                 QStringLiteral("ID_GROUP_1_LIFE"), QStringLiteral("t"), -1, false, true),
        };
        for (const QTodoData &t : records)
            m->todos.append(new QTodoData(t));
        // Index 2 is record 3 and index 4 is record 5. The latter is also deleted, so the overdue
        // filter must leave it out.
        m->todos.at(2)->overdue = true;
        m->todos.at(4)->overdue = true;
    }
    void TearDown() override { resetManager(); }

    testsupport::TempInstallDir dir;
};

const QByteArray kHeader = "\xEF\xBB\xBF\"日期\",\"优先级\",\"是否完成\",\"内容\"\n";

} // namespace

TEST_F(TodoExport, FileBytesByFilter)
{
    // Quotes inside a field are doubled, while the comma and the line break stay as they are
    // within the quoted field.
    const QByteArray row1 = "\"2024/03/02 周六\",\"高\",\"否\",\"say \"\"hi\"\", then\nleave\"\n";
    const QByteArray row2 = "\"2024/03/01 Fri\",\"中\",\"是\",\"middle\"\n";
    const QByteArray row3 = "\"2024/03/01 Fri\",\"低\",\"否\",\"low\"\n";
    // Priority 7 here and -1 in the next row are both written with the word used for priority 2.
    const QByteArray row4 = "\"2024/03/01 Fri\",\"低\",\"否\",\"odd priority\"\n";
    const QByteArray row5 = "\"2024/03/01 Fri\",\"低\",\"否\",\"in the bin\"\n";
    struct Case
    {
        const char *filter;
        QByteArray rows;
        int count;
    } cases[] = {
        {"ID_GROUP_1_LIFE", row1 + row2, 2},
        {"ID_GROUP_2_WORK", row3 + row4, 2},
        {"ID_STATUS_ALL", row1 + row2 + row3 + row4, 4},
        {"ID_STATUS_NOTDONE", row1 + row3 + row4, 3},
        {"ID_STATUS_DONE", row2, 1},
        {"ID_STATUS_DELETED", row5, 1},
        {"ID_STATUS_OUTDATE", row3, 1},
        {"ID_ROOT_CALENDAR", QByteArray(), 0},
        {"ID_GROUP_9_NONE", QByteArray(), 0},
    };
    // A filter that matches nothing still succeeds: the file holds just the header and the count
    // is 0, not -1.
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("data/%1.csv").arg(QLatin1String(c.filter)));
        const ExportRun run = runExport(path, QLatin1String(c.filter));
        EXPECT_EQ(run.count, c.count) << c.filter;
        EXPECT_EQ(run.path, path) << c.filter;
        EXPECT_EQ(fileBytes(path), kHeader + c.rows) << c.filter;
    }
}

TEST_F(TodoExport, TheTaskExportsTheRecordsAsTheyWereWhenItWasMade)
{
    const QString path = dir.filePath(QStringLiteral("data/copy.csv"));
    const ExportRun run = runExport(path, QStringLiteral("ID_STATUS_DONE"), [] {
        resetManager(); // a sync freed every record
    });
    EXPECT_EQ(run.count, 1);
    EXPECT_EQ(fileBytes(path), kHeader + "\"2024/03/01 Fri\",\"中\",\"是\",\"middle\"\n");
}

TEST_F(TodoExport, AFileThatCannotBeWrittenIsReportedAsAFailure)
{
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/out.csv"));
    const ExportRun unopened = runExport(missingFolder, QStringLiteral("ID_STATUS_ALL"));
    EXPECT_EQ(unopened.count, -1);
    EXPECT_EQ(unopened.path, missingFolder);
    EXPECT_FALSE(QFile::exists(missingFolder));

    testsupport::ScratchMount disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << qPrintable(disk.skipReason());
    QTodoManager *m = QTodoManager::instance();
    // 400 texts of 300 characters come to 120,000 bytes, more than the 65,536 asked for the disk,
    // so the rows could not fit even without the filler.
    for (int i = 0; i < 400; ++i)
        m->todos.append(new QTodoData(
            todo(QStringLiteral("n%1").arg(i), QString(300, QLatin1Char('x')), QStringLiteral("2024/01/01 Mon"))));
    ASSERT_TRUE(disk.fill()); // the file can be created, its rows find no room
    const QString full = disk.path() + QStringLiteral("/out.csv");
    const ExportRun failed = runExport(full, QStringLiteral("ID_STATUS_ALL"));
    EXPECT_EQ(failed.count, -1);
    EXPECT_FALSE(QFile::exists(full));
    // Hidden files are listed too, so a leftover temporary file would also fail the test.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
}
