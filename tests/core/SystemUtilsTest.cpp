/*
 * Checks the system helpers against fixed answers: choice of drive, making folders, whole-file
 * writes, starting programs and launchers, the clipboard, the .NET lookup, screen geometry and
 * command line splitting. Where a helper would start a process, a ProcessRecorder is alive during
 * the call and the test reads program, arguments and working folder back from its list. The mount
 * table is replaced for the length of a scope in the same way. Files are written below the scratch
 * path of a TempInstallDir. Both the recorder and the mount scope must therefore be built before
 * the helper is called and outlive the call.
 */
#include "core/SystemUtils.h"
#include "platform/base/mounts.h"
#include "platform/base/registry.h"
#include "tests/support/LauncherTrustAnswers.h"
#include "tests/support/RecordingProcesses.h"
#include "tests/support/TempInstallDir.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

using platform::MountInfo;
using testsupport::ProcessRecorder;

namespace {

// The defaults describe a writable fixed disk, so a case names only what differs from that. Device
// and total follow from the arguments: "/home" with 30 free bytes becomes device "/dev/disk/home"
// with 60 bytes in total.
MountInfo mount(const char *point, qint64 freeBytes, bool writable = true, bool removable = false)
{
    MountInfo m;
    m.mountPoint = QString::fromLatin1(point);
    m.device = QStringLiteral("/dev/disk") + m.mountPoint;
    m.fileSystemType = QStringLiteral("ext4");
    m.freeBytes = freeBytes;
    m.totalBytes = freeBytes * 2;
    m.writable = writable;
    m.removable = removable;
    return m;
}

// Holds the replaced mount table for as long as it lives. The destructor installs an empty source
// and not the one that was there before, so two scopes must not be nested: the end of the inner
// one would also end the outer one's table.
struct MountScope
{
    explicit MountScope(const QList<MountInfo> &list)
    {
        // The list is captured by value because callers pass a temporary, which is gone before the
        // source is asked for the first time.
        platform::setMountSource([list] { return list; });
    }
    ~MountScope() { platform::setMountSource({}); }
};

// Returns false when the file can't be opened or fewer bytes are written than were given. The
// parent folder must exist already, since QFile creates none; that is why the tests call mkpath
// first.
bool writeText(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    // The owner's execute bit is added to the permissions the new file has, so its read and write
    // bits stay as they are.
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return true;
}

} // namespace

// Read-only and removable mounts carry 500 free bytes against 10 on the root, so a helper that
// forgot either filter would pick the wrong disk at once. In the tie, 30 against 30, a later mount
// needs strictly more space to replace an earlier one.
TEST(SystemUtils, LargestFixedDriveChoosesMostFreeLocalWritableDisk)
{
    struct Case
    {
        const char *name;
        QList<MountInfo> mounts;
        // The mount point with one slash at its end: "/home" becomes "/home/", while "/" stays a
        // single slash. Empty means that no disk qualified.
        QString expected;
    } cases[] = {
        {"most free wins", {mount("/", 10), mount("/home", 30), mount("/data", 20)}, QStringLiteral("/home/")},
        {"tie keeps the earlier", {mount("/a", 30), mount("/b", 30)}, QStringLiteral("/a/")},
        {"removable skipped", {mount("/", 10), mount("/media/usb", 500, true, true)}, QStringLiteral("/")},
        {"read-only for us skipped", {mount("/", 10), mount("/srv", 500, false)}, QStringLiteral("/")},
        {"no free space never chosen", {mount("/full", 0)}, QString()},
        {"no file systems", {}, QString()},
    };
    for (const Case &c : cases) {
        // Built anew in each turn, so the table of one case is gone before the next one is
        // installed.
        MountScope scope(c.mounts);
        EXPECT_EQ(largestFixedDrive(), c.expected) << c.name;
    }
}

