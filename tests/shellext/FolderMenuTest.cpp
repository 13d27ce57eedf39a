// The folder-background menu: which entries show in which state, what
// choosing one sends and starts, and where the state is read from. Runs the
// extension's code in the test's own process, with a recording process
// backend.

#include "ShellExtSandbox.h"

#include "shellext/CShellExtClass.h"
#include "shellext/FolderMenu.h"
#include "shellext/InstallFolder.h"
#include "shellext/MenuIcon.h"
#include "shellext/MenuIconPixels.h"
#include "shellext/ModuleLock.h"

#include "core/QtLocalPeer.h"
#include "tests/support/RecordingProcesses.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace platform;
using namespace shellext;

namespace {

constexpr std::uint32_t kShiftMenu = CMF_EXTENDEDVERBS;

std::string describe(const MenuModel &menu)
{
    return menu.describe();
}

// A menu as the file manager hands it over: two items of its own.
void fillHostItems(MenuModel *menu)
{
    // The ids 100 and 101 lie outside the range 7 to 10 handed to the extension below, so an
    // item's id alone tells whose it is.
    menu->insertCommand(0, 100, "Open in Terminal");
    menu->insertCommand(1, 101, "Paste");
}

// A command id is the first id plus a fixed offset: with 10 as first id, 10 enables, 11 quits, 12
// opens the search and 13 makes a new partition. An entry that is left out leaves a gap instead of
// shifting the others, since invoking goes by the same offsets.
TEST(FolderMenu, EntriesForEachState)
{
    struct Case
    {
        const char *name;
        // Given as {organiser enabled, main program running}. The quit and new-partition entries
        // need both; with either one false the enable entry takes the popup's place.
        FolderMenuState state;
        bool popups;
        const char *menu;
    } cases[] = {
        {"on and running",
         {true, true},
         true,
         "separator\n"
         "popup \"诺沃桌面\" [bitmap 16x16]\n"
         "  command 13 \"从此目录新建分区\" [bitmap 16x16]\n"
         "  command 11 \"退出诺沃桌面\" [bitmap 16x16]\n"
         "command 12 \"打开诺沃搜索\" [bitmap 16x16]\n"
         "separator\n"},
        {"on, not running",
         {true, false},
         true,
         "separator\n"
         "command 10 \"启用诺沃桌面\" [bitmap 16x16]\n"
         "command 12 \"打开诺沃搜索\" [bitmap 16x16]\n"
         "separator\n"},
        {"off, running",
         {false, true},
         true,
         "separator\n"
         "command 10 \"启用诺沃桌面\" [bitmap 16x16]\n"
         "command 12 \"打开诺沃搜索\" [bitmap 16x16]\n"
         "separator\n"},
        {"on and running, no popup to be had",
         {true, true},
         false,
         "separator\n"
         "command 12 \"打开诺沃搜索\" [bitmap 16x16]\n"
         "separator\n"},
    };
    for (const Case &c : cases) {
        MenuModel menu;
        // With popup creation refused, the two commands that would sit inside it are dropped, not
        // moved to the top level; the search entry and both separators still go in.
        menu.setPopupCreationAllowed(c.popups);
        // The result carries the highest offset plus one, not the number of entries shown. The
        // state that is on but not running shows just offsets 0 and 2 and still gives 4, so ids 10
        // to 13 stay reserved.
        EXPECT_EQ(insertFolderMenu(&menu, 0, 10, CMF_NORMAL, c.state), MakeSuccessResult(4)) << c.name;
        EXPECT_EQ(describe(menu), c.menu) << c.name;
    }
}

TEST(FolderMenu, InsertsAtTheGivenPositionAmongTheHostsItems)
{
    // Both states add four top-level items: separator, popup or enable entry, search, separator.
    // That is why the same positions can be checked for each.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(testing::Message() << running);
        MenuModel menu;
        fillHostItems(&menu);
        ASSERT_EQ(insertFolderMenu(&menu, 1, 7, CMF_NORMAL, {true, running}), MakeSuccessResult(4));
        // Two host items plus four of ours. count() covers the top level alone: while running, the
        // two commands inside the popup are not part of the 6.
        ASSERT_EQ(menu.count(), 6u);
        EXPECT_EQ(menu.item(0).commandId, 100u);
        EXPECT_EQ(menu.item(1).kind, MenuModel::Kind::Separator);
        EXPECT_EQ(menu.item(4).kind, MenuModel::Kind::Separator);
        // The host's second item moves from position 1 to 5, behind the closing separator at 4.
        EXPECT_EQ(menu.item(5).commandId, 101u);
    }
}

