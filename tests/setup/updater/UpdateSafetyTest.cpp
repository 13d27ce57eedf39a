// What the updater does beyond the plain run: it installs nothing outside
// the install folder, asks a running main program to quit through its
// window messages before ending it, registers a new shell extension only
// once every file is in place, and a second updater never cuts a running
// one in the middle of replacing files.

#include "UpdaterFixture.h"

#include "setup/common/CMessageBox.h"
#include "setup/common/SetupUtils.h"

#include "core/UpdateJournal.h"

#include "platform/base/folderpaths.h"
#include "platform/base/registry.h"
#include "platform/windowmessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

namespace {

// The registration test reads this key under LocalMachine and expects the path of the library that
// registered itself as its value.
const char kClassServerKey[] = "Software\\Classes\\CLSID\\{97D8132B-D360-47C9-94D3-FB1FF1E67856}\\InProcServer32";
// Whether the old menu was on is told by this entry: registerOldMenu writes it, and a run without
// it must start no registration.
const char kMenuHandlerKey[] = "Directory\\Background\\shellex\\ContextMenuHandlers\\NorvoMenu";

// The old library's registration, as the suite's extension leaves it.
void registerOldMenu()
{
    // ASSERT_TRUE returns only from this helper, so a failed write marks the test as failed while
    // the calling test still goes on.
    ASSERT_TRUE(platform::Registry::setValue(platform::RegistryHive::ClassesRoot,
                                             QString::fromLatin1(kMenuHandlerKey), QString(),
                                             QStringLiteral("{97D8132B-D360-47C9-94D3-FB1FF1E67856}")));
}

} // namespace

// Names that leave the folder are dropped one by one and logged, while the rest of the description
// stays usable. Names count by where they really lead on disk, with links followed and both kinds
// of slash taken as separators.
TEST(UpdaterSafety, DestinationNamesOutsideTheInstallFolderAreRefused)
{
    UpdaterFolder folder;
    QDir().mkpath(folder.scratch() + QStringLiteral("/outside"));
    // The link sits inside the install folder but leads to a sibling of it, so a name that looks
    // inside by its text can still land outside.
    ASSERT_TRUE(QFile::link(folder.scratch() + QStringLiteral("/outside"), folder.path(QStringLiteral("linked"))));
    struct Case
    {
        const char *name;
        const char *chosen; // null: refused
    };
    // In "data/../../outside.txt" the first ".." only returns to the install folder and the second
    // leaves it, so looking at the start of a name is not enough. The last three entries show that
    // backslashes, a leading "./" and new subfolders are still accepted.
    const Case cases[] = {
        {"/etc/passwd", nullptr},
        {"../outside.txt", nullptr},
        {"data/../../outside.txt", nullptr},
        {"..\\outside.txt", nullptr},
        {"C:\\Windows\\evil.dll", nullptr},
        {"\\\\server\\share\\evil.dll", nullptr},
        {"linked/evil.txt", nullptr},
        {"linked/../new/escaped.txt", nullptr}, // "linked/.." is the scratch folder, not the install folder
        {"linked\\..\\new\\escaped.txt", nullptr},
        {"data\\windows.txt", "data/windows.txt"},
        {"./plain.txt", "plain.txt"},
        {"new/folder/file.txt", "new/folder/file.txt"},
    };
    QList<DescribedFile> files;
    for (const Case &c : cases) {
        const QString n = QString::fromLatin1(c.name);
        QString local = n;
        local.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (c.chosen)
            folder.download(local, "content");
        // The refused names go into the description too, with an MD5 in the same form as the
        // accepted ones, so that the name is all that sets them apart.
        files.append({n, md5Of("content"), false});
    }
    folder.download(QStringLiteral("linked/evil.txt"), "content"); // lands in the scratch folder
    folder.describe(files);
    UpdateJob job;
    job.exePath = folder.exePath();
    // The engine fills the caller's job, which is why job.items can be read after the load without
    // asking the engine for it.
    UpdateEngine engine(job, folder.settings(), 0, quickOptions());
    // The load succeeds although nine of the twelve names are refused; compare the duplicate names
    // in the next test, which fail the whole description.
    EXPECT_EQ(engine.LoadUpdateConfig(), UPDATE_OK);
    QStringList chosen;
    for (const UpdateItem &item : job.items) {
        chosen.append(item.name);
        // The item carries the cleaned name, not the described one: "data\windows.txt" becomes
        // "data/windows.txt", and the destination is the install folder, a slash and that name.
        EXPECT_EQ(item.destinationPath, folder.root() + QLatin1Char('/') + item.name);
    }
    // The accepted items keep the order of the description, and "./plain.txt" has lost its prefix.
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("data/windows.txt"), QStringLiteral("plain.txt"),
                                   QStringLiteral("new/folder/file.txt")}));
    EXPECT_TRUE(
        folder.read(QStringLiteral("cache/updater.log")).contains("[ERROR]refused the file name \"/etc/passwd\""));
    // Cleaned up as text alone, "linked/../new/escaped.txt" would become the harmless looking
    // "new/escaped.txt". On disk "linked" leads to scratch/outside, so ".." is the scratch folder
    // and the file would go to scratch/new.
    EXPECT_FALSE(QFileInfo::exists(folder.scratch() + QStringLiteral("/new"))) << "nothing appears outside";
    // The same rule is checked on the path helper directly, where an empty result means that the
    // name was refused.
    for (const char *name : {"linked/../new/escaped.txt", "linked/evil.txt", "../outside.txt"})
        EXPECT_TRUE(platform::relativeNameInside(folder.root(), QString::fromLatin1(name)).isEmpty()) << name;
}

