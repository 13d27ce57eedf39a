// The setup utilities: digit groups, the newest shell-extension library,
// folder trees, the recursive delete inside a temporary root, paths, the
// window rectangle, MD5, and processes matched by their full path.

#include "setup/common/SetupUtils.h"

#include "platform/base/atomicfile.h"
#include "platform/base/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

namespace {

// Checks the setup utilities against real files in temporary folders and against a made-up process
// list, so no running program is touched. The helper here writes a small file and creates the
// folders above it, which lets a test lay out a tree in a few lines. The process test installs a
// fake backend for as long as the object lives, fills its list and then reads which ids were
// ended. Pure functions are run through tables of input and expected result. The write fault used
// by the file test is global state and is cleared in that test.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT returns from this helper only; the calling test carries on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Registers itself as the process backend on construction and removes itself on destruction, so it
// has to outlive the calls under test. The lists are public: a test fills `running` and reads
// `terminated`.
class FakeProcesses final : public platform::ProcessBackend
{
public:
    FakeProcesses() { platform::setProcessBackend(this); }
    ~FakeProcesses() override { platform::setProcessBackend(nullptr); }
    QList<platform::ProcessInfo> running;
    QList<qint64> terminated;
    bool startDetached(const QString &, const QStringList &, const QString &, qint64 *) override { return false; }
    QList<platform::ProcessInfo> runningProcesses() override { return running; }
    // Records the id and drops the process from the list, so a later listing no longer contains
    // it. It reports success even for an id that was not listed.
    bool terminate(qint64 pid, bool) override
    {
        terminated.append(pid);
        for (int i = 0; i < running.size(); ++i) {
            // Stepping back after the removal keeps the entry that moved into this slot from being
            // skipped: removing index 0 sets i to -1, and the loop's increment brings it to 0
            // again.
            if (running[i].pid == pid)
                running.removeAt(i--);
        }
        return true;
    }
};

} // namespace

TEST(SetupUtils, DigitGroups)
{
    // Leading zeros do not count, a name without digits gives an empty list, and a number too
    // large for qint64 stops at its maximum instead of wrapping round.
    const struct
    {
        const char *name;
        QList<qint64> groups;
    } cases[] = {
        {"NorvoMenuShellExtension_1.4.so", {1, 4}},
        {"NorvoMenuShellExtension_1.10.2.so", {1, 10, 2}},
        {"NorvoMenuShellExtension.so", {}},
        {"a007b", {7}},
        {"v99999999999999999999999", {std::numeric_limits<qint64>::max()}},
        {"x１２y3", {3}}, // only ASCII digits count
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseDigitGroups(QString::fromUtf8(c.name)), c.groups) << c.name;

    // Groups compare as numbers from the left, so 1.10 is above 1.9. If one list is the start of
    // the other, the longer one is greater, which also puts the empty list below {0}.
    const struct
    {
        QList<qint64> a, b;
        int sign;
    } order[] = {
        {{1, 10}, {1, 9}, 1}, {{1, 4, 1}, {1, 4}, 1}, {{2}, {1, 99}, 1},
        {{1, 4}, {1, 4}, 0},  {{}, {0}, -1},          {{1, 2}, {1, 3}, -1},
    };
    for (const auto &o : order) {
        SCOPED_TRACE(testing::Message() << "case " << &o - order);
        const int r = CompareDigitGroups(o.a, o.b);
        // Reduces the result to -1, 0 or 1, as only its sign is checked, not its size.
        EXPECT_EQ((r > 0) - (r < 0), o.sign);
    }
}

TEST(SetupUtils, NewestShellExtension)
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("NorvoMenuShellExtension_1.4.so")));
    touch(dir.filePath(QStringLiteral("NorvoMenuShellExtension_1.10.so")));
    touch(dir.filePath(QStringLiteral("normenu.so")));
    // Its 7 would beat the 1 of the real libraries if the extension were not checked; the folder
    // ending in 9 below tests the same for entries that are not files.
    touch(dir.filePath(QStringLiteral("NorvoMenuShellExtension_7.txt")));
    QDir(dir.path()).mkdir(QStringLiteral("NorvoMenuShellExtension_9.so")); // a folder never counts
    // 10 is greater than 4 as a number, although a comparison as text would put 1.4 last.
    EXPECT_EQ(FindNewestShellExtensionDll(dir.path()), QStringLiteral("NorvoMenuShellExtension_1.10.so"));

    // The name is matched whatever its case, and a library without a version is still found when
    // it is the only one.
    QTemporaryDir only;
    touch(only.filePath(QStringLiteral("NORVOMENUSHELLEXTENSION.SO")));
    EXPECT_EQ(FindNewestShellExtensionDll(only.path()), QStringLiteral("NORVOMENUSHELLEXTENSION.SO"));

    QTemporaryDir empty;
    EXPECT_EQ(FindNewestShellExtensionDll(empty.path()), QString());
    EXPECT_EQ(FindNewestShellExtensionDll(empty.filePath(QStringLiteral("missing"))), QString());
}

