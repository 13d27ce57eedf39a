// Desktop entry files: reading them as desktop programs do, names in the
// user's language, what GIO says of an application, the default application
// of mimeapps.list, launching (recorded, for real through GIO, and by D-Bus
// activation on a bus of the test's own) and writing.
#include "platform/base/desktopentry.h"
#include "platform/shell.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RecordingProcesses.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each test a scratch folder and puts back the environment variables that tests change,
// since those belong to the whole process and would carry over into later tests.
class DesktopEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_scratch = m_dir.scratchPath();
        ASSERT_TRUE(QDir().mkpath(m_scratch));
        // Saved here for TearDown: the tests override the language, the desktop name and the
        // search path to get answers that do not depend on the machine.
        m_language = qgetenv("LANGUAGE");
        m_desktop = qgetenv("XDG_CURRENT_DESKTOP");
        m_path = qgetenv("PATH");
    }

    void TearDown() override
    {
        qputenv("LANGUAGE", m_language);
        qputenv("XDG_CURRENT_DESKTOP", m_desktop);
        qputenv("PATH", m_path);
    }

    // Creates a file below the scratch folder, along with its parent folders, and returns the full
    // path. The file is closed on return, so it can be read or run at once.
    QString write(const QString &relative, const QByteArray &content, bool executable = false) const
    {
        const QString path = m_scratch + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
        f.write(content);
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // A program that writes its arguments, one a line, and its working
    // folder to files beside it named after `tag`.
    QString probeProgram(const QString &tag) const
    {
        const QString marker = m_scratch + QLatin1Char('/') + tag;
        // The order inside the script matters. The working folder is written first, the arguments
        // go to a .part file, and the rename comes last. Once the file named after `tag` exists,
        // both results are complete.
        return write(
            tag + QStringLiteral(".sh"),
            QStringLiteral("#!/bin/sh\npwd > '%1.cwd'\nprintf '%s\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n")
                .arg(marker)
                .toUtf8(),
            true);
    }

    // Waits up to 10 seconds for the probe's argument file while the event loop keeps running. If
    // the program never starts, the returned text makes the comparison fail with a readable
    // message. Empty lines are dropped, so an empty argument would not show up here.
    QStringList waitForLines(const QString &tag) const
    {
        const QString marker = m_scratch + QLatin1Char('/') + tag;
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(marker); }, 10000))
            return {QStringLiteral("<never ran>")};
        QFile f(marker);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    testsupport::TempInstallDir m_dir;
    QString m_scratch;
    QByteArray m_language, m_desktop, m_path;
};

TEST_F(DesktopEntryTest, FilesAreReadAsDesktopProgramsReadThem)
{
    struct Case
    {
        const char *what;
        QByteArray text;
        QString key;
        QString value; // null: the entry is invalid
    };
    // The filler alone is exactly 1 MiB, or 1048576 bytes. The header, the keys and the line ends
    // add 34, which puts the file just above the limit.
    const QByteArray big = "[Desktop Entry]\nName=Big\nComment=" + QByteArray(1024 * 1024, 'x') + "\n";
    // An empty string and a null one mean different things in the last column: "" is a valid entry
    // that lacks the key, QString() an entry that is invalid as a whole. In the escapes row the
    // file holds a\sb\nc\\d, which reads as "a b", a line break and "c\d".
    const Case cases[] = {
        {"blanks around key and value", "[Desktop Entry]\nName = App \n", "Name", "App"},
        {"a repeated key keeps its first value", "[Desktop Entry]\nName=First\nName=Second\n", "Name", "First"},
        {"stray lines are skipped", "[Desktop Entry]\nthis is no key\nName=App\n=x\n", "Name", "App"},
        {"keys before the first group are not the entry's", "Name=Outside\n[Desktop Entry]\nIcon=i\n", "Name", ""},
        {"a legacy encoding does not block the file", "[Desktop Entry]\nEncoding=Legacy-Mixed\nName=Old\n", "Name",
         "Old"},
        {"string escapes are undone", "[Desktop Entry]\nComment=a\\sb\\nc\\\\d\n", "Comment", "a b\nc\\d"},
        {"other groups are not read", "[Desktop Action New]\nName=Action\n[Desktop Entry]\nIcon=i\n", "Name", ""},
        {"invalid UTF-8 stays readable", "[Desktop Entry]\nName=Caf\xe9\nIcon=cafe\n", "Icon", "cafe"},
        {"a broken group header starts no group", "[Desktop Entry\nName=Lost\n", "Name", QString()},
        {"no [Desktop Entry] group", "[Desktop Action New]\nExec=/bin/x\n", "Exec", QString()},
        {"files above 1 MiB are not read", big, "Name", QString()},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file name, so no case can see the text of an earlier one.
        const platform::DesktopEntry entry =
            platform::DesktopEntry::fromFile(write(QStringLiteral("read%1.desktop").arg(n++), c.text));
        EXPECT_EQ(entry.isValid(), !c.value.isNull());
        // An invalid entry can still be asked for a value and answers with an empty string.
        EXPECT_EQ(entry.value(c.key), c.value.isNull() ? QString() : c.value);
    }
    // A missing file behaves like an unreadable one: an invalid entry rather than an error to
    // handle.
    EXPECT_FALSE(platform::DesktopEntry::fromFile(m_scratch + QStringLiteral("/missing.desktop")).isValid());
}