// Two entries for one file make the description ambiguous, so nothing of it is used. The names are
// compared after cleaning, so different spellings of one path count as duplicates.
TEST(UpdaterSafety, ADescriptionThatNamesOneFileTwiceIsRefusedWhole)
{
    // The pairs differ only in spelling: "sub//./x.dat" loses the doubled slash and the "." and
    // becomes "sub/x.dat", the same as the first name.
    const struct
    {
        const char *first;
        const char *second;
    } cases[] = {
        {"a.dat", "./a.dat"},
        {"a.dat", "a.dat"},
        {"sub/x.dat", "sub\\x.dat"},
        {"sub/x.dat", "sub//./x.dat"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.second);
        // Each turn needs its own folder, because the log is opened in that folder's cache and the
        // check below must not find a line of an earlier turn.
        UpdaterFolder folder;
        folder.installed(QStringLiteral("a.dat"), "old");
        folder.installed(QStringLiteral("sub/x.dat"), "old");
        folder.download(QStringLiteral("a.dat"), "new");
        folder.download(QStringLiteral("sub/x.dat"), "new");
        // The third entry, other.dat, is valid and unique. With it in the list, an empty job.items
        // shows that the whole description was dropped and not just the clashing pair.
        folder.describe({{QString::fromLatin1(c.first), md5Of("new"), false},
                         {QString::fromLatin1(c.second), md5Of("new"), false},
                         folder.newFile(QStringLiteral("other.dat"), "other")});
        UpdateJob job;
        job.exePath = folder.exePath();
        UpdateEngine engine(job, folder.settings(), 0, quickOptions());
        EXPECT_EQ(engine.LoadUpdateConfig(), UPDATE_CONFIG_INVALID);
        EXPECT_TRUE(job.items.isEmpty());
        EXPECT_TRUE(folder.read(QStringLiteral("cache/updater.log")).contains("name one file"));
    }
    // The whole run: nothing moves, the old file stays.
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    FakeProcesses processes;
    UpdaterFolder folder;
    folder.installed(QStringLiteral("a.dat"), "old");
    folder.download(QStringLiteral("a.dat"), "new");
    folder.describe(
        {{QStringLiteral("a.dat"), md5Of("new"), false}, {QStringLiteral("./a.dat"), md5Of("new"), false}});
    UpdaterRun run;
    // The single answer closes the one box this run is expected to need; the checks below then
    // look at what is left on disk.
    runUpdater(run, folder, folder.settings(), quickOptions(), {CMessageBox::ResultOk});
    EXPECT_EQ(run.result, UPDATE_CONFIG_INVALID);
    EXPECT_TRUE(run.moves.isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("a.dat")), "old");
    // A backup would mean that the replacement had begun before the description was found to be
    // invalid.
    EXPECT_FALSE(folder.exists(QStringLiteral("a.dat.bak")));
}

