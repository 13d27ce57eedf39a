// The package task against the local server: what it downloads, what it puts
// into the install folder, what it reports, and how each way of failing ends.

#include "tests/tools/ToolTestUtil.h"
#include "tools/QToolPackageManager.h"
#include "tools/data/PackagePaths.h"

#include "platform/base/folderpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tooltest;

namespace {

class ToolPackageTask : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isValid()); }

    QString installed(const QString &name) const
    {
        return packageTargetPath(QToolPackageManager::installDir(), name);
    }
    QString staged(const QString &name) const
    {
        return platform::pathInside(QToolPackageManager::stagingDir(), name);
    }
    static bool put(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool packageInstalled() const
    {
        return read(installed(kProgram)) == recordingScript() && QFileInfo(installed(kResources)).isFile()
               && QFileInfo(installed(kSharedLib)).isFile() && QFileInfo(installed(kNetData)).isFile();
    }
    int totalDownloads() const
    {
        int n = 0;
        for (const QString &name : {kProgram, kResources, kSharedLib, kNetData})
            n += server.downloadsOf(name);
        return n;
    }

    PackageServer server;
};

} // namespace

// The runs the package manager depends on, one row each: what is there
// before, how the server behaves, and how the run must end.
TEST_F(ToolPackageTask, RunsEndAsTheirCaseRequires)
{
    enum Before { Nothing, AllInstalled, AllStaged };
    struct Case
    {
        const char *label;
        Before before;
        int wrongServesOfResources; // downloads of netfix.rcc that bring other bytes
        bool cancelInDownload;
        int expectedResult;
        QString expectedError;
        int expectedDownloads;
        bool expectInstalled;
    };
    const Case cases[] = {
        {"all present", AllInstalled, 0, false, 0, QString(), 0, true},
        {"staging complete", AllStaged, 0, false, 0, QString(), 0, true},
        {"fresh download", Nothing, 0, false, 0, QString(), 4, true},
        {"two bad MD5s then a good one", Nothing, 2, false, 0, QString(), 6, true},
        {"three bad MD5s", Nothing, 3, false, -101, kResources, 0, false},
        {"cancel", Nothing, 0, true, -99, QString(), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PackageServer fresh;
        ASSERT_TRUE(fresh.isValid());
        addNetFixPackage(fresh);
        ServedFile resources{QByteArray("resources of the network repair tool")};
        resources.wrongServes = c.wrongServesOfResources;
        fresh.addFile(kResources, resources);
        if (c.cancelInDownload) {
            ServedFile slow{QByteArray(100 * 1024, 'z')};
            slow.slow = true;
            fresh.addFile(kSharedLib, slow);
        }
        fresh.writeDescription();
        const QString install = QToolPackageManager::installDir();
        const QString staging = QToolPackageManager::stagingDir();
        const QList<QPair<QString, QByteArray>> files = {
            {kProgram, recordingScript()},
            {kResources, QByteArray("resources of the network repair tool")},
            {kSharedLib, QByteArray(4096, 'L')},
            {kNetData, QByteArray("probe targets")},
        };
        for (const auto &f : files) {
            if (c.before == AllInstalled)
                ASSERT_TRUE(put(packageTargetPath(install, f.first), f.second));
            if (c.before == AllStaged)
                ASSERT_TRUE(put(platform::pathInside(staging, f.first), f.second));
        }

        const TaskRun run = runTask(kNetFix, [&](QToolPackageTask *task, const ToolPackageProgressInfo &info) {
            if (c.cancelInDownload && info.stage == ToolPackageProgressInfo::Downloading)
                task->requestCancel();
        });
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.finishedSignals, 1);
        EXPECT_EQ(run.result, c.expectedResult);
        EXPECT_EQ(run.errorText, c.expectedError);
        ASSERT_FALSE(run.progress.isEmpty());
        EXPECT_EQ(run.progress.first().stage, 0);
        EXPECT_EQ(run.progress.first().percent, 0.0f);

        int downloads = 0;
        for (const auto &f : files)
            downloads += fresh.downloadsOf(f.first);
        if (c.expectedResult != -99 && c.expectedResult != -101)
            EXPECT_EQ(downloads, c.expectedDownloads);
        const bool isInstalled = read(packageTargetPath(install, kProgram)) == recordingScript()
                                 && read(packageTargetPath(install, kResources)) == files.at(1).second
                                 && read(packageTargetPath(install, kSharedLib)) == files.at(2).second
                                 && read(packageTargetPath(install, kNetData)) == files.at(3).second;
        EXPECT_EQ(isInstalled, c.expectInstalled);

        if (c.before == AllInstalled)
            EXPECT_EQ(run.stages(), QList<int>({0})); // the plan is empty
        if (c.before == AllStaged) {
            // One stage-1 report at 100 %, then one stage-2 report per file.
            EXPECT_EQ(run.stages(), QList<int>({0, 1, 2, 2, 2, 2}));
            EXPECT_EQ(run.progress.at(1).percent, 100.0f);
            EXPECT_EQ(run.progress.at(1).fileCount, 4);
            EXPECT_EQ(run.progress.at(5).fileIndex, 4);
            EXPECT_EQ(run.progress.at(5).percent, 100.0f);
        }
        if (c.expectedResult == 0 && c.before != AllInstalled) {
            // The staging files and their emptied folders are gone; the
            // staging folder itself stays.
            EXPECT_TRUE(QFileInfo(staging).isDir());
            EXPECT_TRUE(QDir(staging).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        }
        if (c.expectedResult == -101) {
            EXPECT_EQ(fresh.downloadsOf(kResources), 3);
            EXPECT_FALSE(QFileInfo::exists(packageTargetPath(install, kResources)));
        }
        if (c.cancelInDownload) {
            fresh.stopSlowTransfers();
            EXPECT_FALSE(QFileInfo::exists(packageTargetPath(install, kSharedLib)));
            // No partial file under the staging name: the next run starts over.
            EXPECT_FALSE(QFileInfo::exists(platform::pathInside(staging, kSharedLib)));
        }
    }
}

TEST_F(ToolPackageTask, AFailedRunLeavesTheStagedFilesForTheNextRun)
{
    addNetFixPackage(server);
    ServedFile resources{QByteArray("resources of the network repair tool")};
    resources.wrongServes = 3;
    server.addFile(kResources, resources);
    server.writeDescription();
    EXPECT_EQ(runTask(kNetFix).result, -101);
    EXPECT_EQ(server.downloadsOf(kProgram), 1);
    EXPECT_EQ(server.downloadsOf(kResources), 3);

    // The server mends the file: the program staged before is not fetched again.
    server.addFile(kResources, {QByteArray("resources of the network repair tool")});
    const TaskRun again = runTask(kNetFix);
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(server.downloadsOf(kProgram), 1);
    EXPECT_EQ(totalDownloads(), 7);
    EXPECT_TRUE(packageInstalled());
}

TEST_F(ToolPackageTask, DownloadReportsCarryTheFileAndTheTotal)
{
    addNetFixPackage(server);
    ServedFile big{QByteArray(64 * 1024, 'z')};
    big.slow = true;
    server.addFile(kSharedLib, big);
    server.writeDescription();
    const TaskRun run = runTask(kNetFix);
    ASSERT_EQ(run.result, 0);
    const qint64 total = recordingScript().size() + QByteArray("resources of the network repair tool").size()
                         + 64 * 1024 + QByteArray("probe targets").size();
    bool sawTheSlowFile = false;
    float lastPercent = 0;
    for (const ToolPackageProgressInfo &p : run.progress) {
        if (p.stage != ToolPackageProgressInfo::Downloading)
            continue;
        EXPECT_EQ(p.totalBytes, total);
        EXPECT_EQ(p.fileCount, 4);
        EXPECT_GE(p.percent, lastPercent);
        EXPECT_LE(p.percent, 100.0f);
        lastPercent = p.percent;
        if (p.fileName == QStringLiteral("libnetprobe.so.1")) {
            sawTheSlowFile = true;
            // Files are counted in plan order, sorted ignoring case.
            EXPECT_EQ(p.fileIndex, 3);
        }
    }
    EXPECT_TRUE(sawTheSlowFile);
}

TEST_F(ToolPackageTask, AManifestThatNeedsANewerClientEndsBeforeAnyDownload)
{
    addNetFixPackage(server);
    server.setToolManifest(R"({"platform": "linux-x86_64", "minClientVersion": "3.08.000",
        "tools": [{"toolId": 4, "name": "网络修复", "entry": "apps\\netfix\\netfix", "files": ["apps\\netfix\\netfix"]}]})");
    server.writeDescription();
    const TaskRun run = runTask(kNetFix);
    EXPECT_EQ(run.result, -2);
    EXPECT_EQ(run.upgrades, QStringList({QStringLiteral("3.08.000")}));
    EXPECT_EQ(totalDownloads(), 0);
}

