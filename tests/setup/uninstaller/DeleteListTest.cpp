// The delete lists: the path rule, which items are acted on at all, and
// what the worker deletes for each kind of entry.

#include "UninstallerFixture.h"

#include "setup/uninstaller/DeleteListFile.h"

#include "platform/base/process.h"

#include <QTemporaryDir>

// ItemText is a pure text rule: separators are unified first, then everything up to and including
// the first occurrence of the folder string is dropped. For "/elsewhere/opt/Norvo/x" the folder
// "/opt/Norvo/" is found at index 10, so the ten characters before it go as well and "x" remains.
// A path that does not contain the folder string, final "/" included, comes back uncut, which
// leaves it absolute for IsSafeItem to judge.
TEST(DeleteLists, PathRule)
{
    const QString folder = QStringLiteral("/opt/Norvo/");
    struct Case
    {
        const char *path;
        const char *item;
    };
    const Case cases[] = {
        {"/opt/Norvo/norvo", "norvo"},
        {"norvo", "norvo"},
        {"/opt/Norvo/plugins/a.so", "plugins/a.so"},
        {"\\opt\\Norvo\\data\\x.db", "data/x.db"}, // either separator
        {"/OPT/norvo/norvo", "/OPT/norvo/norvo"},  // another letter case is not cut
        {"/elsewhere/opt/Norvo/x", "x"},           // the first occurrence anywhere
        {"/opt/Norvo", "/opt/Norvo"},              // without the final "/"
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeleteListFile::ItemText(QString::fromUtf8(c.path), folder), QString::fromUtf8(c.item))
            << c.path;
}

// IsSafeItem looks at the disk as well as the text, so the test builds a real folder and a link
// that leads out of the install folder. An item need not exist to pass: "norvo" and
// "real/file.txt" are not created here. What counts is where the item's parent leads, so
// "real/../../x" fails because it climbs to the folder above the install folder.
TEST(DeleteLists, OnlyItemsInsideTheInstallFolderAreActedOn)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Norvo/");
    QDir().mkpath(folder + QStringLiteral("real"));
    QDir().mkpath(dir.path() + QStringLiteral("/outside"));
    // "link/victim.txt" reads like an item below the install folder; just the link on disk shows
    // that it would land in "outside".
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside"), folder + QStringLiteral("link")));
    struct Case
    {
        const char *item;
        bool safe;
    };
    const Case cases[] = {
        {"norvo", true},
        {"real/file.txt", true},
        {"real/*.*", true},
        {"link", true}, // the link itself goes, as a link
        {"link/victim.txt", false},
        {"link/*.*", false},
        {"../outside/victim.txt", false},
        {"real/../../x", false},
        {"/etc/passwd", false},
        {"C:/Windows/x.dll", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeleteListFile::IsSafeItem(QString::fromUtf8(c.item), folder), c.safe) << c.item;
}