// There is no FakeProcesses here, so a real program is started from the install folder, gets the
// window message and is ended if it stays.
TEST(UpdaterSafety, TheMainProgramIsAskedToQuitThroughItsWindowBeforeItIsEnded)
{
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    struct Case
    {
        const char *what;
        bool stays;
    };
    for (const Case c : {Case{"quits when asked", false}, Case{"ignores the request", true}}) {
        SCOPED_TRACE(c.what);
        UpdaterFolder folder;
        const QString mainProgram = folder.path(QStringLiteral("norvo"));
        // The program has to run from the install folder under the main program's name, since it
        // is looked up by its path.
        ASSERT_TRUE(copyExecutable(QStringLiteral(NORVO_FAKE_MAIN_PROGRAM), mainProgram));
        folder.describe({folder.newFile(QStringLiteral("data/new.txt"), "new")});
        qint64 pid = 0;
        ASSERT_TRUE(platform::startDetached(
            mainProgram, c.stays ? QStringList{QStringLiteral("--stay")} : QStringList(), folder.root(), &pid));
        // A request sent before the program has its window would reach nobody, so the run starts
        // only once the file "listening" is there.
        ASSERT_TRUE(waitFor([&] { return folder.exists(QStringLiteral("listening")); }));
        UpdateEngine::Options options = quickOptions();
        // This replaces the 300 ms of quickOptions so that the two cases can be told apart by
        // time: the program that stays needs at least 6000 ms, the one that quits must be done
        // before 5000 ms.
        options.quitWaitMs = 6000;
        QElapsedTimer timer;
        timer.start();
        UpdaterRun run;
        runUpdater(run, folder, folder.settings(), options, {CMessageBox::ResultOk});
        EXPECT_EQ(run.result, UPDATE_OK);
        // The number of boxes is the same whether the program quits by itself or has to be ended.
        EXPECT_EQ(run.boxes.size(), 1);
        // The whole content is compared, so a second request, which would add another line, fails
        // the test as well.
        EXPECT_EQ(folder.read(QStringLiteral("quit-requests")), QByteArray("quit\n"));
        // Both parts have to hold for a failure. If the system has given the old process id to
        // another program, the first is true, but no process with the main program's path is
        // found.
        EXPECT_FALSE(IsProcessRunning(pid) && FindProcessIdByPath(mainProgram, &pid));
        // A program that quits is not waited for to the end; one that stays
        // is ended once the bounded wait is over.
        // The bound leaves room for a loaded machine: a program that quits
        // is gone long before it.
        if (c.stays)
            EXPECT_GE(timer.elapsed(), 6000);
        else
            EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(folder.read(QStringLiteral("data/new.txt")), QByteArray("new"));
    }
}

// The library is really loaded and writes its own path to the registry, which proves from where it
// was registered and not just that a start was asked for.
TEST(UpdaterSafety, ANewShellExtensionIsRegisteredFromTheInstallFolderOnceEverythingIsInPlace)
{
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    UpdaterFolder folder;
    // The host takes the name regsvr32 in the install folder, where the updater looks for it, and
    // really runs because no FakeProcesses is set.
    ASSERT_TRUE(copyExecutable(QStringLiteral(NORVO_REGISTRATION_HOST), folder.path(QStringLiteral("regsvr32"))));
    QFile library(QStringLiteral(NORVO_FAKE_SHELL_EXTENSION));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    // The real bytes are needed, since the host has to load the installed file; placeholder text
    // would do only where starts are merely recorded.
    const QByteArray bytes = library.readAll();
    folder.installed(QStringLiteral("NorvoMenuShellExtension_1.4.so"), "the old library");
    registerOldMenu();
    // The second library matches by name and has a higher number but lies in a subfolder, so it is
    // installed like any other file and must not be registered.
    folder.describe({folder.newFile(QStringLiteral("NorvoMenuShellExtension_1.5.so"), bytes),
                     folder.newFile(QStringLiteral("plugins/NorvoMenuShellExtension_9.so"), "not registered")});
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), quickOptions(), {});
    ASSERT_EQ(run.result, UPDATE_OK);
    const QString installed = folder.path(QStringLiteral("NorvoMenuShellExtension_1.5.so"));
    // Registration happens in another process that may still be at work when the updater has
    // ended, so the key is waited for and not read just once.
    ASSERT_TRUE(waitFor([&] {
        return platform::Registry::stringValue(platform::RegistryHive::LocalMachine,
                                               QString::fromLatin1(kClassServerKey), QString())
               == installed;
    })) << "the installed library did not register itself";
    // No copy may be left in the temporary folder, as a registration pointing there would break
    // once that folder is emptied.
    EXPECT_FALSE(QDir(QDir::tempPath() + QStringLiteral("/NorvoMenu"))
                     .exists(QStringLiteral("NorvoMenuShellExtension_1.5.so")));
}