TEST_F(ToolPackageTask, WithoutADescriptionItIsFetchedFromTheServer)
{
    addNetFixPackage(server);
    const TaskRun run = runTask(kNetFix);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(server.descriptionRequests(), 1);
    EXPECT_TRUE(QFileInfo(server.dir().filePath(QStringLiteral("cache/update_temp/updateconfig.xml"))).isFile());
    EXPECT_TRUE(packageInstalled());
}

TEST_F(ToolPackageTask, NothingToPlanFromEndsWithMinusOne)
{
    // A description whose only file is an archive for the updater.
    ServedFile archive{QByteArray("zip")};
    archive.archive = true;
    server.addFile(QStringLiteral("norvo.zip"), archive);
    server.writeDescription();
    EXPECT_EQ(runTask(kNetFix).result, -1);
}

// Names that are no plain relative path inside <install>/apps/ never reach
// the disk; a file without MD5 and one larger than described are refused.
TEST_F(ToolPackageTask, RefusedFilesAreNeverWritten)
{
    addNetFixPackage(server);
    // Entries below a group prefix that climb out of it.
    server.addFile(QStringLiteral("apps\\shared\\net\\..\\..\\..\\config\\settings.ini"), {QByteArray("x=1")});
    server.addFile(QStringLiteral("apps\\shared\\lib\\..\\..\\..\\norvo"), {QByteArray("not the main program")});
    server.writeDescription();
    TaskRun run = runTask(kNetFix);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(server.downloadsOf(QStringLiteral("apps\\shared\\net\\..\\..\\..\\config\\settings.ini")), 0);
    EXPECT_EQ(server.downloadsOf(QStringLiteral("apps\\shared\\lib\\..\\..\\..\\norvo")), 0);
    EXPECT_FALSE(server.dir().readFile(QStringLiteral("config/settings.ini")).contains("x=1"));
    EXPECT_FALSE(QFileInfo::exists(server.dir().filePath(QStringLiteral("norvo"))));

    // The program without an MD5 in the description: refused, not fetched.
    PackageServer noMd5;
    ASSERT_TRUE(noMd5.isValid());
    addNetFixPackage(noMd5);
    ServedFile program{recordingScript()};
    program.withoutMd5 = true;
    noMd5.addFile(kProgram, program);
    noMd5.writeDescription();
    run = runTask(kNetFix);
    EXPECT_EQ(run.result, -101);
    EXPECT_EQ(run.errorText, kProgram);
    EXPECT_EQ(noMd5.downloadsOf(kProgram), 0);

    // More bytes than the description gives: each attempt is cut off.
    PackageServer oversized;
    ASSERT_TRUE(oversized.isValid());
    addNetFixPackage(oversized);
    ServedFile lib{QByteArray(64 * 1024, 'L')};
    lib.declaredSize = 1024;
    oversized.addFile(kSharedLib, lib);
    oversized.writeDescription();
    run = runTask(kNetFix);
    EXPECT_EQ(run.result, -101);
    EXPECT_EQ(run.errorText, kSharedLib);
}