// The match goes by whole path components. "/homework/x" starts with the letters of "/home" but
// lies on the root file system, so the answer is "/". Empty, relative and backslash paths have no
// mount point and give an empty string.
TEST(SystemUtils, DriveRootIsTheMountPointOfAbsolutePaths)
{
    MountScope scope({mount("/", 1), mount("/home", 1)});
    const struct
    {
        QString path;
        QString expected;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("relative/file"), QString()},
        {QStringLiteral("\\\\server\\share\\x"), QString()},
        {QStringLiteral("/home/user/file.txt"), QStringLiteral("/home/")},
        {QStringLiteral("/homework/x"), QStringLiteral("/")},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(driveRoot(c.path), c.expected) << qPrintable(c.path);
}

// The checks build on each other: "/one" is first created and then found again with a slash at its
// end, so they can't be reordered. The result tells a folder that was there from one just made,
// and a failure comes back as a negative number.
TEST(SystemUtils, MakeDirectoryTreeResults)
{
    testsupport::TempInstallDir dir;
    const QString base = dir.scratchPath();
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(writeText(base + QStringLiteral("/plain-file"), "x"));

    EXPECT_EQ(makeDirectoryTree(base), DirectoryTreeExisted);
    EXPECT_EQ(makeDirectoryTree(base + QStringLiteral("/one")), DirectoryTreeCreated);
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/one")).isDir());
    EXPECT_EQ(makeDirectoryTree(base + QStringLiteral("/one/")), DirectoryTreeExisted);
    // Doubled and trailing slashes count for nothing, so this makes three levels, two, three and
    // four, in one call.
    EXPECT_EQ(makeDirectoryTree(base + QStringLiteral("/two//three/four/")), DirectoryTreeCreated);
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/two/three/four")).isDir());
    // A file where a folder is needed: the walk stops with an error.
    EXPECT_EQ(makeDirectoryTree(base + QStringLiteral("/plain-file/sub")), makeDirectoryTreeError(267));
    EXPECT_EQ(makeDirectoryTree(QString()), makeDirectoryTreeError(3));
    // An error carries its code in the low half below 0x8007, so 5 gives 0x80070005. The top bit
    // is set, which makes the value negative once it is read as a signed number.
    EXPECT_LT(makeDirectoryTreeError(5), 0);
    EXPECT_EQ(quint32(makeDirectoryTreeError(5)), 0x80070005u);
}