TEST(FolderMenu, DefaultOnlyAndExtendedMenusGetNothing)
{
    // The last value is 0x111, which has a further bit set, so the flags must be tested bit by bit
    // and not compared as a whole.
    for (const std::uint32_t flags : {CMF_DEFAULTONLY, kShiftMenu, CMF_DEFAULTONLY | kShiftMenu, 0x101u | 0x10u}) {
        MenuModel menu;
        // Plain S_OK here, where an insertion gives MakeSuccessResult(4): no ids are taken when
        // nothing is inserted.
        EXPECT_EQ(insertFolderMenu(&menu, 0, 1, flags, {true, true}), S_OK) << flags;
        EXPECT_EQ(menu.count(), 0u) << flags;
    }
}

TEST(FolderMenu, BitmapIsTheIconAtSmallIconSizeMadeOnce)
{
    const MenuBitmap *bitmap = menuBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The second call has to return the same pointer, so the menu code can ask for the bitmap for
    // each entry without scaling the icon again.
    EXPECT_EQ(menuBitmap(), bitmap);
    EXPECT_EQ(bitmap->width, 16);
    EXPECT_EQ(bitmap->height, 16);
    // The logo is an opaque rounded square: corners clear, centre opaque.
    EXPECT_LT(bitmap->pixels.front() >> 24, 0x80u);
    // Pixels are stored row by row with alpha in the top byte. Index 8 * 16 + 8 = 136 is row 8,
    // column 8, next to the centre of the 16x16 image.
    EXPECT_EQ(bitmap->pixels[8 * 16 + 8] >> 24, 0xFFu);

    // The scaling keeps a flat colour flat and averages areas.
    const std::uint32_t flat[4] = {0xFF204080u, 0xFF204080u, 0xFF204080u, 0xFF204080u};
    EXPECT_EQ(scaledBitmap(flat, 2, 1).pixels, std::vector<std::uint32_t>{0xFF204080u});
    // Each row holds one black and one light pixel. Per colour channel the average is (0 + 254 + 0
    // + 254) / 4 = 127 = 0x7F, which is exact, so the check does not depend on rounding; alpha
    // stays 0xFF.
    const std::uint32_t halves[4] = {0xFF000000u, 0xFFFEFEFEu, 0xFF000000u, 0xFFFEFEFEu};
    EXPECT_EQ(scaledBitmap(halves, 2, 1).pixels, std::vector<std::uint32_t>{0xFF7F7F7Fu});
    // Scaling to the source's own size must give back each pixel unchanged.
    EXPECT_EQ(scaledBitmap(kMenuIconPixels, kMenuIconSize, kMenuIconSize).pixels,
              std::vector<std::uint32_t>(kMenuIconPixels, kMenuIconPixels + kMenuIconSize * kMenuIconSize));
}

// ---- state ------------------------------------------------------------------------

// Reports one process running from `executable`.
class OneProcess final : public ProcessBackend
{
public:
    // Registers itself as the process backend for as long as it lives. Two of these must not
    // overlap, because the first one destroyed would clear the other's registration; hence the
    // separate blocks in the tests.
    explicit OneProcess(const QString &executable)
        : m_executable(executable)
    {
        setProcessBackend(this);
    }
    ~OneProcess() override { setProcessBackend(nullptr); }
    bool startDetached(const QString &, const QStringList &, const QString &, qint64 *) override { return false; }
    QList<ProcessInfo> runningProcesses() override
    {
        // Starts from the real current process so that user and session match the test's own;
        // otherwise the process could be ruled out for those instead of for its path. The pid is
        // then changed so that it does not pass for the test process itself.
        ProcessInfo info = currentProcess();
        info.pid = 4711;
        info.executablePath = m_executable;
        info.name = QFileInfo(m_executable).fileName();
        return {info};
    }
    bool terminate(qint64, bool) override { return false; }

private:
    QString m_executable;
};