TEST(SetupUtils, DirectoryTreeAndPathParts)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    EXPECT_TRUE(CreateDirectoryTree(root + QStringLiteral("/a/b/c/")));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/a/b/c")).isDir());
    // Without a closing slash the last part is taken as a file name: the folders above it are
    // created, the file itself is not.
    EXPECT_TRUE(CreateDirectoryTree(root + QStringLiteral("/d/e/file.txt")));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/d/e")).isDir());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/d/e/file.txt")));
    touch(root + QStringLiteral("/plain"));
    EXPECT_FALSE(CreateDirectoryTree(root + QStringLiteral("/plain/sub/"))); // a file in the way

    EXPECT_EQ(FileNameOfPath(QStringLiteral("/opt/norvo/updater")), QStringLiteral("updater"));
    EXPECT_EQ(FolderOfPath(QStringLiteral("/opt/norvo/updater")), QStringLiteral("/opt/norvo"));
    // A path without any separator has no file name here; the result is empty, not the whole
    // input.
    EXPECT_EQ(FileNameOfPath(QStringLiteral("updater")), QString());
    EXPECT_EQ(FolderOfPath(QString()), QString());
    EXPECT_EQ(MakeMainProgramPath(QStringLiteral("/opt/norvo")), QStringLiteral("/opt/norvo/norvo"));
    // A closing slash on the folder must not lead to a double one in the result.
    EXPECT_EQ(MakeMainProgramPath(QStringLiteral("/opt/norvo/")), QStringLiteral("/opt/norvo/norvo"));
    EXPECT_EQ(MakeMainProgramPath(QString()), QString());
    EXPECT_TRUE(GetTempFolder().endsWith(QLatin1Char('/')));
}

TEST(SetupUtils, RecursiveDeleteStaysInsideItsFolder)
{
    QTemporaryDir root;
    // Lies beside the folder to be deleted and is reached from it only through links, so losing
    // keep.txt would mean that the delete had followed one.
    const QString outside = root.filePath(QStringLiteral("outside"));
    touch(outside + QStringLiteral("/keep.txt"));
    const QString target = root.filePath(QStringLiteral("update_temp"));
    touch(target + QStringLiteral("/a.bin"));
    touch(target + QStringLiteral("/sub/deeper/b.bin"));
    touch(target + QStringLiteral("/.hidden/c.bin"));
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/link_to_folder")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), target + QStringLiteral("/link_to_file")));

    // The hidden folder .hidden goes with its content, in contrast to the hidden file tested next.
    DeleteFolderRecursive(target);
    EXPECT_FALSE(QFileInfo::exists(target)); // everything inside went, links as links
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));

    // A hidden file stays, and with it its folder; the rest goes.
    touch(target + QStringLiteral("/.marker"));
    touch(target + QStringLiteral("/sub/x.bin"));
    DeleteFolderRecursive(target);
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/.marker")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/sub")));

    // A folder that is itself a link is left alone.
    const QString linked = root.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(outside, linked));
    DeleteFolderRecursive(linked);
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
}

