// Every result of the updater against a fake install folder: the boxes the
// user sees, what the window shows, and what is left on disk.

#include "UpdaterFixture.h"

#include "setup/common/CMessageBox.h"

#include <QDir>
#include <QDirIterator>

namespace {

// The three tables are parallel: index i gives the old bytes, the new bytes and the path of one
// file, so a file added to one must be added to all. The old and new bytes differ at every index,
// so reading a file back tells which version is in place. A count passed to the helpers below may
// be at most 5, as nothing checks it.
const QByteArray kOld[] = {"old one", "old two", "old three", "old four", "old five"};
const QByteArray kNew[] = {"new one!", "new two!", "new three!", "new four!", "new five!"};
// Index 0 is also the path that some tests register as the running main program. Indexes 2 and 3
// lie in subfolders, so replacing and rolling back are tried below the root as well.
const char *const kNames[] = {"norvo", "norvoSearch", "data/table.dat", "plugins/platforms/libqxcb.so",
                              "readme.txt"};

QString name(int i)
{
    return QString::fromLatin1(kNames[i]);
}

// `count` installed files with downloads that replace them.
QList<DescribedFile> replacing(const UpdaterFolder &folder, int count)
{
    QList<DescribedFile> files;
    for (int i = 0; i < count; ++i) {
        folder.installed(name(i), kOld[i]);
        // The list keeps index order, and tests depend on it: when the move of name(2) fails,
        // exactly three moves have been tried.
        files.append(folder.newFile(name(i), kNew[i]));
    }
    return files;
}

// `bytes` is kOld or kNew, matched by index with kNames. EXPECT rather than ASSERT lets the loop
// go on after a mismatch, so one run names every wrong file.
void expectInstalled(const UpdaterFolder &folder, int count, const QByteArray *bytes)
{
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(folder.read(name(i)), bytes[i]) << kNames[i];
}

// Looks through the whole tree, hidden files included, and stops at the first file whose name ends
// in one of the three suffixes. Folders with such a name don't count, because only QDir::Files are
// listed.
bool hasLeftovers(const QString &root)
{
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QLatin1String(".bak")) || f.endsWith(QLatin1String(".tmp"))
            || f.endsWith(QLatin1String(".part")))
            return true;
    }
    return false;
}

} // namespace

// Googletest builds a new fixture for each test, so no folder, process or desktop state carries
// over. The fakes are members and not arguments of runUpdater: a test prepares them before the run
// and reads what they recorded afterwards.
class UpdaterResults : public ::testing::Test
{
protected:
    SkinScope skin{SetupProgram::Updater};
    testsupport::FakeDesktopLayer desktop;
    FakeProcesses processes;
    UpdaterFolder folder;
};

TEST_F(UpdaterResults, SuccessReplacesEveryFileWithProgressAndLeavesNoBackup)
{
    folder.describe(replacing(folder, 4));
    // Takes the very name under which the updater backs up norvo. The run must cope with that, and
    // the hasLeftovers check below passes only if this file is gone too.
    folder.installed(QStringLiteral("norvo.bak"), "an older backup");
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), quickOptions(), {});
    EXPECT_EQ(run.result, UPDATE_OK);
    EXPECT_TRUE(run.finishedPage);
    EXPECT_TRUE(run.boxes.isEmpty());
    expectInstalled(folder, 4, kNew);
    EXPECT_FALSE(hasLeftovers(folder.root()));
    EXPECT_FALSE(folder.exists(QStringLiteral("cache/update_temp/updateconfig.xml"))); // read once, then deleted
    EXPECT_TRUE(folder.exists(QStringLiteral("cache/update_temp")));                   // kept on success
    // The first number is the phase, 0 for verifying and 1 for replacing; the second is the
    // percentage. With four files each step adds 100 / 4 = 25. The replacing phase is announced
    // once before verifying begins, and its 100 is posted twice at the end.
    const QList<QPair<int, int>> expected = {{1, 0},  {0, 0},  {0, 25}, {0, 50},  {0, 75}, {0, 100},
                                             {1, 25}, {1, 50}, {1, 75}, {1, 100}, {1, 100}};
    EXPECT_EQ(run.recorder.values(WM_UPDATE_PROGRESS), expected);
    EXPECT_TRUE(run.recorder.saw(WM_SHOW_FINISHED_PAGE));
    EXPECT_FALSE(run.recorder.saw(WM_CLOSE_UPDATER));
    const QByteArray log = folder.read(QStringLiteral("cache/updater.log"));
    EXPECT_TRUE(log.contains("Loading local config.\n"));
    EXPECT_TRUE(log.contains("Parsing config...\n"));
    EXPECT_TRUE(log.contains("verify download items...\n"));
}