// A missing file or a missing key counts as on, but a key that is present must read "true": an
// empty value, "1" and "yes" all turn the organiser off.
TEST(FolderMenuState, OrganiserSettingIsTrueOnlyForTrueInAnyCase)
{
    ShellExtSandbox sandbox;
    sandbox.installSuite();
    struct Case
    {
        const char *ini; // null: no settings file
        bool enabled;
    } cases[] = {
        {nullptr, true},
        {"[Generals]\nSkin=1\n", true},
        {"[Desktop]\nEnable=true\n", true},
        {"[Desktop]\nEnable=TRUE\n", true},
        {"[Desktop]\nEnable=True\n", true},
        {"[Desktop]\nEnable=false\n", false},
        {"[Desktop]\nEnable=1\n", false},
        {"[Desktop]\nEnable=yes\n", false},
        {"[Desktop]\nEnable=\n", false},
    };
    for (const Case &c : cases) {
        // Clears what an earlier case wrote, so the case without a file holds wherever it stands
        // in the table.
        QFile::remove(sandbox.installPath() + QStringLiteral("/config/settings.ini"));
        if (c.ini)
            sandbox.writeSettings(c.ini);
        EXPECT_EQ(isOrganiserEnabled(), c.enabled) << (c.ini ? c.ini : "no file");
    }
}

TEST(FolderMenuState, MainProgramIsRecognisedByItsFullPath)
{
    ShellExtSandbox sandbox;
    sandbox.installSuite();
    {
        OneProcess running(sandbox.installPath() + QStringLiteral("/norvo"));
        EXPECT_TRUE(isMainProgramRunning());
        const FolderMenuState state = currentFolderMenuState();
        EXPECT_TRUE(state.organiserEnabled && state.mainProgramRunning);
        // The matching process stays registered, so the change to false below can come only from
        // the setting.
        sandbox.writeSettings("[Desktop]\nEnable=false\n");
        EXPECT_FALSE(currentFolderMenuState().mainProgramRunning); // not looked at while off
    }
    {
        // A program of the same name elsewhere is not ours.
        OneProcess other(sandbox.scratchPath() + QStringLiteral("/norvo"));
        EXPECT_FALSE(isMainProgramRunning());
    }
}