// Updating must not turn on a menu the user had switched off: the new library is installed in both
// cases but registered only if the old one was.
TEST(UpdaterSafety, ANewShellExtensionIsRegisteredOnlyWhereTheOldOneWas)
{
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    // The case without the menu comes first, because nothing in this loop takes back the key that
    // registerOldMenu writes.
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "the menu was on" : "the menu was off");
        // Made anew in each turn, so that its list of starts holds only those of the current run.
        FakeProcesses processes;
        UpdaterFolder folder;
        // The content is never run, as FakeProcesses only records the start and reports success.
        folder.writeFile(QStringLiteral("regsvr32"), "host");
        QFile::setPermissions(folder.path(QStringLiteral("regsvr32")), QFile::ReadOwner | QFile::ExeOwner);
        folder.installed(QStringLiteral("NorvoMenuShellExtension_1.4.so"), "the old library");
        if (registered)
            registerOldMenu();
        folder.describe({folder.newFile(QStringLiteral("NorvoMenuShellExtension_1.5.so"), "library")});
        UpdaterRun run;
        runUpdater(run, folder, folder.settings(), quickOptions(), {});
        ASSERT_EQ(run.result, UPDATE_OK);
        EXPECT_TRUE(folder.exists(QStringLiteral("NorvoMenuShellExtension_1.5.so")));
        // Only starts of regsvr32 are gathered, so other programs the updater may start do not
        // disturb the comparison.
        QStringList registrations;
        for (const FakeProcesses::Start &s : processes.starts())
            if (s.program.endsWith(QLatin1String("regsvr32")))
                registrations << s.arguments.join(QLatin1Char(' '));
        EXPECT_EQ(registrations, registered
                                     ? QStringList{QStringLiteral("/s ")
                                                   + folder.path(QStringLiteral("NorvoMenuShellExtension_1.5.so"))}
                                     : QStringList());
    }
}

// Registration depends on the whole update. The library itself could be moved without trouble, but
// the failure of another file takes it back out and keeps it from being registered.
TEST(UpdaterSafety, AFailedUpdateRegistersNoLibrary)
{
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    FakeProcesses processes;
    UpdaterFolder folder;
    folder.writeFile(QStringLiteral("regsvr32"), "host");
    QFile::setPermissions(folder.path(QStringLiteral("regsvr32")), QFile::ReadOwner | QFile::ExeOwner);
    folder.installed(QStringLiteral("norvo"), "old");
    folder.describe({folder.newFile(QStringLiteral("NorvoMenuShellExtension_1.5.so"), "library"),
                     folder.newFile(QStringLiteral("norvo"), "new")});
    const QString failing = folder.tempPath(QStringLiteral("norvo"));
    UpdateEngine::Options options = quickOptions();
    // Every attempt to move the downloaded norvo fails, retries included, while all other moves
    // work, also those that restore the old files. The paths are compared as text, so tempPath has
    // to spell them as the engine does.
    options.moveFile = [failing](const QString &from, const QString &to) {
        return from != failing && MoveFileReplacing(from, to);
    };
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), options, {CMessageBox::ResultNo});
    EXPECT_EQ(run.result, UPDATE_MOVE_FAILED);
    EXPECT_FALSE(folder.exists(QStringLiteral("NorvoMenuShellExtension_1.5.so")));
    // The old program is back under its own name, whichever step the failure came after.
    EXPECT_EQ(folder.read(QStringLiteral("norvo")), QByteArray("old"));
    for (const FakeProcesses::Start &s : processes.starts())
        EXPECT_FALSE(s.program.endsWith(QLatin1String("regsvr32"))) << qPrintable(s.arguments.join(' '));
}

