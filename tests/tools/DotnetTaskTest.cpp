// The .NET Framework installer download against the local server, each way
// it can end, and the install task's start and result.

#include "core/QSettingManager.h"
#include "tests/support/RecordingProcesses.h"
#include "tests/tools/ToolTestUtil.h"
#include "tools/data/DotnetRuntime.h"
#include "tools/data/QTaskDownloadDotnet.h"
#include "tools/data/QTaskInstallDotnet.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tooltest;

namespace {

// Runs the installer download and the install task to each of their results and checks the codes
// they report. runDownload() starts a download task, turns a local event loop until the finished
// signal arrives and returns what the signals said as one plain record. The download test walks a
// table of server replies with a fresh local server per row, then compares that record with the
// file on disk and the number of transfers. The install test records process starts and replaces
// the runtime check, so the reported result depends on that check alone.
struct DotnetRun
{
    // None of the codes in the table is 1, so a run that never reports its end can't pass for an
    // expected outcome.
    int ret = 1;
    QString path;
    int finishedSignals = 0;
    int progressReports = 0;
};

// Runs a download task; `cancelAfterMs` >= 0 cancels it that long after the start.
DotnetRun runDownload(int cancelAfterMs = -1)
{
    DotnetRun run;
    auto *task = new QTaskDownloadDotnet;
    // Receiver for the lambdas: it belongs to the calling thread, so signals sent from the task's
    // thread are queued to the loop here, and the counters need no lock.
    QObject context;
    QEventLoop loop;
    QObject::connect(task, &QTaskDownloadDotnet::sigShowProgress, &context,
                     [&](int, QString, QString, QString) { ++run.progressReports; });
    QObject::connect(task, &QTaskDownloadDotnet::sigDownloadFinished, &context, [&](int ret, QString path) {
        run.ret = ret;
        run.path = path;
        ++run.finishedSignals;
        loop.quit();
    });
    if (cancelAfterMs >= 0)
        QTimer::singleShot(cancelAfterMs, task, &QTaskDownloadDotnet::slotCancel);
    // Upper bound for a task that never reports: the loop ends after 60 seconds and
    // finishedSignals is still 0.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    task->start();
    loop.exec();
    task->wait();
    // Delivers signals still queued when the loop quit, so a second finished signal would be
    // counted and break the check for exactly one.
    QCoreApplication::processEvents();
    delete task;
    return run;
}

// The name goes into the reply twice, at the end of the URL and as the file name. The size is
// filled in by a second call because the joint arg() call takes strings only.
QByteArray reply(const QString &name, const QString &md5, qint64 size, const QString &base)
{
    return QStringLiteral(R"({"code": 0, "data": {"url": "%1/files/%2", "md5": "%3", "name": "%2", "size": %4}})")
        .arg(base, name, md5)
        .arg(size)
        .toUtf8();
}

} // namespace