TEST_F(DesktopEntryTest, NamesAreInTheUsersLanguageThenChineseThenUntranslated)
{
    // The two Chinese names without a region and for zh_CN differ, so a result shows which of them
    // was chosen.
    const QByteArray all = "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\nName[zh_CN]=文件\n"
                           "Name[zh_TW]=檔案\nName[zh]=文件夹\n";
    struct Case
    {
        const char *language;
        QByteArray text;
        QString name;
    };
    // LANGUAGE is a list separated by colons, tried in order. With "fr:de" French is missing and
    // German is found, so Chinese is not reached. With "fr" alone the zh_CN name wins over plain
    // zh, which is used when it is the only Chinese one. A translation into an unrelated language,
    // such as ja, is passed over in favour of the plain Name.
    const Case cases[] = {
        {"de", all, "Dateien"},
        {"de_AT", all, "Dateien"}, // the language without its country
        {"zh_TW", all, "檔案"},
        {"fr", all, "文件"},       // no French: the program's own language
        {"fr:de", all, "Dateien"}, // the user's second language before Chinese
        {"C", all, "文件"},
        {"fr", "[Desktop Entry]\nName=Files\nName[zh]=文件夹\n", "文件夹"},
        {"fr", "[Desktop Entry]\nName=Files\nName[ja]=ファイル\n", "Files"},
        {"de", "[Desktop Entry]\nName[de]=\nName=Files\n", "Files"}, // an empty translation
        {"de", "[Desktop Entry]\nIcon=x\n", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the entry is read and still in force when the name is asked for, so the test
        // holds whichever of the two steps looks at the variable.
        qputenv("LANGUAGE", c.language);
        const platform::DesktopEntry entry =
            platform::DesktopEntry::fromFile(write(QStringLiteral("name%1.desktop").arg(n++), c.text));
        EXPECT_EQ(entry.name(), c.name);
    }
}

TEST_F(DesktopEntryTest, TypesTerminalActivationAndWhatTheDesktopShows)
{
    // Fixes the desktop name, which the OnlyShowIn and NotShowIn rows are measured against.
    // Without it their result would depend on the session running the tests.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    struct Case
    {
        const char *what;
        QByteArray keys;
        platform::DesktopEntry::Type type;
        bool launchable, shown, terminal, dbus;
    };
    using T = platform::DesktopEntry::Type;
    // Launchable and shown are separate answers. NoDisplay, Hidden and the desktop filters keep an
    // entry out of menus, yet it can still be launched. An application with neither Exec nor D-Bus
    // activation is not launchable and not shown either. Links, directories and unknown types are
    // neither, even if they carry an Exec line.
    const Case cases[] = {
        {"an application", "Type=Application\nExec=sh -c true\n", T::Application, true, true, false, false},
        {"no Type is an application", "Exec=sh -c true\n", T::Application, true, true, false, false},
        {"a terminal program", "Type=Application\nExec=top\nTerminal=true\n", T::Application, true, true, true,
         false},
        {"D-Bus activation without Exec", "Type=Application\nDBusActivatable=true\n", T::Application, true, true,
         false, true},
        {"no Exec, no activation", "Type=Application\nName=x\n", T::Application, false, false, false, false},
        {"NoDisplay", "Type=Application\nExec=sh\nNoDisplay=true\n", T::Application, true, false, false, false},
        {"Hidden", "Type=Application\nExec=sh\nHidden=true\n", T::Application, true, false, false, false},
        {"only for KDE", "Type=Application\nExec=sh\nOnlyShowIn=KDE;\n", T::Application, true, false, false,
         false},
        {"not for GNOME", "Type=Application\nExec=sh\nNotShowIn=GNOME;\n", T::Application, true, false, false,
         false},
        {"a link", "Type=Link\nURL=https://example.org/\n", T::Link, false, false, false, false},
        {"a directory", "Type=Directory\n", T::Directory, false, false, false, false},
        {"a service", "Type=Service\nExec=sh\n", T::Unknown, false, false, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row supplies just the keys that matter; the group header and a name are put in
        // front here.
        const platform::DesktopEntry entry = platform::DesktopEntry::fromFile(
            write(QStringLiteral("kind%1.desktop").arg(n++), "[Desktop Entry]\nName=N\n" + c.keys));
        EXPECT_EQ(entry.type(), c.type);
        EXPECT_EQ(entry.isLaunchable(), c.launchable);
        EXPECT_EQ(entry.isShown(), c.shown);
        EXPECT_EQ(entry.terminal(), c.terminal);
        EXPECT_EQ(entry.dbusActivatable(), c.dbus);
    }
    // Rereads the file written for the link row: that row is the tenth, and counting starts at 0.
    // Adding or moving rows above it changes the number.
    const platform::DesktopEntry link =
        platform::DesktopEntry::fromFile(m_scratch + QStringLiteral("/kind9.desktop"));
    EXPECT_EQ(link.url(), QStringLiteral("https://example.org/"));
}

TEST_F(DesktopEntryTest, TerminalProgramsRunInTheTerminalEmulator)
{
    const QString bin = m_scratch + QStringLiteral("/bin");
    const QString terminal = write(QStringLiteral("bin/x-terminal-emulator"), "#!/bin/sh\n", true);
    // The scratch folder goes in front of the search path, so this terminal emulator is found
    // before one installed on the machine. The rest of the path is kept.
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
    const QString entry = write(QStringLiteral("top.desktop"),
                                "[Desktop Entry]\nType=Application\nName=Top\nExec=top -d 1 %f\nTerminal=true\n");
    // Has to exist before the launch: it records the starts, and the test reads the program and
    // arguments from it.
    testsupport::ProcessRecorder processes;
    const QString a = m_scratch + QStringLiteral("/a"), b = m_scratch + QStringLiteral("/b");
    ASSERT_TRUE(platform::launchDesktopEntry(platform::DesktopEntry::fromFile(entry), {a, b}));
    ASSERT_EQ(processes.starts.size(), 2); // %f: one start a file
    EXPECT_EQ(processes.starts.at(0).program, terminal);
    // The Exec line is split into separate arguments after "-e", with the file in the place of %f.
    // The second start carries the second file instead of both.
    EXPECT_EQ(processes.starts.at(0).arguments, (QStringList{"-e", "top", "-d", "1", a}));
    EXPECT_EQ(processes.starts.at(1).arguments.last(), b);
}

TEST_F(DesktopEntryTest, GioLaunchesTheEntryWithItsFilesInItsFolder)
{
    const QString program = probeProgram(QStringLiteral("launched"));
    // The blank in the folder name checks that Path is taken as a whole, without quoting.
    const QString folder = m_scratch + QStringLiteral("/work folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString entry = write(QStringLiteral("probe.desktop"),
                                "[Desktop Entry]\nType=Application\nName=Probe\nExec=\"" + program.toUtf8()
                                    + "\" --files %F\nPath=" + folder.toUtf8() + "\n");
    const QString spaced = m_scratch + QStringLiteral("/a file.txt");
    // The leading dash belongs to the file name only. As the full path is passed on, the program
    // does not see an argument that begins with a dash.
    const QString other = m_scratch + QStringLiteral("/-dash.txt");
    // The real process backend: GIO starts the program.
    ASSERT_TRUE(platform::shellOpenWith(entry, {spaced, other}));
    // %F puts both files into one start, unlike %f in the terminal test. The blank in "a file.txt"
    // must not split the argument.
    EXPECT_EQ(waitForLines(QStringLiteral("launched")), (QStringList{"--files", spaced, other}));
    // Can be read without another wait, because the probe writes this file before the one
    // waitForLines has just seen. `trimmed` removes the line end that pwd prints.
    QFile cwd(m_scratch + QStringLiteral("/launched.cwd"));
    ASSERT_TRUE(cwd.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(cwd.readAll()).trimmed(), folder);

    // A program that is not installed does not start, and says so.
    const QString missing = write(QStringLiteral("missing.desktop"),
                                  "[Desktop Entry]\nType=Application\nName=M\nExec=/nonexistent/program %F\n");
    EXPECT_FALSE(platform::shellOpenWith(missing, {spaced}));
}

TEST_F(DesktopEntryTest, ActivatableEntriesAreOpenedOverTheSessionBus)
{
    // A bus of its own keeps the call away from the user's session. Where no bus daemon can be
    // started, the test is skipped and not failed.
    testsupport::PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // The three names belong together: D-Bus activation takes the bus name from the entry's file
    // name without ".desktop", and the object path is that name with slashes for dots.
    ASSERT_TRUE(bus.addService(QStringLiteral("org.norvo.LaunchProbe"), QStringLiteral("/org/norvo/LaunchProbe")));
    // Its Exec line would fail: only the D-Bus call can open the file.
    const QString entry = write(QStringLiteral("org.norvo.LaunchProbe.desktop"),
                                "[Desktop Entry]\nType=Application\nName=Probe\nExec=/bin/false %U\n"
                                "DBusActivatable=true\n");
    const QString file = m_scratch + QStringLiteral("/note.txt");
    ASSERT_TRUE(platform::shellOpenWith(entry, {file}));
    // A successful return does not show that the message has reached the service yet, so the test
    // waits for the recorded call with the event loop running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bus.callsOf(QStringLiteral("Open")).isEmpty(); }, 10000));
    const QDBusMessage open = bus.callsOf(QStringLiteral("Open")).first();
    EXPECT_EQ(open.interface(), QStringLiteral("org.freedesktop.Application"));
    EXPECT_EQ(open.path(), QStringLiteral("/org/norvo/LaunchProbe"));
    ASSERT_FALSE(open.arguments().isEmpty());
    EXPECT_EQ(open.arguments().first().toStringList(), QStringList{QUrl::fromLocalFile(file).toString()});
}

TEST_F(DesktopEntryTest, TheDefaultApplicationOfMimeappsListComesFirstAndOpensFiles)
{
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // The test writes entries into this folder, so it first makes sure that the location lies in
    // the temporary tree and not in the user's real applications folder.
    ASSERT_TRUE(apps.startsWith(m_dir.path()) || apps.startsWith(QFileInfo(m_dir.path()).path()))
        << qPrintable(apps);
    const QString program = probeProgram(QStringLiteral("opened"));
    const QByteArray exec = "Exec=\"" + program.toUtf8() + "\" %f\n";
    for (const char *name : {"norvo-alpha", "norvo-beta", "norvo-gamma"}) {
        // Drops the six characters of "norvo-", so "norvo-alpha" is shown as "alpha". The checks
        // below can then tell the displayed name from the file name.
        const QByteArray title = QByteArray(name).mid(6);
        QFile f(apps + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".desktop"));
        ASSERT_TRUE(QDir().mkpath(apps));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nName=" + title + "\n" + exec
                + "MimeType=text/x-norvo-note;\n");
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QFile list(config + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // The default for the note type is the last of the three by name, so it can only come first
    // because of this list. For text/plain the list names norvo-beta, although the entries declare
    // just the note type; this is what the readme.txt step relies on.
    list.write("[Default Applications]\ntext/x-norvo-note=norvo-gamma.desktop;\n"
               "text/plain=norvo-beta.desktop;\n");
    // Flushes the list to disk before the lookups below read it; the object itself stays in scope
    // until the end of the test.
    list.close();

    const platform::DesktopApplication fallback =
        platform::defaultApplicationForMimeType(QStringLiteral("text/x-norvo-note"));
    EXPECT_EQ(fallback.name, QStringLiteral("gamma"));
    EXPECT_TRUE(fallback.isDefault);
    QStringList names;
    for (const platform::DesktopApplication &app :
         platform::applicationsForMimeType(QStringLiteral("text/x-norvo-note"))) {
        // Applications installed on the machine might be reported as well, so entries outside the
        // test's own folder are left out. The star marks the default, which makes order and flag
        // visible in one comparison.
        if (app.entryPath.startsWith(apps))
            names << app.name + (app.isDefault ? QStringLiteral("*") : QString());
    }
    EXPECT_EQ(names, (QStringList{"gamma*", "alpha", "beta"}));

    // Opening a document starts the user's default application.
    const QString note = write(QStringLiteral("readme.txt"), "plain text\n");
    // Here the document itself is passed, not an entry, so the application has to be found through
    // the file's type.
    ASSERT_TRUE(platform::shellOpen(note));
    EXPECT_EQ(waitForLines(QStringLiteral("opened")), QStringList{note});
}

TEST_F(DesktopEntryTest, WrittenEntriesReadBackAsWritten)
{
    // Each argument needs its own care in an Exec line: a blank calls for quoting, "$" and the
    // backslash for escaping, and "%" must not be taken for a field code.
    const QStringList command{QStringLiteral("/opt/my app/run"), QStringLiteral("--name=$HOME"),
                              QStringLiteral("100%"), QStringLiteral("back\\slash")};
    // The values are given unescaped and escaping is left to the writer. Exec is the exception in
    // part: joinDesktopExec does the command quoting, and the escapes for desktop file strings
    // come on top when the entry is written.
    const QList<platform::DesktopEntryKey> keys = {
        {QStringLiteral("Type"), QStringLiteral("Application")},
        {QStringLiteral("Name"), QStringLiteral(" 诺沃 宝盒")},
        {QStringLiteral("Comment"), QStringLiteral("two\nlines\tand a \\")},
        {QStringLiteral("Exec"), platform::joinDesktopExec(command)},
    };
    // Neither "new" nor "folder" exists yet, so the write has to create them.
    const QString path = m_scratch + QStringLiteral("/new/folder/written.desktop");
    QString error;
    ASSERT_TRUE(platform::writeDesktopEntry(path, keys, &error)) << qPrintable(error);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Checks the raw bytes: the keys keep the order given, and the leading blank of the name is
    // written as \s, because plain blanks after "=" are skipped on reading.
    EXPECT_TRUE(f.readAll().startsWith("[Desktop Entry]\nType=Application\nName=\\s诺沃 宝盒\n"));
    const platform::DesktopEntry entry = platform::DesktopEntry::fromFile(path);
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("诺沃 宝盒")); // values are read trimmed
    EXPECT_EQ(entry.value(QStringLiteral("Comment")), QStringLiteral("two\nlines\tand a \\"));
    // Closes the circle: after both layers of escaping are undone, the arguments are the ones the
    // test started with.
    EXPECT_EQ(entry.execArguments(), command);

    // One key changed in a file as other programs write it: its comments,
    // translations and other groups stay, a stray line GLib refuses goes.
    const QString other = write(QStringLiteral("other.desktop"),
                                "# kept\n[Desktop Entry]\nName=Old\nName[de]=Alt\nnot a key\nExec=sh\n\n"
                                "[Desktop Action New]\nName=New\n");
    ASSERT_TRUE(platform::setDesktopEntryValue(other, QStringLiteral("Name"), QStringLiteral("新名字"), &error))
        << qPrintable(error);
    QFile o(other);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    // The whole text is compared, so an unwanted change elsewhere would show. Only the plain Name
    // is new: the German one stays, and so does the Name in the action group. The blank line after
    // "# kept" is added when the file is written out.
    EXPECT_EQ(
        QString::fromUtf8(o.readAll()),
        QStringLiteral(
            "# kept\n\n[Desktop Entry]\nName=新名字\nName[de]=Alt\nExec=sh\n\n[Desktop Action New]\nName=New\n"));
    // A file without a [Desktop Entry] group is refused; the group is not added for it.
    EXPECT_FALSE(platform::setDesktopEntryValue(write(QStringLiteral("group.desktop"), "[Other]\nName=x\n"),
                                                QStringLiteral("Name"), QStringLiteral("y"), &error));

    // The parent of the target is a regular file, so the folder cannot be created. This makes the
    // write fail without relying on permissions, which would not stop a test run as root.
    EXPECT_FALSE(platform::writeDesktopEntry(
        write(QStringLiteral("plain"), "x") + QStringLiteral("/below.desktop"), keys, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