TEST_F(UpdaterResults, NewFilesPostNoProgressAndGetTheirFolders)
{
    QList<DescribedFile> files;
    files.append(folder.newFile(QStringLiteral("fresh/deeper/one.txt"), "one"));
    files.append(folder.newFile(QStringLiteral("two.txt"), "two"));
    // The replaced files come after the new ones, so the progress values below show that the
    // silent files still count towards the percentage.
    files += replacing(folder, 2);
    folder.describe(files);
    desktop.addDesktop(10, 11);
    // Window 11 starts unmapped, so the run has something to show again.
    desktop.windows[11].mapped = false; // left hidden by a main program that was ended
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), quickOptions(), {});
    EXPECT_EQ(run.result, UPDATE_OK);
    EXPECT_EQ(folder.read(QStringLiteral("fresh/deeper/one.txt")), QByteArray("one"));
    // Four files are verified in steps of 25. In the replacing phase the two new files post
    // nothing, so the first value is that of the third file, 3 * 100 / 4 = 75.
    const QList<QPair<int, int>> expected = {{1, 0},   {0, 0},  {0, 25},  {0, 50}, {0, 75},
                                             {0, 100}, {1, 75}, {1, 100}, {1, 100}};
    EXPECT_EQ(run.recorder.values(WM_UPDATE_PROGRESS), expected);
    // The desktop icons are shown again although no main program ran.
    EXPECT_TRUE(desktop.log.contains(QStringLiteral("show 11")));
}

TEST_F(UpdaterResults, NothingNew)
{
    // Every file is unzipped by the main program, the same already, or not downloaded.
    folder.installed(QStringLiteral("same.txt"), "same");
    folder.download(QStringLiteral("same.txt"), "same");
    folder.download(QStringLiteral("packed.zip"), "zip");
    // The hash is given in upper case, so same.txt counts as unchanged only if the comparison
    // ignores case. missing.txt has a hash but no download, which must be passed over and not
    // reported as an error.
    folder.describe({{QStringLiteral("same.txt"), md5Of("same").toUpper(), false},
                     {QStringLiteral("packed.zip"), md5Of("zip"), true},
                     {QStringLiteral("missing.txt"), md5Of("x"), false}});
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), quickOptions(), {CMessageBox::ResultOk});
    EXPECT_EQ(run.result, UPDATE_NOTHING_NEW);
    EXPECT_TRUE(run.windowClosed);
    // ASSERT leaves the test here if no box was shown; going on would index an empty list.
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_EQ(run.boxes[0].text, QStringLiteral("当前已是最新版本！"));
    EXPECT_EQ(run.boxes[0].caption, QStringLiteral("更新"));
    EXPECT_EQ(run.boxes[0].style, 256u);
    EXPECT_FALSE(run.boxes[0].noVisible);
    EXPECT_EQ(run.recorder.values(WM_UPDATE_PROGRESS).last(), qMakePair(1, 100));
    EXPECT_TRUE(folder.exists(QStringLiteral("cache/update_temp/packed.zip"))); // temporary folder untouched
}

TEST_F(UpdaterResults, UnusableDescriptionOffersRetry)
{
    struct Case
    {
        const char *what;
        QByteArray text; // null: no file at all
    };
    const Case cases[] = {
        {"no file", QByteArray()},
        {"not XML", QByteArray("this is <not xml")},
        {"no config", QByteArray("<?xml version=\"1.0\"?><update><file/></update>")},
    };
    for (const Case &c : cases) {
        // Adds the case name to each failure message. A failing ASSERT inside the loop still ends
        // the whole test, so later cases would not run.
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, because a run deletes the description and the next case
        // must not start from what is left.
        UpdaterFolder f;
        f.installed(QStringLiteral("norvo"), "installed");
        f.download(QStringLiteral("norvo"), "download");
        // isNull and not isEmpty: an empty but non-null text would still be written as a file.
        if (!c.text.isNull())
            f.writeFile(QStringLiteral("cache/update_temp/updateconfig.xml"), c.text);
        UpdaterRun run;
        // "重试" once (the description is gone then), then "确定".
        runUpdater(run, f, f.settings(), quickOptions(), {CMessageBox::ResultOk, CMessageBox::ResultNo});
        EXPECT_EQ(run.result, UPDATE_CONFIG_INVALID);
        EXPECT_TRUE(run.windowClosed);
        ASSERT_EQ(run.boxes.size(), 2);
        for (const ShownMessageBox &b : run.boxes) {
            EXPECT_EQ(b.text, QStringLiteral("获取配置文件失败！"));
            EXPECT_EQ(b.caption, QStringLiteral("获取配置文件"));
            EXPECT_EQ(b.okText, QStringLiteral("重试"));
            EXPECT_EQ(b.noText, QStringLiteral("确定"));
        }
        EXPECT_FALSE(f.exists(QStringLiteral("cache/update_temp/updateconfig.xml")));
        EXPECT_EQ(f.read(QStringLiteral("norvo")), QByteArray("installed"));
        // The download survives an unusable description, whereas a wrong hash removes the whole
        // temporary folder.
        EXPECT_TRUE(f.exists(QStringLiteral("cache/update_temp/norvo")));
    }
}