TEST(SystemUtils, MakeDirectoryTreeOnReadOnlyParentIsAccessDenied)
{
    testsupport::TempInstallDir dir;
    const QString locked = dir.scratchPath() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    // Without the write bit the folder can still be entered and listed, but no entry can be added
    // to it, which is the failure wanted here.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(locked).isWritable()) { // running as root
        // GTEST_SKIP leaves the test at once, so the write bit has to be given back here as well
        // and not only at the end.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    // An EXPECT and not an ASSERT: a failure must not keep the next line from unlocking the
    // folder, or files inside it could not be removed later.
    EXPECT_EQ(makeDirectoryTree(locked + QStringLiteral("/sub")), makeDirectoryTreeError(5));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Takes the path of a file and makes only what comes before the last slash. For "/a/b/file.txt"
// that is a and b, while file.txt itself must not appear. Folders that are all there already count
// as success.
TEST(SystemUtils, MakeDirectoriesCreatesTheFoldersOfAFilePath)
{
    testsupport::TempInstallDir dir;
    const QString base = dir.scratchPath();
    const QString file = base + QStringLiteral("/a/b/file.txt");
    EXPECT_TRUE(makeDirectories(file));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/a/b")).isDir());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(makeDirectories(file)); // all there already
    EXPECT_FALSE(makeDirectories(QString()));
    // A plain file stands where the folder "blocker" would be needed, so nothing can be made below
    // it and the call has to report that.
    ASSERT_TRUE(writeText(base + QStringLiteral("/a/blocker"), "x"));
    EXPECT_FALSE(makeDirectories(base + QStringLiteral("/a/blocker/c/file.txt")));
}

// The first text has 21 bytes and the second 6, so a write that failed to drop the old content
// would leave a tail behind "second" and be noticed.
TEST(SystemUtils, WriteFileReplacesWholeOrNotAtAll)
{
    testsupport::TempInstallDir dir;
    const QString path = dir.scratchPath() + QStringLiteral("/out.bin");
    ASSERT_TRUE(QDir().mkpath(dir.scratchPath()));
    ASSERT_TRUE(writeFile(path, QByteArray("first version, longer")));
    ASSERT_TRUE(writeFile(path, QByteArray("second")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    // Empty content is a valid write and leaves a file of length zero. The size is asked by path,
    // because f was opened before this write.
    EXPECT_TRUE(writeFile(path, QByteArray()));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // Unlike makeDirectories, writeFile makes no parent folder: a missing one is a failure, as are
    // a folder as target and an empty path.
    EXPECT_FALSE(writeFile(dir.scratchPath() + QStringLiteral("/missing/out.bin"), "x"));
    EXPECT_FALSE(writeFile(dir.scratchPath(), "x")); // a folder
    EXPECT_FALSE(writeFile(QString(), "x"));
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(dir.scratchPath()).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
}

// A file with the execute bit is started itself with its arguments split, and any other file is
// handed to xdg-open. File names and arguments hold characters a shell would act on, and they must
// arrive unchanged.
TEST(SystemUtils, ShellExecuteStartsProgramsAndOpensDocumentsWithoutAShell)
{
    testsupport::TempInstallDir dir;
    const QString base = dir.scratchPath();
    ASSERT_TRUE(QDir().mkpath(base));
    const QString program = base + QStringLiteral("/-tool");
    // In a shell the semicolon would end one command and begin another. The check below wants the
    // whole path as one single argument.
    const QString document = base + QStringLiteral("/notes; rm -rf ~.txt");
    ASSERT_TRUE(writeText(program, "#!/bin/sh\n", true));
    ASSERT_TRUE(writeText(document, "hello"));

    ProcessRecorder rec;
    // Only the quotes have a meaning here: they join "a b" into one argument and vanish. The
    // "$(id)" stays as written, since nothing expands it.
    EXPECT_EQ(shellExecute(program, QStringLiteral("-x \"a b\" $(id)")), ShellExecuteOk);
    ASSERT_EQ(rec.starts.size(), 1);
    EXPECT_EQ(rec.starts.at(0).program, program);
    EXPECT_EQ(rec.starts.at(0).arguments,
              (QStringList{QStringLiteral("-x"), QStringLiteral("a b"), QStringLiteral("$(id)")}));

    EXPECT_EQ(shellExecute(document), ShellExecuteOk);
    ASSERT_EQ(rec.starts.size(), 2);
    EXPECT_EQ(rec.starts.at(1).program, QStringLiteral("xdg-open"));
    EXPECT_EQ(rec.starts.at(1).arguments, QStringList{document});

    // An address is passed on as it stands, with its query part, and is not looked up as a file.
    EXPECT_EQ(shellExecute(QStringLiteral("https://example.com/a?b=1")), ShellExecuteOk);
    EXPECT_EQ(rec.starts.last().arguments, QStringList{QStringLiteral("https://example.com/a?b=1")});
    // This shell folder id names no file on disk; it is translated into the desktop's trash
    // address.
    EXPECT_EQ(shellExecute(QStringLiteral("::{645ff040-5081-101b-9f08-00aa002f954e}")), ShellExecuteOk);
    EXPECT_EQ(rec.starts.last().arguments, QStringList{QStringLiteral("trash:///")});

    // A name without a slash is searched for among the installed programs. The folder it is found
    // in differs between systems, so only the end of the path is compared.
    EXPECT_EQ(shellExecute(QStringLiteral("sh"), QStringLiteral("-c true")), ShellExecuteOk);
    EXPECT_TRUE(rec.starts.last().program.endsWith(QStringLiteral("/sh")));
    EXPECT_EQ(rec.starts.last().arguments, (QStringList{QStringLiteral("-c"), QStringLiteral("true")}));

    // The count is kept to show that the three failures below start nothing, in addition to
    // returning their error values.
    const int before = rec.starts.size();
    EXPECT_EQ(shellExecute(QStringLiteral("no-such-program-here")), ShellExecuteFileNotFound);
    EXPECT_EQ(shellExecute(base + QStringLiteral("/missing.txt")), ShellExecuteFileNotFound);
    EXPECT_EQ(shellExecute(QString()), ShellExecuteBadArguments);
    EXPECT_EQ(rec.starts.size(), before);
}

// The Exec line supplies the program and its first arguments, and the given argument takes the
// place of "%F": "--open %F" with "/tmp/a.png" becomes the two arguments "--open" and
// "/tmp/a.png".
TEST(SystemUtils, ShellExecuteLaunchesApplicationEntries)
{
    testsupport::TempInstallDir dir;
    const QString entry = dir.scratchPath() + QStringLiteral("/viewer.desktop");
    ASSERT_TRUE(QDir().mkpath(dir.scratchPath()));
    // The execute bit matters: no question is installed in this test, and a launcher outside the
    // menu without the bit would be cancelled instead of started.
    ASSERT_TRUE(writeText(
        entry, "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/usr/bin/viewer --open %F\n", true));
    ProcessRecorder rec;
    EXPECT_EQ(shellExecute(entry, QStringLiteral("/tmp/a.png")), ShellExecuteOk);
    ASSERT_EQ(rec.starts.size(), 1);
    EXPECT_EQ(rec.starts.at(0).program, QStringLiteral("/usr/bin/viewer"));
    EXPECT_EQ(rec.starts.at(0).arguments, (QStringList{QStringLiteral("--open"), QStringLiteral("/tmp/a.png")}));
}

// Runs one launcher per case through shellExecute and compares four things: the result, whether
// the user was asked, what was started, and the execute bit afterwards. A launcher of the user's
// own with the bit, or one in the applications menu, starts without a question; the others need a
// yes.
TEST(SystemUtils, LaunchersOfUntrustedOriginStartOnlyAfterTheUserTrustsThem)
{
    testsupport::TempInstallDir dir;
    const QString base = dir.scratchPath();
    const QString menu = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(base) && QDir().mkpath(menu));
    const QByteArray body = "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/tool/run %f\n";
    const QString doc = base + QStringLiteral("/doc.txt");
    ASSERT_TRUE(writeText(doc, "x"));

    // The origin decides how the launcher is laid out. Executable and SomeoneElses get the execute
    // bit, InTheMenu goes below XDG_DATA_HOME, and LinkToDownloaded is opened through a symbolic
    // link to a file without the bit.
    enum Origin { Executable, Downloaded, InTheMenu, SomeoneElses, LinkToDownloaded };
    struct Case
    {
        const char *what;
        Origin origin;
        // The menu case is given the answer no and still has to start, which shows that no
        // question took part in the decision.
        int answer; // -1: no question installed, 0 no, 1 yes
        bool asked;
        int result;
        // A yes is remembered by setting the execute bit, so only the "yes" case changes it. In
        // the other cases the file keeps the state it was written with.
        bool executableAfterwards;
    } cases[] = {
        {"an executable launcher of the user starts at once", Executable, 1, false, ShellExecuteOk, true},
        {"a launcher of the applications menu starts at once", InTheMenu, 0, false, ShellExecuteOk, false},
        {"a downloaded launcher asks, and no starts nothing", Downloaded, 0, true, ShellExecuteCancelled, false},
        {"yes marks it trusted and starts it", Downloaded, 1, true, ShellExecuteOk, true},
        {"without a question it never starts", Downloaded, -1, false, ShellExecuteCancelled, false},
        {"a link to a downloaded launcher asks too", LinkToDownloaded, 0, true, ShellExecuteCancelled, false},
        {"someone else's executable launcher asks", SomeoneElses, 0, true, ShellExecuteCancelled, true},
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each turn uses a new file name, so an execute bit set by an earlier yes can't decide a
        // later case.
        const QString name = QStringLiteral("tool%1.desktop").arg(++serial);
        QString launcher = (c.origin == InTheMenu ? menu : base) + QLatin1Char('/') + name;
        ASSERT_TRUE(writeText(launcher, body, c.origin == Executable || c.origin == SomeoneElses));
        // Giving a file to another user takes root. For anyone else this one case is passed over
        // with a printed note, since GTEST_SKIP would also drop what follows the loop.
        if (c.origin == SomeoneElses && ::chown(QFile::encodeName(launcher).constData(), 65534, 65534) != 0) {
            std::printf("skipped: \"%s\" needs to give a file away (root)\n", c.what);
            continue;
        }
        // Keeps the path of the file itself. Once launcher names the link, the question must show
        // the link while the execute bit is checked on its target.
        QString real = launcher;
        if (c.origin == LinkToDownloaded) {
            launcher = base + QStringLiteral("/link%1.desktop").arg(serial);
            ASSERT_TRUE(QFile::link(real, launcher));
        }
        ProcessRecorder rec;
        // Stays null for the answer -1, so no question is installed in that turn. Otherwise the
        // object lives until the end of the turn and takes its answer with it.
        std::unique_ptr<testsupport::LauncherTrustAnswers> answers;
        if (c.answer >= 0)
            answers = std::make_unique<testsupport::LauncherTrustAnswers>(c.answer == 1);
        EXPECT_EQ(shellExecute(launcher, doc), c.result);
        EXPECT_EQ(answers && !answers->asked.isEmpty(), c.asked);
        // The question names the path the caller passed in, so for a link it shows the link and
        // not the file behind it.
        if (c.asked && answers)
            EXPECT_EQ(answers->asked, QStringList{launcher});
        if (c.result == ShellExecuteOk) {
            ASSERT_EQ(rec.starts.size(), 1);
            EXPECT_EQ(rec.starts.at(0).program, QStringLiteral("/opt/tool/run"));
            EXPECT_EQ(rec.starts.at(0).arguments, QStringList{doc});
        } else {
            EXPECT_TRUE(rec.starts.isEmpty());
        }
        EXPECT_EQ(bool(QFileInfo(real).permissions() & QFileDevice::ExeOwner), c.executableAfterwards);
    }

    // Off the GUI thread nobody can be asked: nothing runs.
    const QString downloaded = base + QStringLiteral("/late.desktop");
    ASSERT_TRUE(writeText(downloaded, body));
    ProcessRecorder rec;
    // Would answer yes if asked, so a cancelled result can only come from the question not being
    // put.
    testsupport::LauncherTrustAnswers answers(true);
    int result = -1;
    // The lambda writes to result by reference, so result may be read only after wait has seen the
    // thread end. The start value -1 shows up if the thread never got that far.
    std::unique_ptr<QThread> worker(QThread::create([&] { result = startLauncher(downloaded, {doc}); }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_EQ(result, ShellExecuteCancelled);
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_TRUE(rec.starts.isEmpty());

    // A script without the execute bit is no program: it is opened, not run.
    const QString script = base + QStringLiteral("/setup.sh");
    ASSERT_TRUE(writeText(script, "#!/bin/sh\nrm -rf ~\n"));
    // The recorder has been empty up to here, so the first entry belongs to this script. It must
    // name xdg-open and not the script.
    EXPECT_EQ(shellExecute(script), ShellExecuteOk);
    ASSERT_EQ(rec.starts.size(), 1);
    EXPECT_EQ(rec.starts.at(0).program, QStringLiteral("xdg-open"));
    EXPECT_EQ(startLauncher(base + QStringLiteral("/missing.desktop")), ShellExecuteFileNotFound);
}

// The command line is split first, and blank lines are refused before anything starts. If the
// first start fails, a second try is made in the given working folder.
TEST(SystemUtils, StartDetachedProcessSplitsAndRetriesInTheWorkingFolder)
{
    ProcessRecorder rec;
    EXPECT_FALSE(startDetachedProcess(QString(), QStringLiteral("/tmp")));
    EXPECT_FALSE(startDetachedProcess(QStringLiteral("   "), QStringLiteral("/tmp")));
    EXPECT_TRUE(rec.starts.isEmpty());

    // Four quoted parts: the program and three arguments. The empty pair of quotes at the end must
    // survive as an empty argument and not be dropped.
    const QString line = QStringLiteral("\"/opt/my app/Zephra\" \"/tmp/a b.dmp\" \"1\" \"\"");
    EXPECT_TRUE(startDetachedProcess(line, QStringLiteral("/opt/my app")));
    ASSERT_EQ(rec.starts.size(), 1);
    EXPECT_EQ(rec.starts.at(0).program, QStringLiteral("/opt/my app/Zephra"));
    EXPECT_EQ(rec.starts.at(0).arguments,
              (QStringList{QStringLiteral("/tmp/a b.dmp"), QStringLiteral("1"), QString()}));

    rec.starts.clear();
    // The first start fails and the second succeeds. Failed starts are recorded too, so two
    // entries are expected, and the second has the working folder set.
    rec.failuresLeft = 1;
    EXPECT_TRUE(startDetachedProcess(line, QStringLiteral("/opt/my app")));
    ASSERT_EQ(rec.starts.size(), 2);
    EXPECT_EQ(rec.starts.at(1).workingDirectory, QStringLiteral("/opt/my app"));

    rec.starts.clear();
    // With both tries failing the call gives up and returns false.
    rec.failuresLeft = 2;
    EXPECT_FALSE(startDetachedProcess(line, QStringLiteral("/opt/my app")));
    // Without a working folder there is nothing to retry in, so a single failure is final.
    rec.failuresLeft = 1;
    EXPECT_FALSE(startDetachedProcess(line, QString()));
}

TEST(SystemUtils, OpenInExplorerAndFoldersOpenTheirPlace)
{
    testsupport::TempInstallDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.scratchPath()));
    ProcessRecorder rec;
    EXPECT_TRUE(openInExplorer(dir.scratchPath()));
    // Given a folder, the call opens that folder itself, so its argument equals the one
    // openInExplorer passes.
    EXPECT_TRUE(openFolderAndSelect(dir.scratchPath()));
    // Another shell folder id; this one is translated into the root folder.
    EXPECT_TRUE(openInExplorer(QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}")));
    ASSERT_EQ(rec.starts.size(), 3);
    EXPECT_EQ(rec.starts.at(0).arguments, QStringList{dir.scratchPath()});
    EXPECT_EQ(rec.starts.at(1).arguments, QStringList{dir.scratchPath()});
    EXPECT_EQ(rec.starts.at(2).arguments, QStringList{QStringLiteral("/")});
    EXPECT_FALSE(openInExplorer(QString()));
    EXPECT_FALSE(openFolderAndSelect(dir.scratchPath() + QStringLiteral("/missing")));
    // Still 3: the empty path and the missing folder were refused before a process was started.
    EXPECT_EQ(rec.starts.size(), 3);
}

// An empty text is refused, and so is a call from a worker thread. After the refused call the
// clipboard must still hold the first text.
TEST(SystemUtils, ClipboardTextOnTheGuiThreadOnly)
{
    EXPECT_FALSE(setClipboardText(QString()));
    ASSERT_TRUE(setClipboardText(QStringLiteral("复制的文字 \"x\"")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("复制的文字 \"x\""));

    // Starts as true so that the check below also fails if the worker never stored a result.
    bool fromWorker = true;
    QThread *worker = QThread::create([&] { fromWorker = setClipboardText(QStringLiteral("other")); });
    worker->start();
    // The GUI thread handles no events while it waits, so setClipboardText has to refuse on its
    // own; handing the text over to this thread and waiting for it would run into the time limit.
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    EXPECT_FALSE(fromWorker);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("复制的文字 \"x\""));
}

// A release number gets the version of the highest entry that isn't above it: 528040 is 4.8, one
// less is still 4.7.2, and 600000 falls to the newest known, 4.8.1. Below 378389 there is no
// version and the text is empty.
TEST(SystemUtils, DotNetReleaseTable)
{
    const struct
    {
        qint64 release;
        const char *version;
    } cases[] = {
        {533320, "4.8.1"}, {600000, "4.8.1"}, {528040, "4.8"}, {528039, "4.7.2"},
        {460798, "4.7"},   {378389, "4.5"},   {378388, ""},    {0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dotNetVersionForRelease(c.release), QString::fromLatin1(c.version)) << c.release;
}

// The steps share one registry: the Client value from the second step stays set to the end and is
// what later steps fall back on. The returned version depends on these keys alone.
TEST(SystemUtils, DotNetCheckReadsTheSetupKeys)
{
    testsupport::TempInstallDir dir;
    const QString full = QStringLiteral("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full");
    const QString client = QStringLiteral("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client");
    // Whether the call returns true also depends on a runtime library on the machine running the
    // test, so the expected result is asked for and not written as a constant.
    const bool runtimePresent = !platform::dotNetRuntimeLibrary().isEmpty();
    using platform::Registry;
    using platform::RegistryHive;

    // Filled beforehand to show that the call empties the text when no key is found, instead of
    // leaving the caller's old value.
    QString version = QStringLiteral("stale");
    EXPECT_FALSE(dotNetFramework4Installed(&version));
    EXPECT_EQ(version, QString());

    ASSERT_TRUE(Registry::setValue(RegistryHive::LocalMachine, client, QStringLiteral("Install"), 1));
    EXPECT_EQ(dotNetFramework4Installed(&version), runtimePresent);
    EXPECT_EQ(version, QStringLiteral("4.0"));

    // Release is more exact than the Client key and wins while both are present: 528040 gives 4.8,
    // not 4.0.
    ASSERT_TRUE(Registry::setValue(RegistryHive::LocalMachine, full, QStringLiteral("Release"), 528040));
    EXPECT_EQ(dotNetFramework4Installed(&version), runtimePresent);
    EXPECT_EQ(version, QStringLiteral("4.8"));

    // 300000 lies below the lowest entry of the release table, 378389, so it names no version and
    // the Client key gives 4.0.
    ASSERT_TRUE(Registry::setValue(RegistryHive::LocalMachine, full, QStringLiteral("Release"), 300000));
    dotNetFramework4Installed(&version);
    EXPECT_EQ(version, QStringLiteral("4.0"));

    // A Release that is no number counts as absent; the Client key decides.
    ASSERT_TRUE(
        Registry::setValue(RegistryHive::LocalMachine, full, QStringLiteral("Release"), QStringLiteral("x")));
    dotNetFramework4Installed(&version);
    EXPECT_EQ(version, QStringLiteral("4.0"));
    // The version pointer may be left out when only the yes or no is wanted.
    EXPECT_EQ(dotNetFramework4Installed(), runtimePresent);
}

TEST(SystemUtils, ScreenGeometryOfThePrimaryScreen)
{
    const QRect screen = screenGeometry(false);
    const QRect work = screenGeometry(true);
    ASSERT_TRUE(screen.isValid());
    EXPECT_TRUE(screen.contains(work));
    // The same rectangle with the screen's corner taken as origin. With a screen at (100, 0) and a
    // work area at (100, 30), the relative corner is (0, 30) and the size is unchanged.
    const QRect relative = workAreaRelativeToScreen();
    EXPECT_EQ(relative.size(), work.size());
    EXPECT_EQ(relative.topLeft(), work.topLeft() - screen.topLeft());
}

// Blanks separate words and quotes protect blanks, also in the middle of a word: pre"fix mid"post
// is one word. A doubled quote inside quotes, or a quote after a backslash, stands for the
// character itself. A quote left open runs to the end of the line.
TEST(SystemUtils, SplitCommandLineTable)
{
    const struct
    {
        const char *line;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog a  b", {QStringLiteral("prog"), QStringLiteral("a"), QStringLiteral("b")}},
        {"\"/opt/my app/x\" \"\" \"two words\"",
         {QStringLiteral("/opt/my app/x"), QString(), QStringLiteral("two words")}},
        {"say \"a \"\"quoted\"\" word\"", {QStringLiteral("say"), QStringLiteral("a \"quoted\" word")}},
        {"say \\\"x\\\"", {QStringLiteral("say"), QStringLiteral("\"x\"")}},
        {"rm $HOME;* `id`", {QStringLiteral("rm"), QStringLiteral("$HOME;*"), QStringLiteral("`id`")}},
        {"pre\"fix mid\"post", {QStringLiteral("prefix midpost")}},
        {"open \"unterminated arg", {QStringLiteral("open"), QStringLiteral("unterminated arg")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitCommandLine(QString::fromUtf8(c.line)), c.expected) << c.line;
}