// A staged file that another program changes after its download is never
// put into place, and nothing else of the tool is replaced before that is
// known: every MD5 is checked before the first file moves.
TEST_F(ToolPackageTask, AStagedFileThatChangedAfterItsDownloadIsNeverInstalled)
{
    const struct
    {
        const char *label;
        QString servedWhile; // the download during which...
        QString changed;     // ...this staged file is rewritten
    } cases[] = {
        {"file 2 changes staged file 1", kResources, kProgram},
        {"file 3 changes staged file 2", kSharedLib, kResources},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        PackageServer fresh;
        ASSERT_TRUE(fresh.isValid());
        addNetFixPackage(fresh);
        // The installed tool, older than the package in every file.
        const QString install = QToolPackageManager::installDir();
        for (const QString &name : {kProgram, kResources, kSharedLib, kNetData})
            ASSERT_TRUE(put(packageTargetPath(install, name), "old " + name.toUtf8()));
        ServedFile trigger = fresh.file(c.servedWhile);
        const QString changed = staged(c.changed);
        trigger.onServe = [changed] { put(changed, "changed behind the task's back"); };
        fresh.addFile(c.servedWhile, trigger);
        fresh.writeDescription();

        const TaskRun run = runTask(kNetFix);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.result, -101);
        EXPECT_EQ(run.errorText, c.changed);
        for (const QString &name : {kProgram, kResources, kSharedLib, kNetData})
            EXPECT_EQ(read(packageTargetPath(install, name)), "old " + name.toUtf8()) << qPrintable(name);
        EXPECT_FALSE(QFile::exists(changed)) << "the changed copy is dropped, the next run fetches it again";
    }
}

// A reply without a Content-Length cannot be refused up front: it is cut
// off once it runs past the size the description gives.
TEST_F(ToolPackageTask, AReplyWithoutLengthThatRunsPastTheDescribedSizeIsAborted)
{
    addNetFixPackage(server);
    ServedFile endless{QByteArray(8 * 1024 * 1024, 'x')};
    endless.withoutLength = true;
    endless.declaredSize = 2048;
    server.addFile(kSharedLib, endless);
    server.writeDescription();
    const TaskRun run = runTask(kNetFix);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.result, -101);
    EXPECT_EQ(run.errorText, kSharedLib);
    EXPECT_GE(server.downloadsOf(kSharedLib), 1);
    EXPECT_FALSE(QFileInfo(installed(kSharedLib)).exists());
    EXPECT_LE(QFileInfo(staged(kSharedLib)).size(), 2048 + 64 * 1024)
        << "nothing much past the described size is kept";
}