TEST(DeleteLists, SectionsAndEntries)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The QFile is closed when the lambda returns, so the text is on disk before Load opens the
    // same path.
    auto write = [&](const char *name, const QByteArray &xml) {
        QFile f(folder + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.write(xml);
    };
    write("a.xml",
          "<Uninstall><Internal><File path=\"one\"/><Dir path=\"" + folder.toUtf8()
              + "sub\"/><File/><File path=\"two\"/></Internal><Internal><File path=\"ignored\"/></Internal>"
                "</Uninstall>");
    const DeleteList a = DeleteListFile::Load(folder + QStringLiteral("a.xml"), "Internal", folder);
    EXPECT_TRUE(a.counts);
    EXPECT_EQ(a.items,
              (QStringList{QStringLiteral("sub/*.*"), QStringLiteral("one"), QString(), QStringLiteral("two")}));
    EXPECT_TRUE(a.processes.isEmpty());
    // Process entries count only with an External section.
    write("b.xml", "<Uninstall><Process><File path=\"norvo\"/></Process></Uninstall>");
    const DeleteList b = DeleteListFile::Load(folder + QStringLiteral("b.xml"), "External", folder);
    EXPECT_FALSE(b.counts);
    EXPECT_TRUE(b.processes.isEmpty());
    // An XML declaration with no root element is a list that does not count, the same result as
    // for a missing file below.
    write("c.xml", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    EXPECT_FALSE(DeleteListFile::Load(folder + QStringLiteral("c.xml"), "External", folder).counts);
    // The External section may be empty: its presence alone makes the list count and lets the
    // Process entries through, unlike in b.xml.
    write("d.xml", "<Uninstall><External/><Process><File path=\"norvo\"/></Process></Uninstall>");
    const DeleteList d = DeleteListFile::Load(folder + QStringLiteral("d.xml"), "External", folder);
    EXPECT_TRUE(d.counts);
    EXPECT_EQ(d.processes, QStringList{QStringLiteral("norvo")});
    EXPECT_FALSE(DeleteListFile::Load(folder + QStringLiteral("missing.xml"), "Internal", folder).counts);
}

namespace {

// Runs the worker over `root` for a window and returns the progress the
// window was told.
QList<int> runWorker(const UninstallRoot &root)
{
    QPointer<CWndMain> window = makeUninstallerWindow(root);
    UninstallRecorder recorder;
    // The filter goes in before the worker starts, so that the first progress value is recorded
    // too. The recorder lives on this function's stack, so it has to be taken out again before the
    // function returns.
    window->PaintManager().AddMessageFilter(&recorder);
    UninstallJob job;
    job.installFolder = root.folder();
    // The survey cannot be delivered, yet the worker still has to report that it is done, which
    // the wait below checks.
    job.surveyUrl = QStringLiteral("https://127.0.0.1:1/client/postLog?type=1"); // nobody listens
    auto *worker = new UninstallWorker(job, window->GetHWND());
    worker->start();
    // EXPECT rather than ASSERT: ASSERT cannot be used in a function that returns a value, and
    // after a timeout the cleanup below still has to run.
    EXPECT_TRUE(runUntil([&] { return recorder.done; }));
    EXPECT_TRUE(UninstallWorker::Finish(30000));
    window->PaintManager().RemoveMessageFilter(&recorder);
    delete window.data();
    return recorder.progress;
}

} // namespace

TEST(DeleteLists, WhatTheWorkerDeletes)
{
    SkinScope skin(SetupProgram::Uninstaller);
    testsupport::FakeDesktopLayer desktop;
    UninstallRoot root;
    const QString folder = root.folder();
    for (const char *f : {"top.txt", "sub/a.txt", "sub/deeper/b.txt", "other/c.txt", "other/d.txt", "Mixed/e.txt",
                          "kept.txt", "unlisted/f.txt", "alone/deep/g.txt", "alone/h.txt"})
        root.write(QString::fromLatin1(f), "x");
    // Targets for the entries that lead out of the install folder: by "..", by an absolute path
    // and through "linkdir". The last lines of the test check that both files are still there.
    root.write(root.scratch() + QStringLiteral("/victim.txt"), "not the suite's");
    root.write(root.scratch() + QStringLiteral("/folder/victim.txt"), "not the suite's");
    // Two links to the same outside folder: "linkdir" is named by the list itself,
    // "sub/inner-link" lies inside a folder that is deleted with its content. Following either one
    // would remove folder/victim.txt.
    ASSERT_TRUE(QFile::link(root.scratch() + QStringLiteral("/folder"), root.path(QStringLiteral("linkdir"))));
    ASSERT_TRUE(
        QFile::link(root.scratch() + QStringLiteral("/folder"), root.path(QStringLiteral("sub/inner-link"))));
    root.write(QStringLiteral("Uninstall.xml"),
               "<Uninstall><Internal>"
               "<Dir path=\""
                   + folder.toUtf8()
                   + "sub\"/>"                           // a folder by its full path
                     "<File path=\"top.txt\"/>"          // a file at the top
                     "<File path=\"other\\c.txt\"/>"     // a file in a folder: only the file goes
                     "<File path=\"alone/deep/g.txt\"/>" // its folders go once empty
                     "<File path=\"alone/h.txt\"/>"
                     "<File path=\""
                   + folder.toUpper().toUtf8()
                   + "kept.txt\"/>" // another letter case
                     "<File path=\"../scratch/victim.txt\"/>"
                     "<File path=\""
                   + root.scratch().toUtf8()
                   + "/victim.txt\"/>"
                     "<File path=\"linkdir/victim.txt\"/>"
                     "<Dir path=\"linkdir\"/>"
                     "</Internal></Uninstall>");
    // This list is read for its External section, so an Internal one alone leaves Mixed untouched.
    root.write(QStringLiteral("Uninstall-Default.xml"),
               "<Uninstall><Internal><Dir path=\"Mixed\"/></Internal></Uninstall>");
    runWorker(root);
    EXPECT_FALSE(root.exists(QStringLiteral("top.txt")));
    // The whole tree goes, "deeper" included, and "inner-link" is removed as a link without
    // touching what it points at.
    EXPECT_FALSE(root.exists(QStringLiteral("sub")));
    EXPECT_FALSE(root.exists(QStringLiteral("other/c.txt")));
    EXPECT_TRUE(root.exists(QStringLiteral("other/d.txt"))); // not listed: the user's, stays with its folder
    // Removing g.txt empties "deep", and once h.txt has gone as well "alone" is empty too. "other"
    // stays because d.txt is still in it.
    EXPECT_FALSE(root.exists(QStringLiteral("alone")));
    EXPECT_TRUE(root.exists(QStringLiteral("kept.txt")));
    EXPECT_TRUE(root.exists(QStringLiteral("Mixed/e.txt"))); // a list without its section is ignored
    EXPECT_TRUE(root.exists(QStringLiteral("unlisted/f.txt")));
    EXPECT_TRUE(root.exists(QStringLiteral("linkdir")));
    // Neither list names itself or the other; the worker removes both on its own account.
    EXPECT_FALSE(root.exists(QStringLiteral("Uninstall.xml")));
    EXPECT_FALSE(root.exists(QStringLiteral("Uninstall-Default.xml")));
    EXPECT_TRUE(QFileInfo::exists(root.scratch() + QStringLiteral("/victim.txt")));
    EXPECT_TRUE(QFileInfo::exists(root.scratch() + QStringLiteral("/folder/victim.txt")));
}

TEST(DeleteLists, ProgressRisesByHalvesPerFileAndStopsAt99)
{
    SkinScope skin(SetupProgram::Uninstaller);
    testsupport::FakeDesktopLayer desktop;
    UninstallRoot root;
    // 150 files at half a point each would take the progress from 35 to 110, so the run is long
    // enough to reach the cap.
    for (int i = 0; i < 150; ++i)
        root.write(QStringLiteral("many/f%1").arg(i), "x");
    root.write(QStringLiteral("Uninstall.xml"),
               "<Uninstall><Internal><Dir path=\"many\"/></Internal></Uninstall>");
    const QList<int> progress = runWorker(root);
    // The folder itself goes too, but adds no progress value: the count below has room for the
    // files alone.
    EXPECT_FALSE(root.exists(QStringLiteral("many")));
    // 0 ... 35 (eight steps), 150 files (35.5, 36, ... capped at 99), 100.
    ASSERT_EQ(progress.size(), 8 + 150 + 1);
    // Indexes 0 to 7 hold the fixed steps, so file k, counted from 1, reports at index 7 + k the
    // value 35 + k/2, rounded down. File 1 gives 35.5, told as 35 a second time: a value is sent
    // per file even when the whole number has not changed.
    EXPECT_EQ(progress.at(8), 35); // 35.5
    EXPECT_EQ(progress.at(9), 36);
    EXPECT_EQ(progress.at(8 + 149), 99);
    // File 128 is the first to reach the cap: 35 + 64 = 99, at index 7 + 128 = 8 + 127. The loop
    // stops before the last element, which is the final 100.
    for (int i = 8 + 127; i < progress.size() - 1; ++i)
        EXPECT_EQ(progress.at(i), 99) << i;
    EXPECT_EQ(progress.last(), 100);
}

TEST(DeleteLists, AProcessEntryStopsTheRunningProgramBeforeFilesGo)
{
    SkinScope skin(SetupProgram::Uninstaller);
    testsupport::FakeDesktopLayer desktop;
    UninstallRoot root;
    const QString program = root.path(QStringLiteral("norvo"));
    // The fake main program writes its marker files next to its own executable, so the copy in the
    // install folder makes "listening" appear under root.
    ASSERT_TRUE(copyExecutable(QStringLiteral(NORVO_FAKE_MAIN_PROGRAM), program));
    qint64 pid = 0;
    // With "--stay" the program records a quit request but does not act on it, so asking alone
    // does not end it and the worker has to stop it. Its own timer ends it after a minute, so a
    // failed test leaves no process behind for long.
    ASSERT_TRUE(platform::startDetached(program, {QStringLiteral("--stay")}, root.folder(), &pid));
    QElapsedTimer t;
    t.start();
    // Waits up to five seconds for the window to be published, so that the worker meets a program
    // that is fully up.
    while (!root.exists(QStringLiteral("listening")) && t.elapsed() < 5000)
        QThread::msleep(20);
    // The empty-section rule applies here as well: without External the Process entry would not
    // count.
    root.write(QStringLiteral("Uninstall-Default.xml"),
               "<Uninstall><External><File path=\"norvo\"/></External><Process><File "
               "path=\"norvo\"/></Process></Uninstall>");
    runWorker(root);
    // Linux lets the file of a running program be deleted, so the missing file below would not
    // show that the process has ended; the pid is checked separately.
    EXPECT_FALSE(IsProcessRunning(pid));
    EXPECT_FALSE(root.exists(QStringLiteral("norvo")));
}

// The user's own suite folders outside the install folder: each goes with
// what is inside; the base folders, the user's other folders and whatever a
// linked suite folder points at stay.
TEST(UserSuiteFolders, GoWithTheirContentAndNothingElse)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.path() + QStringLiteral("/home");
    QList<QPair<QByteArray, QByteArray>> saved;
    // Saves the old value before changing it. A null QByteArray stands for "not set", both for the
    // new value and for the saved one, so a variable that was absent is removed again at the end
    // instead of being left empty.
    auto setEnv = [&](const char *name, const QByteArray &value) {
        saved.append({name, qgetenv(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    setEnv("NORVO_INSTALL_DIR", QByteArray());
    // RemoveUserSuiteFolders takes no argument, so the home and XDG folders are all moved into the
    // temporary tree before the call; otherwise it would work on the folders of the account that
    // runs the tests.
    setEnv("HOME", QFile::encodeName(home));
    setEnv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    setEnv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    setEnv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    setEnv("XDG_STATE_HOME", QFile::encodeName(home + QStringLiteral("/.local/state")));
    auto write = [&](const QString &relative) {
        const QString path = home + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    const QStringList suite = {QStringLiteral(".config/norvo/settings.ini"),
                               QStringLiteral(".config/norvo/private/key"),
                               QStringLiteral(".cache/norvo/update_temp/norvoSearch"),
                               QStringLiteral(".local/share/norvo/todo/todo.db"),
                               QStringLiteral(".local/share/norvo/apps/tool/bin/tool"),
                               QStringLiteral(".local/state/norvo/updater.log")};
    // Near misses: a file whose name merely starts with "norvo", a neighbour inside the data
    // folder, and the content of "elsewhere", which both links below point at.
    const QStringList others = {QStringLiteral(".config/user-dirs.dirs"),
                                QStringLiteral(".config/norvo-notes.txt"),
                                QStringLiteral(".local/share/applications/other.desktop"),
                                QStringLiteral("Desktop/mine.txt"), QStringLiteral("elsewhere/kept.txt")};
    for (const QString &f : suite + others)
        ASSERT_TRUE(write(f)) << qPrintable(f);
    // A link inside a suite folder, and the state folder as a link.
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/elsewhere"), home + QStringLiteral("/.cache/norvo/linked")));
    // Writing updater.log above made this a real folder. It has to go first, because QFile::link
    // does not replace an existing name.
    ASSERT_TRUE(QDir(home + QStringLiteral("/.local/state/norvo")).removeRecursively());
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/elsewhere"), home + QStringLiteral("/.local/state/norvo")));

    RemoveUserSuiteFolders();

    for (const char *folder : {".config/norvo", ".cache/norvo", ".local/share/norvo", ".local/state/norvo"}) {
        const QFileInfo info(home + QLatin1Char('/') + QLatin1String(folder));
        // exists() follows a link and is false for one whose target is gone, so isSymLink() is
        // needed to notice a link that was left behind.
        EXPECT_FALSE(info.exists() || info.isSymLink()) << folder;
    }
    for (const QString &f : others)
        EXPECT_TRUE(QFileInfo::exists(home + QLatin1Char('/') + f)) << qPrintable(f);
    // .cache and .local/state held nothing but the suite's folder, so they are empty now and still
    // have to stay.
    for (const char *base :
         {".config", ".cache", ".local/share", ".local/state", ".local/share/applications", "Desktop"})
        EXPECT_TRUE(QFileInfo(home + QLatin1Char('/') + QLatin1String(base)).isDir()) << base;

    // Undone in reverse order, so that a variable changed twice would end with its oldest value.
    for (auto it = saved.crbegin(); it != saved.crend(); ++it) {
        if (it->second.isNull())
            qunsetenv(it->first.constData());
        else
            qputenv(it->first.constData(), it->second);
    }
}

// The files an install puts below its prefix beside the program folder are
// listed relative to the prefix in their own section, which an update's
// additions to the list keep; the program folder's prefix is found from
// its place below it.
TEST(DeleteLists, ThePrefixFilesHaveTheirOwnSection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = dir.path() + QStringLiteral("/p");
    const QString program = prefix + QStringLiteral("/" NORVO_PROGRAM_DIR);
    ASSERT_TRUE(QDir().mkpath(program));
    // The prefix is what remains when the program folder's fixed tail is taken off, with or
    // without a final "/". A path without that tail gives an empty string.
    EXPECT_EQ(InstallRecord::PrefixOf(program), prefix);
    EXPECT_EQ(InstallRecord::PrefixOf(program + QLatin1Char('/')), prefix);
    EXPECT_TRUE(InstallRecord::PrefixOf(dir.path()).isEmpty());
    const QStringList inPrefix = {QStringLiteral("bin/norvo"), QStringLiteral("share/applications/norvo.desktop"),
                                  QStringLiteral("share/doc/norvo/copyright")};
    ASSERT_TRUE(InstallRecordWriter::WriteLists(program, {QStringLiteral("norvo")}, nullptr, inPrefix));
    const QString list = program + QLatin1Char('/') + InstallRecord::InternalListName();
    // Plays the update: the new name has to join the Internal section and leave the prefix section
    // as it was.
    ASSERT_TRUE(InstallRecord::AppendInstalledFiles(list, {QStringLiteral("NorvoMenuShellExtension_1.5.so")}));
    const DeleteList internal = DeleteListFile::Load(list, "Internal", program + QLatin1Char('/'));
    EXPECT_EQ(internal.items,
              (QStringList{QStringLiteral("norvo"), QStringLiteral("NorvoMenuShellExtension_1.5.so")}));
    // The same file is loaded again with another section and another base: these items are
    // relative to the prefix, not to the program folder.
    const DeleteList beside =
        DeleteListFile::Load(list, InstallRecord::PrefixSectionName(), prefix + QLatin1Char('/'));
    EXPECT_TRUE(beside.counts);
    EXPECT_EQ(beside.items, inPrefix);
}