// An install the user may not write is never replaced, also when the
// updater could (root), and neither is a system package; the box says which.
TEST(UpdaterSafety, AFolderTheUserCannotWriteIsNeverReplaced)
{
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    FakeProcesses processes;
    UpdaterFolder folder;
    folder.installed(QStringLiteral("norvo"), "old");
    folder.describe({folder.newFile(QStringLiteral("norvo"), "new"),
                     folder.newFile(QStringLiteral("NorvoMenuShellExtension_1.5.so"), "library")});
    // Kept so that the folder can be made writable again; otherwise its files could not be removed
    // after the test.
    const QFile::Permissions mode = QFile::permissions(folder.root());
    // Only the install folder itself loses its write permission. The folders below it keep theirs,
    // so the downloads and the log in cache still work and the refusal comes from the destination.
    ASSERT_TRUE(QFile::setPermissions(folder.root(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), quickOptions(), {CMessageBox::ResultNo});
    // Restored before the first check, because a failing ASSERT leaves the test at once and would
    // skip it.
    QFile::setPermissions(folder.root(), mode);
    EXPECT_EQ(run.result, UPDATE_NOT_WRITABLE);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_EQ(
        run.boxes[0].text,
        QStringLiteral("更新失败，程序目录没有写入权限！请以有写入权限的用户重试，或至官网下载最新安装包。"));
    EXPECT_EQ(run.boxes[0].okText, QStringLiteral("去官网"));
    EXPECT_EQ(folder.read(QStringLiteral("norvo")), QByteArray("old"));
    EXPECT_FALSE(folder.exists(QStringLiteral("NorvoMenuShellExtension_1.5.so")));
    EXPECT_FALSE(folder.exists(QStringLiteral("norvo.bak")));
    // Neither a backup nor a journal remains, so nothing suggests an interrupted update to a later
    // run.
    EXPECT_FALSE(QFileInfo::exists(updatejournal::journalPath(folder.root())));
}

TEST(UpdaterSafety, ASystemPackageIsLeftToThePackageManager)
{
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    FakeProcesses processes;
    UpdaterFolder folder;
    folder.describe({folder.newFile(QStringLiteral("norvo"), "new")});
    UpdaterSettings settings = folder.settings();
    // Only the destination differs from a normal run. The path alone must decide, since this
    // folder need not exist on the machine, and the last check makes sure the updater did not
    // create it.
    settings.destFolder = QStringLiteral("/usr/lib/norvo");
    UpdaterRun run;
    runUpdater(run, folder, settings, quickOptions(), {CMessageBox::ResultOk});
    // This result differs from UPDATE_NOT_WRITABLE, because trying again as another user would be
    // the wrong advice here.
    EXPECT_EQ(run.result, UPDATE_PACKAGE_MANAGED);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_EQ(run.boxes[0].text,
              QStringLiteral("本机的诺沃宝盒由系统的软件包管理器安装，请通过软件包管理器（如 apt）更新。"));
    EXPECT_EQ(run.boxes[0].okText, QStringLiteral("确定"));
    EXPECT_TRUE(processes.starts().isEmpty()); // no web site
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/lib/norvo")));
}

// The quit request arrives during the first move. The engine only notes it, finishes all the files
// and then lets the window close.
TEST(UpdaterSafety, ASecondUpdaterWaitsUntilTheFilesAreConsistent)
{
    SkinScope skin(SetupProgram::Updater);
    testsupport::FakeDesktopLayer desktop;
    FakeProcesses processes;
    UpdaterFolder folder;
    QList<DescribedFile> files;
    for (int i = 0; i < 4; ++i) {
        const QString n = QStringLiteral("file%1.txt").arg(i);
        folder.installed(n, "old");
        files.append(folder.newFile(n, "new"));
    }
    folder.describe(files);
    // The counters are atomic because the move hook runs on the engine's thread while the window
    // runs on the test's own.
    std::atomic<int> moves{0};
    std::atomic<int> windowGoneDuringMoves{0};
    UpdateEngine::Options options = quickOptions();
    options.moveFile = [&](const QString &from, const QString &to) {
        // The old value is compared, so only the very first move sends the request.
        if (moves++ == 0) {
            // A newer updater starts now and asks this one to end.
            PostQuitToWindow(QStringLiteral("NorvoUpdater"), testWindowTitle());
            // The request reaches the engine through the window's thread;
            // the moves wait for it so that it arrives while they run even
            // when a loaded machine is slow to deliver it.
            QElapsedTimer waited;
            waited.start();
            // The ten second limit makes a request that is never delivered end in a failed check
            // and not in a hanging test.
            while (!UpdateThread::Current()->Engine().QuitDeferred() && waited.elapsed() < 10000)
                QThread::msleep(5);
        }
        // The pause gives a window that wrongly reacts to the request time to vanish before it is
        // looked for; over eight moves it adds about half a second.
        QThread::msleep(60);
        if (platform::findWindows(QStringLiteral("NorvoUpdater"), testWindowTitle()).isEmpty())
            ++windowGoneDuringMoves;
        return MoveFileReplacing(from, to);
    };
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), options, {});
    EXPECT_EQ(run.result, UPDATE_OK);
    EXPECT_EQ(windowGoneDuringMoves.load(), 0);
    EXPECT_TRUE(run.windowClosed);  // it ended once the files were in place
    EXPECT_FALSE(run.finishedPage); // without waiting on its finished page
    // Four files need two moves each, the old one to its .bak name and the new one into place, so
    // a run cut short would count fewer.
    EXPECT_EQ(moves.load(), 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(folder.read(QStringLiteral("file%1.txt").arg(i)), QByteArray("new"));
    EXPECT_FALSE(folder.exists(QStringLiteral("file0.txt.bak")));
}