TEST_F(UpdaterResults, WrongDownloadOffersTheWebSiteAndCleansUp)
{
    QList<DescribedFile> files = replacing(folder, 2);
    // Must come after replacing(): the description already expects the hash of kNew[1], and only
    // now do the downloaded bytes stop matching it.
    folder.download(name(1), "damaged in transit");
    folder.describe(files);
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), quickOptions(), {CMessageBox::ResultOk});
    EXPECT_EQ(run.result, UPDATE_MD5_MISMATCH);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_EQ(run.boxes[0].text, QStringLiteral("更新失败，请至官网下载最新安装包！"));
    EXPECT_EQ(run.boxes[0].okText, QStringLiteral("去官网"));
    EXPECT_EQ(run.boxes[0].noText, QStringLiteral("重试"));
    // The first file had passed verification, yet it is still the old one: nothing is replaced
    // until all files have been verified.
    expectInstalled(folder, 2, kOld);
    EXPECT_FALSE(folder.exists(QStringLiteral("cache/update_temp")));
    ASSERT_FALSE(processes.starts().isEmpty());
    EXPECT_TRUE(processes.starts().last().arguments.join(' ').contains(QLatin1String("https://")));
    // Two files make steps of 50. The first passes and posts 50, the second fails, so neither 100
    // nor any value of the replacing phase follows.
    const QList<QPair<int, int>> verify = {{1, 0}, {0, 0}, {0, 50}};
    EXPECT_EQ(run.recorder.values(WM_UPDATE_PROGRESS), verify);
}

TEST_F(UpdaterResults, AFailedMoveRollsBackToByteIdenticalFiles)
{
    folder.describe(replacing(folder, 5));
    folder.installed(QStringLiteral("norvo.bak"), "an older backup");
    const QString failing = folder.tempPath(name(2));
    UpdateEngine::Options options = quickOptions();
    // Refuses only the move that would install the third file. The check comes first, so the
    // refused move touches nothing on disk, while all others are really carried out.
    options.moveFile = [failing](const QString &from, const QString &to) {
        return from != failing && MoveFileReplacing(from, to);
    };
    // -1 is a value the bar is not expected to have, so the check for 0 below also proves that the
    // callback ran with a window.
    int barDuringBox = -1;
    QString labelDuringBox;
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), options, {CMessageBox::ResultNo}, [&](CMessageBox &, CWndMain *w) {
        if (w) {
            barDuringBox = w->ProgressBar()->GetValue();
            labelDuringBox = w->PercentLabel()->GetText();
            saveShot(w->grab().toImage(), QStringLiteral("updater_rollback"));
        }
    });
    EXPECT_EQ(run.result, UPDATE_MOVE_FAILED);
    expectInstalled(folder, 5, kOld);
    EXPECT_FALSE(hasLeftovers(folder.root()));
    // The total is 3 and not 5: two files had been replaced and the third had failed on its way
    // in, so only these are rolled back.
    const QList<QPair<int, int>> rollback = {{1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(run.recorder.values(WM_ROLLBACK_PROGRESS), rollback);
    EXPECT_EQ(run.moves.size(), 3); // the fourth and fifth were never touched
    EXPECT_EQ(barDuringBox, 0);
    EXPECT_EQ(labelDuringBox, QStringLiteral("正在回滚，请稍后..."));
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_EQ(run.boxes[0].text, QStringLiteral("更新失败，请至官网下载最新安装包！"));
    EXPECT_EQ(run.boxes[0].noText, QStringLiteral("确定"));
    EXPECT_TRUE(processes.starts().isEmpty());                        // "确定": no web site
    EXPECT_FALSE(folder.exists(QStringLiteral("cache/update_temp"))); // the next attempt downloads again
}

TEST_F(UpdaterResults, ARollbackThatCannotBringAFileBackKeepsItAsBackup)
{
    folder.describe(replacing(folder, 3));
    const QString failing = folder.tempPath(name(2));
    const QString stuckBackup = folder.path(name(0)) + QStringLiteral(".bak");
    UpdateEngine::Options options = quickOptions();
    // Two moves fail: installing the third file, which starts the rollback, and bringing the first
    // file back from its backup during that rollback.
    options.moveFile = [=](const QString &from, const QString &to) {
        return from != failing && from != stuckBackup && MoveFileReplacing(from, to);
    };
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), options, {CMessageBox::ResultNo});
    EXPECT_EQ(run.result, UPDATE_MOVE_FAILED);
    // The first file could not come back: the new one still answers to the
    // name and the old one waits beside it; the others are restored.
    EXPECT_EQ(folder.read(name(0)), kNew[0]);
    EXPECT_EQ(folder.read(name(0) + QStringLiteral(".bak")), kOld[0]);
    EXPECT_EQ(folder.read(name(1)), kOld[1]);
    EXPECT_EQ(folder.read(name(2)), kOld[2]);
    EXPECT_TRUE(folder.read(QStringLiteral("cache/updater.log")).contains("[ERROR]cannot bring back"));
    // The journal stays, so that the next start tries once more.
    EXPECT_TRUE(folder.exists(QStringLiteral("update-journal.json")));
}