TEST(SetupUtils, FilesAndMd5)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    EXPECT_TRUE(WriteStringToFile(path, QByteArray("abc")));
    EXPECT_EQ(ReadFileToString(path), QByteArray("abc"));
    EXPECT_EQ(FileMd5Hex(path), QByteArray("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_TRUE(WriteStringToFile(path, QByteArray()));
    EXPECT_EQ(FileMd5Hex(path), QByteArray("D41D8CD98F00B204E9800998ECF8427E"));
    // A missing file gives an empty result, which a caller can tell from the digest of an empty
    // file checked just above.
    EXPECT_EQ(FileMd5Hex(dir.filePath(QStringLiteral("missing"))), QByteArray());
    EXPECT_EQ(ReadFileToString(dir.filePath(QStringLiteral("missing"))), QByteArray());
    // Missing parent folders are not created, so the write fails.
    EXPECT_FALSE(WriteStringToFile(dir.filePath(QStringLiteral("no/such/folder/f")), "x"));
    // A full disk is reported and leaves the earlier content in place.
    platform::setWriteFaultForTesting(platform::WriteFault::DiskFull, 1);
    EXPECT_FALSE(WriteStringToFile(path, QByteArray("new content")));
    platform::setWriteFaultForTesting(platform::WriteFault::None);
    // The file was emptied above, so the digest of empty content proves that the failed write
    // changed nothing.
    EXPECT_EQ(FileMd5Hex(path), QByteArray("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(Utf8ToWide(WideToUtf8(QStringLiteral("诺沃宝盒"))), QStringLiteral("诺沃宝盒"));
}

TEST(SetupUtils, CenteredWindowRect)
{
    // The window is 600 by 400: on 1920 by 1080 it starts at (1920 - 600) / 2 = 660 and (1080 -
    // 400) / 2 = 340. QRect counts both corners as inside, hence 1259 and 739. On 500 by 300 the
    // start would be -50 on both axes and is held at 0.
    const struct
    {
        QSize screen;
        QRect rect;
    } cases[] = {
        {{1920, 1080}, QRect(QPoint(660, 340), QPoint(1259, 739))},
        {{800, 600}, QRect(QPoint(100, 100), QPoint(699, 499))},
        {{500, 300}, QRect(QPoint(0, 0), QPoint(599, 399))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        EXPECT_EQ(CenteredWindowRect(c.screen), c.rect);
    }
}

TEST(SetupUtils, ProcessesAreMatchedByTheirFullPath)
{
    QTemporaryDir dir;
    const QString installed = dir.filePath(QStringLiteral("opt/norvo"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    touch(installed + QStringLiteral("/norvo"));
    touch(elsewhere + QStringLiteral("/norvo"));
    FakeProcesses fake;
    const qint64 self = QCoreApplication::applicationPid();
    const QString selfPath = platform::currentExecutablePath();
    // The entry with the same program name in another folder stands before the wanted one, so a
    // match by name alone would return 501.
    fake.running = {
        {self, 1, selfPath, QFileInfo(selfPath).fileName()},
        {501, 1, elsewhere + QStringLiteral("/norvo"), QStringLiteral("norvo")},
        {502, 1, installed + QStringLiteral("/norvo"), QStringLiteral("norvo")},
    };
    qint64 pid = 0;
    EXPECT_TRUE(FindProcessIdByPath(installed + QStringLiteral("/norvo"), &pid));
    EXPECT_EQ(pid, 502);
    EXPECT_FALSE(FindProcessIdByPath(dir.filePath(QStringLiteral("other/norvo")), &pid));

    // Name and folder fit the test's own entry exactly; only its process id can spare it.
    KillProcessByPath(QFileInfo(selfPath).fileName(), QFileInfo(selfPath).absolutePath()); // never the caller
    KillProcessByPath(QStringLiteral("norvo"), dir.filePath(QStringLiteral("other")));     // no such path
    EXPECT_TRUE(fake.terminated.isEmpty());
    KillProcessByPath(QStringLiteral("norvo"), installed);
    EXPECT_EQ(fake.terminated, QList<qint64>{502}); // not the program of the same name elsewhere

    // A process without windows gets nothing and the request still succeeds.
    EXPECT_TRUE(RequestMainProgramQuit(501));
}

TEST(SetupUtils, SystemFacts)
{
    // Starts as true so that the check below fails unless the call writes to it.
    bool server = true;
    const QString version = GetWindowsVersion(&server);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+$")).match(version).hasMatch())
        << qPrintable(version);
    EXPECT_FALSE(server);
    // The second condition covers a 32-bit build on a 64-bit system, where the word size alone
    // would say 32.
    EXPECT_EQ(IsOs64Bit(),
              QSysInfo::WordSize == 64 || QSysInfo::currentCpuArchitecture().contains(QLatin1String("64")));
}