// The two engines are driven directly, without windows, so that the first can be held inside a
// move for as long as the second tries.
TEST(UpdaterSafety, OnlyOneEngineReplacesFilesAtATime)
{
    testsupport::FakeDesktopLayer desktop;
    FakeProcesses processes;
    UpdaterFolder folder;
    folder.installed(QStringLiteral("a.txt"), "old");
    folder.describe({folder.newFile(QStringLiteral("a.txt"), "new")});
    // inMove tells the test that the first engine is in the middle of a move, and release keeps it
    // there until a permit is given.
    QSemaphore inMove;
    QSemaphore release;
    UpdateJob firstJob;
    firstJob.exePath = folder.exePath();
    UpdateEngine::Options blocking = quickOptions();
    blocking.moveFile = [&](const QString &from, const QString &to) {
        inMove.release();
        release.acquire();
        return MoveFileReplacing(from, to);
    };
    UpdateEngine first(firstJob, folder.settings(), 0, blocking);
    // The description is parsed from bytes read here, so its file stays in place for the second
    // engine.
    ASSERT_EQ(first.ParseUpdateConfig(folder.read(QStringLiteral("cache/update_temp/updateconfig.xml"))),
              UPDATE_OK);
    int firstResult = -1;
    QThread *thread = QThread::create([&] { firstResult = first.ReplaceInstalledFiles(firstJob.items); });
    thread->start();
    // From here on the first engine is known to be replacing files; starting the second any
    // earlier would leave it to chance which of them came first.
    ASSERT_TRUE(inMove.tryAcquire(1, 5000));

    UpdateJob secondJob;
    secondJob.exePath = folder.exePath();
    UpdateEngine second(secondJob, folder.settings(), 0, quickOptions());
    ASSERT_EQ(second.ParseUpdateConfig(folder.read(QStringLiteral("cache/update_temp/updateconfig.xml"))),
              UPDATE_OK);
    // The first engine is still blocked, so the second cannot get its turn and has to give up
    // after the short wait of quickOptions.
    EXPECT_EQ(second.ReplaceInstalledFiles(secondJob.items), UPDATE_MOVE_FAILED);
    EXPECT_TRUE(secondJob.moves.isEmpty()); // it touched nothing

    // The one file takes two moves, backup and placement, and each needs its own permit. With a
    // single permit the thread would stop in the second move and the wait below would never
    // return.
    release.release(2);
    thread->wait();
    delete thread;
    // firstResult is written by the other thread and may be read only now that the wait is over.
    EXPECT_EQ(firstResult, UPDATE_OK);
    EXPECT_EQ(folder.read(QStringLiteral("a.txt")), QByteArray("new"));
}