// The user must match in every case. The session rules a process out only when both sides have a
// known one and they differ, as with 3 and 7. The value 4294967295, the largest 32-bit number,
// means no session and is treated like a missing sessionid file.
TEST(FolderMenuState, OnlyTheUsersOwnMainProgramInItsSessionCounts)
{
    ShellExtSandbox sandbox;
    sandbox.installSuite();
    const QString program = sandbox.installPath() + QStringLiteral("/norvo");
    // A proc file system of the test's own: this process (100) runs as
    // user 1000 in login session 3.
    struct Process
    {
        const char *uid;     // null: no status file
        const char *session; // null: no sessionid file
    };
    struct Case
    {
        const char *what;
        Process self;
        Process other;
        bool running;
    } cases[] = {
        {"the same user and session", {"1000", "3"}, {"1000", "3"}, true},
        {"another user", {"1000", "3"}, {"1001", "3"}, false},
        {"another user of no session", {"1000", "3"}, {"0", "4294967295"}, false},
        {"the same user in another session", {"1000", "3"}, {"1000", "7"}, false},
        {"the same user, its session unknown", {"1000", "3"}, {"1000", "4294967295"}, true},
        {"the same user, no session here", {"1000", "4294967295"}, {"1000", "7"}, true},
        {"the same user, no session file", {"1000", nullptr}, {"1000", "7"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = sandbox.scratchPath() + QStringLiteral("/proc");
        // Each case needs an empty tree: QFile::link fails if the name is taken, and a sessionid
        // file left over from an earlier case would defeat one that is meant to have none.
        QDir(root).removeRecursively();
        // An ASSERT inside a lambda leaves the lambda, not the test, so after a failure here the
        // case still runs on with an incomplete tree.
        const auto make = [&root](const char *pid, const Process &p, const QString &exe) {
            const QString folder = root + QLatin1Char('/') + QLatin1String(pid);
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::link(exe, folder + QStringLiteral("/exe")));
            const auto write = [&folder](const char *name, const QByteArray &text) {
                QFile file(folder + QLatin1Char('/') + QLatin1String(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(text);
            };
            // Both processes carry the name norvo, even the one whose exe link points to /bin/sh,
            // so a match by name instead of by executable would show up below.
            write("stat", QByteArray(pid) + " (norvo) S 1 1 1");
            // The Uid line lists the real, effective, saved and file system ids. All four are
            // equal here, so the outcome does not hang on which of them is read.
            if (p.uid)
                write("status", "Name:\tnorvo\nUid:\t" + QByteArray(p.uid) + "\t" + p.uid + "\t" + p.uid + "\t"
                                    + p.uid + "\nGid:\t100\t100\t100\t100\n");
            if (p.session)
                write("sessionid", p.session);
        };
        make("100", c.self, QStringLiteral("/bin/sh"));
        make("200", c.other, program);
        // A relative link, as in the real /proc: self leads to folder 100, which is how
        // currentProcess() arrives at pid 100.
        ASSERT_TRUE(QFile::link(QStringLiteral("100"), root + QStringLiteral("/self")));
        const std::unique_ptr<ProcessBackend> proc = makeProcFileSystemBackend(root);
        setProcessBackend(proc.get());
        const ProcessInfo self = proc->currentProcess();
        EXPECT_EQ(self.pid, 100);
        EXPECT_EQ(self.uid, 1000);
        EXPECT_EQ(isMainProgramRunning(), c.running);
        // The lookup by executable does not filter by user or session: the process of user 1001 is
        // found too. The filtering belongs to isMainProgramRunning().
        EXPECT_EQ(processesByExecutable(program).size(), 1) << "the process itself is found";
        // The backend is registered by raw pointer and proc dies at the end of this pass, so it
        // has to be unregistered first.
        setProcessBackend(nullptr);
    }
}

TEST(FolderMenuState, InstallFolderMustBeAbsoluteAndHoldTheProgram)
{
    ShellExtSandbox sandbox;
    sandbox.installSuite();
    const QString install = sandbox.installPath();
    QDir().mkpath(sandbox.scratchPath() + QStringLiteral("/empty"));
    QFile data(sandbox.scratchPath() + QStringLiteral("/plain/norvo"));
    QDir().mkpath(sandbox.scratchPath() + QStringLiteral("/plain"));
    // Opening for writing creates the file without execute permission, which makes this folder
    // differ from a real install folder in that one respect. The folder itself must exist by now,
    // as open() does not create it.
    ASSERT_TRUE(data.open(QIODevice::WriteOnly)); // a file, not executable
    data.close();
    struct Case
    {
        QString appPath;
        // The cleaned path without a trailing slash, or empty when the given path is refused. A
        // path to the program itself is refused as well, since a folder is expected.
        QString folder;
    } cases[] = {
        {install + QLatin1Char('/'), install},
        {install, install},
        {install + QStringLiteral("//config/.."), install},
        {QString(), QString()},
        {QStringLiteral("install/"), QString()},
        {QStringLiteral("norvo"), QString()},
        {sandbox.scratchPath() + QStringLiteral("/empty/"), QString()},
        {sandbox.scratchPath() + QStringLiteral("/plain/"), QString()},
        {install + QStringLiteral("/norvo"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.appPath.toStdString());
        sandbox.setAppPath(c.appPath);
        EXPECT_EQ(installFolder(), c.folder) << qPrintable(c.appPath);
        // An empty folder must give an empty program path; simply appending the name would yield
        // "/norvo", an absolute path in the root folder.
        EXPECT_EQ(MakeProgramPath(), c.folder.isEmpty() ? QString() : c.folder + QStringLiteral("/norvo"));
    }
    // Without a usable folder the organiser counts as on and nothing as running.
    sandbox.setAppPath(QStringLiteral("norvo"));
    OneProcess running(install + QStringLiteral("/norvo"));
    EXPECT_TRUE(isOrganiserEnabled());
    EXPECT_FALSE(isMainProgramRunning());
}

// ---- invoking ---------------------------------------------------------------------

TEST(FolderMenuInvoke, WithoutARunningProgramEachEntryStartsItsProgram)
{
    ShellExtSandbox sandbox;
    sandbox.installSuite();
    const QString main = sandbox.installPath() + QStringLiteral("/norvo");
    const QString search = sandbox.installPath() + QStringLiteral("/norvoSearch");
    // Spaces, quotes and non-ASCII characters must reach the program unaltered within one
    // argument, with no quoting added and no splitting at the spaces.
    const QString folder = QStringLiteral("/data/My Files/\"quoted\" 桌面");
    struct Case
    {
        // Offset from the first command id, as in the menu: 3 is the entry shown as 13 when the
        // first id is 10.
        unsigned offset;
        QString program;
        QStringList arguments;
    } cases[] = {
        {0, main, {QStringLiteral("DesktopManager=Enable")}},
        {1, main, {QStringLiteral("DesktopManager=Disable")}},
        {2, search, {}},
        {3, main, {QStringLiteral("NewCustomCard=") + folder}},
    };
    for (const Case &c : cases) {
        testsupport::ProcessRecorder recorder;
        EXPECT_EQ(invokeFolderMenuCommand(c.offset, folder), S_OK) << c.offset;
        ASSERT_EQ(recorder.starts.size(), 1) << c.offset;
        EXPECT_EQ(recorder.starts[0].program, c.program) << c.offset;
        EXPECT_EQ(recorder.starts[0].arguments, c.arguments) << c.offset;
    }
}

TEST(FolderMenuInvoke, BadCommandsStartNothing)
{
    ShellExtSandbox sandbox;
    sandbox.installSuite();
    testsupport::ProcessRecorder recorder;
    EXPECT_EQ(invokeFolderMenuCommand(4, QStringLiteral("/data")), E_INVALIDARG);
    EXPECT_EQ(invokeFolderMenuCommand(0xFFFF, QStringLiteral("/data")), E_INVALIDARG);
    // Offset 3 is a valid command but needs a folder to work on, so an empty one gives E_FAIL, not
    // E_INVALIDARG.
    EXPECT_EQ(invokeFolderMenuCommand(3, QString()), E_FAIL);

    CShellExtClass *object = new CShellExtClass;
    CMINVOKECOMMANDINFO info;
    info.verb = "open"; // a verb text
    EXPECT_EQ(object->InvokeCommand(&info), E_INVALIDARG);
    EXPECT_EQ(object->InvokeCommand(nullptr), E_INVALIDARG);
    // The verb field holds either a text or a command offset. This is the offset form with the
    // first value past the valid range 0 to 3.
    info.verb = commandVerb(4);
    EXPECT_EQ(object->InvokeCommand(&info), E_INVALIDARG);
    object->Release();
    EXPECT_TRUE(recorder.starts.isEmpty());
}

TEST(FolderMenuInvoke, WithoutAUsableInstallFolderNothingIsStarted)
{
    // The suite is deliberately not installed here, so even the absolute scratch path in the list
    // holds no program.
    ShellExtSandbox sandbox;
    for (const QString &appPath :
         QStringList{QString(), QStringLiteral("relative/"), sandbox.scratchPath() + QLatin1Char('/')}) {
        sandbox.setAppPath(appPath);
        testsupport::ProcessRecorder recorder;
        // Every valid command still reports S_OK, so the caller cannot tell from the result that
        // nothing was started.
        for (unsigned offset = 0; offset < 4; ++offset)
            EXPECT_EQ(invokeFolderMenuCommand(offset, QStringLiteral("/data")), S_OK);
        EXPECT_TRUE(recorder.starts.isEmpty()) << qPrintable(appPath);
    }
}

// Plain paths and file URLs for this machine are accepted, with percent escapes decoded as UTF-8:
// %E6%A1%8C becomes 桌. Another host, a broken escape or another scheme leaves the path empty, yet
// Initialize() still succeeds.
TEST(FolderMenuInvoke, InitializeKeepsTheFolderPath)
{
    struct Case
    {
        const char *location; // null: no folder
        QString path;
    } cases[] = {
        {"/home/ann/My Files", QStringLiteral("/home/ann/My Files")},
        {"file:///home/ann/My%20Files/%E6%A1%8C", QStringLiteral("/home/ann/My Files/桌")},
        {"file://localhost/srv", QStringLiteral("/srv")},
        {"file://otherhost/srv", QString()},
        {"file:///bad%zz", QString()},
        {"trash:///", QString()},
        {nullptr, QString()},
    };
    // One object serves all cases, so each call must replace the earlier path: after "/srv", the
    // location on another host has to give an empty path and not the old one.
    CShellExtClass *object = new CShellExtClass;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        ItemIdList *list = c.location ? ItemIdList::create(c.location) : nullptr;
        EXPECT_EQ(object->Initialize(list, nullptr, nullptr), S_OK);
        ItemIdList::free(list); // the object keeps a copy of its own
        EXPECT_EQ(object->folderPath(), c.path) << (c.location ? c.location : "null");
    }
    object->Release();
    // Release() gives up the reference from new; the count of 0 shows that the object is gone and
    // no longer keeps the module loaded.
    EXPECT_EQ(moduleLockCount(), 0);
}

// The main program's channel, served in this process.
TEST(FolderMenuInvoke, RunningProgramGetsTheMessageAndNothingStarts)
{
    ShellExtSandbox sandbox;
    sandbox.installSuite();
    QtLocalPeer server(nullptr, QStringLiteral("NorvoClient"));
    // This peer must be the one that owns the channel. If another process already served that
    // name, the messages would go there and not to the spy.
    ASSERT_FALSE(server.isClient()) << qPrintable(server.errorString());
    QSignalSpy received(&server, &QtLocalPeer::messageReceived);
    struct Case
    {
        unsigned offset;
        // The same text that is passed as the argument when the program has to be started, so both
        // ways ask for the same action.
        QString message;
    } cases[] = {
        {0, QStringLiteral("DesktopManager=Enable")},
        {1, QStringLiteral("DesktopManager=Disable")},
        {3, QStringLiteral("NewCustomCard=/data/My Files")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset);
        testsupport::ProcessRecorder recorder;
        received.clear();
        EXPECT_EQ(invokeFolderMenuCommand(c.offset, QStringLiteral("/data/My Files")), S_OK);
        // The signal may already have arrived during the invoke call. wait() looks for a further
        // signal, so calling it without checking the count first would time out in that case.
        ASSERT_TRUE(received.count() > 0 || received.wait(3000)) << c.offset;
        EXPECT_EQ(received.at(0).at(0).toString(), c.message);
        EXPECT_TRUE(recorder.starts.isEmpty()) << c.offset;
    }
    // The search program does not run: it is started.
    testsupport::ProcessRecorder recorder;
    // Even with the main program's channel open, offset 2 goes to a start of its own, and unlike
    // offset 3 it accepts an empty folder.
    EXPECT_EQ(invokeFolderMenuCommand(2, QString()), S_OK);
    ASSERT_EQ(recorder.starts.size(), 1);
    EXPECT_EQ(recorder.starts[0].program, sandbox.installPath() + QStringLiteral("/norvoSearch"));
}

} // namespace