TEST_F(UpdaterResults, TheUserKeepsTheMainProgramRunning)
{
    folder.describe(replacing(folder, 2));
    // The path is that of the installed name(0), which makes this process count as the running
    // main program. It has to be registered before the run.
    processes.addRunning(kFakeMainPid, folder.path(QStringLiteral("norvo")));
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), quickOptions(), {CMessageBox::ResultNo});
    EXPECT_EQ(run.result, UPDATE_USER_CANCELLED);
    EXPECT_FALSE(run.finishedPage); // the window quit (WM_QUIT)
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_EQ(run.boxes[0].text, QStringLiteral("继续更新会强行退出正在运行的诺沃宝盒，您确定要更新吗？"));
    EXPECT_EQ(run.boxes[0].style, 52u);
    EXPECT_EQ(run.boxes[0].okText, QStringLiteral("更新"));
    EXPECT_EQ(run.boxes[0].noText, QStringLiteral("取消"));
    EXPECT_TRUE(processes.terminated().isEmpty());
    expectInstalled(folder, 2, kOld);
    EXPECT_TRUE(folder.exists(QStringLiteral("cache/update_temp/norvo"))); // kept for a later attempt
}

TEST_F(UpdaterResults, AMainProgramThatCannotBeEnded)
{
    folder.describe(replacing(folder, 2));
    processes.addRunning(kFakeMainPid, folder.path(QStringLiteral("norvo")));
    // The user agrees to end the program, but each attempt to end it fails.
    processes.setTerminable(false);
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), quickOptions(), {CMessageBox::ResultOk});
    EXPECT_EQ(run.result, UPDATE_CLOSE_FAILED);
    // The same process is tried four times before the updater gives up; the fake records failed
    // attempts too.
    EXPECT_EQ(processes.terminated(), (QList<qint64>{kFakeMainPid, kFakeMainPid, kFakeMainPid, kFakeMainPid}));
    // Both messages, the cause first, one after the other; then the updater closes.
    EXPECT_EQ(run.boxTexts(),
              (QStringList{QStringLiteral("继续更新会强行退出正在运行的诺沃宝盒，您确定要更新吗？"),
                           QStringLiteral("退出诺沃宝盒失败，请重启电脑后重试！"),
                           QStringLiteral("更新失败，请至官网下载最新安装包！")}));
    EXPECT_TRUE(run.recorder.saw(WM_CLOSE_UPDATER));
    expectInstalled(folder, 2, kOld);
    // Cleaned up after this failure, unlike when the user cancels, where the downloads are kept.
    EXPECT_FALSE(folder.exists(QStringLiteral("cache/update_temp")));
}

TEST_F(UpdaterResults, AnotherTemporaryFolderIsNeverCleanedUp)
{
    const QString elsewhere = folder.scratch() + QStringLiteral("/downloads");
    QDir().mkpath(elsewhere);
    folder.installed(name(0), kOld[0]);
    folder.writeFile(elsewhere + QLatin1Char('/') + name(0), "damaged");
    // The description expects the hash of kNew[0] while the file holds other bytes. This forces
    // the mismatch that, with the default temporary folder, ends in its removal.
    folder.describe({{name(0), md5Of(kNew[0]), false}});
    UpdaterSettings settings = folder.settings();
    settings.tmpFolder = elsewhere;
    UpdaterRun run;
    runUpdater(run, folder, settings, quickOptions(), {CMessageBox::ResultOk});
    EXPECT_EQ(run.result, UPDATE_MD5_MISMATCH);
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QLatin1Char('/') + name(0)));
    EXPECT_TRUE(folder.exists(QStringLiteral("cache/update_temp"))); // nor the default one
}