TEST(DotnetDownload, EveryOutcomeHasItsCode)
{
    const QByteArray installer(32 * 1024, 'N');
    const QString name = QStringLiteral("ndp48-installer.bin");
    const QString goodMd5 = PackageServer::md5Of(installer);
    enum Server { Normal, Error500, Slow };
    struct Case
    {
        const char *label;
        Server kind;
        QByteArray body; // "" = a good reply
        bool presentBefore;
        int cancelAfterMs;
        int expected;
        // Transfers of the installer itself, not of the JSON reply. A wrong MD5 still costs 1, as
        // it shows only once the bytes have arrived, while an intact file on disk costs 0.
        int expectedTransfers;
    };
    // Codes expected here: 0 done, -1 transport error, -2 JSON without a usable download, -3 not
    // JSON, -4 wrong MD5, -99 cancelled.
    const Case cases[] = {
        {"downloaded", Normal, {}, false, -1, 0, 1},
        {"already there and intact", Normal, {}, true, -1, 0, 0},
        {"transport", Error500, {}, false, -1, -1, 0},
        {"not JSON", Normal, "<html>", false, -1, -3, 0},
        {"data null", Normal, R"({"code": 0, "data": null})", false, -1, -2, 0},
        {"server refuses", Normal, R"({"code": 17, "data": {}})", false, -1, -2, 0},
        {"wrong MD5", Normal, "md5", false, -1, -4, 1},
        {"no MD5", Normal, "nomd5", false, -1, -2, 0},
        {"a name leaving the download folder", Normal, "escape", false, -1, -2, 0},
        {"cancelled", Slow, {}, false, 300, -99, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PackageServer server;
        ASSERT_TRUE(server.isValid());
        ServedFile file{installer};
        file.slow = c.kind == Slow;
        server.addFile(name, file);
        server.dotnetStatus = c.kind == Error500 ? 500 : 200;
        QByteArray body = reply(name, goodMd5, installer.size(), server.baseUrl());
        // The bodies "md5", "nomd5" and "escape" are keywords that pick a specially built reply;
        // other text that isn't empty is sent as it stands.
        if (c.body == "md5")
            body = reply(name, QStringLiteral("0123456789abcdef0123456789abcdef"), installer.size(),
                         server.baseUrl());
        else if (c.body == "nomd5")
            body = reply(name, QString(), installer.size(), server.baseUrl());
        else if (c.body == "escape")
            body = reply(QStringLiteral("../../evil.bin"), goodMd5, installer.size(), server.baseUrl());
        else if (!c.body.isEmpty())
            body = c.body;
        server.dotnetReply = body;
        const QString target = QSettingManager::instance()->downloadDir() + name;
        if (c.presentBefore) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(installer);
        }

        const DotnetRun run = runDownload(c.cancelAfterMs);
        server.stopSlowTransfers();
        EXPECT_EQ(run.finishedSignals, 1);
        EXPECT_EQ(run.ret, c.expected);
        // The path is reported on success only: after a wrong MD5 it is empty although the file is
        // still on disk.
        EXPECT_EQ(run.path, c.expected == 0 ? target : QString());
        EXPECT_EQ(server.downloadsOf(name), c.expectedTransfers);
        // A download with the wrong MD5 stays until the next attempt replaces it.
        EXPECT_EQ(QFileInfo::exists(target), c.expected == 0 || c.expected == -4);
        EXPECT_FALSE(QFileInfo::exists(server.dir().filePath(QStringLiteral("evil.bin"))));
    }
}

TEST(DotnetInstall, TheInstallerRunsAsOneProgramAndTheRuntimeDecides)
{
    testsupport::ProcessRecorder processes;
    for (const bool present : {true, false}) {
        SCOPED_TRACE(testing::Message() << present);
        setDotNetRuntimeCheck([present](QString *) { return present; });
        QTaskInstallDotnet task;
        // The blanks in the folder and file names are deliberate: the path must reach the process
        // start as one program, not split into a program and arguments.
        task.installerPath = QStringLiteral("/tmp/Norvo Data/download/ndp48 installer.bin");
        int result = 1;
        // Without a receiver object the lambda runs directly in the thread that emits, so result
        // is read only after wait() has returned.
        QObject::connect(&task, &QTaskInstallDotnet::sigInstallResult, [&](int ret) { result = ret; });
        task.start();
        ASSERT_TRUE(task.wait(10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(result, present ? 0 : -1);
    }
    setDotNetRuntimeCheck({});
    // One start per round: the installer is started even in the round where the check reports the
    // runtime as present.
    ASSERT_EQ(processes.starts.size(), 2);
    EXPECT_EQ(processes.starts.at(0).program, QStringLiteral("/tmp/Norvo Data/download/ndp48 installer.bin"));
    EXPECT_TRUE(processes.starts.at(0).arguments.isEmpty());
    // Without a check of its own the runtime counts as present here.
    EXPECT_TRUE(dotNetRuntimePresent());
}
