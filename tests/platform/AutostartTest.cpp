/*
 * Tests the autostart entry that makes the program start at logon, a desktop file under
 * XDG_CONFIG_HOME. The quoting of its Exec line is checked first on its own, because creating an
 * entry and recognising one both depend on it. The other tests work inside a TempInstallDir, which
 * has to exist before a path is asked for. They create, read back, replace and delete the entry,
 * and compare files on disk to show that refused names and failed writes change nothing.
 */
#include "platform/base/autostart.h"
#include "platform/base/atomicfile.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The entry's file name is the task name in lower case: "Norvo" becomes norvo.desktop.
const QString kTask = QStringLiteral("Norvo");

QString entryPath()
{
    // Read at each call and not kept in a constant, because the variable has to be looked up after
    // the test has made its TempInstallDir.
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/norvo.desktop");
}

bool writeEntry(const QByteArray &text)
{
    QDir().mkpath(QFileInfo(entryPath()).path());
    QFile f(entryPath());
    // True only if the whole text was taken. The file is closed when `f` goes out of scope, so the
    // caller can read the entry straight away.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

QByteArray readEntry()
{
    QFile f(entryPath());
    // A missing file and an empty one both give an empty array; tests that care about the
    // difference check for existence.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Autostart, ExecQuotingRoundTrips)
{
    // Each path holds something the Exec syntax treats specially: a blank, quoting characters, "%"
    // as the start of a field code, or shell separators. The empty second argument must survive as
    // an argument and not vanish in the split.
    const QList<QStringList> commands = {
        {QStringLiteral("/opt/norvo/norvo"), QStringLiteral("auto")},
        {QStringLiteral("/opt/my apps/norvo"), QStringLiteral("auto")},
        {QStringLiteral("/opt/a\"b`c$d\\e/norvo"), QStringLiteral("auto")},
        {QStringLiteral("/opt/100%/norvo"), QStringLiteral("auto")},
        {QStringLiteral("/opt/诺沃/norvo"), QStringLiteral("")},
        {QStringLiteral("/opt/semi;colon&(x)/norvo"), QStringLiteral("-x")},
    };
    for (const QStringList &command : commands) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        const QString exec = platform::joinDesktopExec(command);
        EXPECT_FALSE(exec.contains(QLatin1Char('\n')));
        EXPECT_EQ(platform::splitDesktopExec(exec), command) << exec.toStdString();
    }
    // What other programs write: field codes are not part of the command,
    // "\\\\" in a quoted argument is one backslash.
    EXPECT_EQ(platform::splitDesktopExec(QStringLiteral("foo %U --bar")),
              (QStringList{QStringLiteral("foo"), QStringLiteral("--bar")}));
    // The literal stands for four backslashes in the file. Undoing the string escapes leaves two,
    // and undoing the quoting leaves one. The two blanks before "auto" must not produce an empty
    // argument.
    EXPECT_EQ(platform::splitDesktopExec(QStringLiteral("\"/a b/c\\\\\\\\d\"  auto")),
              (QStringList{QStringLiteral("/a b/c\\d"), QStringLiteral("auto")}));
}

TEST(Autostart, EntryUnderTheConfigHomeOnly)
{
    testsupport::TempInstallDir dir;
    EXPECT_EQ(platform::logonTaskPath(kTask), entryPath());
    // An empty path is how a name is refused, both for one that climbs out of the folder and for
    // one made of blanks.
    EXPECT_TRUE(platform::logonTaskPath(QStringLiteral("../evil")).isEmpty());
    EXPECT_TRUE(platform::logonTaskPath(QStringLiteral("  ")).isEmpty());
}

TEST(Autostart, NamesThatLeaveTheFolderAreRefused)
{
    testsupport::TempInstallDir dir;
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Where each name would lead: files that must neither appear nor go.
    QDir(config).mkpath(QStringLiteral("autostart/sub"));
    for (const char *victim : {"victim.desktop", "autostart/sub/victim.desktop", "autostart/..desktop"}) {
        SCOPED_TRACE(victim);
        ASSERT_TRUE(dir.writeFile(config + QLatin1Char('/') + QLatin1String(victim), "mine"));
    }
    // Takes a snapshot of the files as sorted "path=content" lines. It starts one level above the
    // test folder and includes hidden files, so stray files beside the folder show up as well.
    // Sorting is needed because the iterator promises no order.
    auto tree = [&] {
        QStringList files;
        QDirIterator it(dir.path() + QStringLiteral("/.."), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir::cleanPath(it.next());
            QFile f(path);
            files << path + QLatin1Char('=') + QString::fromUtf8(f.open(QIODevice::ReadOnly) ? f.readAll() : "?");
        }
        files.sort();
        return files;
    };
    const QStringList before = tree();
    for (const char *name :
         {"../victim", "sub/victim", "a/../../victim", "/tmp/victim", "..", ".hidden", " ../victim "}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(platform::logonTaskPath(QLatin1String(name)).isEmpty());
        EXPECT_FALSE(platform::createLogonTask(QLatin1String(name), QStringLiteral("/opt/norvo/norvo")));
        // Deleting reports failure for a refused name, whereas a valid name without an entry
        // counts as success, as the next test shows.
        EXPECT_FALSE(platform::deleteLogonTask(QLatin1String(name)));
        EXPECT_FALSE(platform::taskPointsToExecutable(QLatin1String(name), QStringLiteral("/opt/norvo/norvo")));
    }
    EXPECT_EQ(tree(), before);
}

TEST(Autostart, CreatePointsReplacesAndDeletes)
{
    testsupport::TempInstallDir dir;
    const QString exe = dir.filePath(QStringLiteral("my norvo/norvo"));
    EXPECT_FALSE(platform::taskPointsToExecutable(kTask, exe));
    EXPECT_TRUE(platform::deleteLogonTask(kTask)); // nothing there: still fine

    ASSERT_TRUE(platform::createLogonTask(kTask, exe));
    // Creating twice must replace the entry and leave a single file in the folder.
    ASSERT_TRUE(platform::createLogonTask(kTask, exe));
    EXPECT_EQ(QDir(QFileInfo(entryPath()).path()).entryList(QDir::Files),
              QStringList{QStringLiteral("norvo.desktop")});
    const QByteArray text = readEntry();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("Exec=" + platform::joinDesktopExec({exe, QStringLiteral("auto")}).toUtf8() + "\n"));
    // TryExec holds the plain path, without the quoting that the blank in "my norvo" calls for in
    // Exec.
    EXPECT_EQ(platform::DesktopEntry::fromFile(entryPath()).value(QStringLiteral("TryExec")), exe);
    EXPECT_FALSE(text.contains("Icon=")); // none asked for
    ASSERT_TRUE(platform::createLogonTask(kTask, exe, QStringLiteral("norvo")));
    const QByteArray withIcon = readEntry();
    EXPECT_EQ(platform::DesktopEntry::fromFile(entryPath()).icon(), QStringLiteral("norvo"));
    EXPECT_TRUE(platform::taskPointsToExecutable(kTask, exe));
    // The same path in other letters counts, as a different program does not.
    EXPECT_TRUE(platform::taskPointsToExecutable(kTask, exe.toUpper()));
    EXPECT_FALSE(platform::taskPointsToExecutable(kTask, dir.filePath(QStringLiteral("other/norvo"))));

    // A disk that refuses the new entry leaves the old one whole.
    platform::setWriteFaultForTesting(platform::WriteFault::DiskFull, 10);
    EXPECT_FALSE(platform::createLogonTask(kTask, dir.filePath(QStringLiteral("other/norvo"))));
    platform::setWriteFaultForTesting(platform::WriteFault::None);
    EXPECT_EQ(readEntry(), withIcon);
    EXPECT_EQ(QDir(QFileInfo(entryPath()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("norvo.desktop")});

    ASSERT_TRUE(platform::deleteLogonTask(kTask));
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_FALSE(platform::taskPointsToExecutable(kTask, exe));
}

TEST(Autostart, EntriesThatDoNotRunThisProgram)
{
    testsupport::TempInstallDir dir;
    const QString exe = QStringLiteral("/opt/norvo/norvo");
    struct Case
    {
        const char *text;
        // Whether the entry counts as switched on for `exe`.
        bool on;
    };
    // The accepted rows show that Type may be missing, that the path may be quoted and that blanks
    // around "=" do not matter. Among the others, the right command is not enough: Hidden, the
    // GNOME switch or the wrong group turns the entry off.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/opt/norvo/norvo auto\n", true},
        {"[Desktop Entry]\nExec = \"/opt/norvo/norvo\" auto\n", true},
        {"[Desktop Entry]\nExec=/opt/other/norvo auto\n", false},
        {"[Desktop Entry]\nExec=/opt/norvo/norvo auto\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/opt/norvo/norvo auto\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Other Group]\nExec=/opt/norvo/norvo auto\n", false},
        {"[Desktop Entry]\nExec=\n", false},
        {"garbage\x01\x02", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(writeEntry(c.text));
        EXPECT_EQ(platform::taskPointsToExecutable(kTask, exe), c.on) << c.text;
    }
    // Switching on over an entry of another program replaces it.
    ASSERT_TRUE(writeEntry("[Desktop Entry]\nExec=/opt/other/norvo auto\nHidden=true\n"));
    // The old Hidden=true has to go together with the old command. If it stayed, the entry would
    // count as off, like the Hidden row above.
    ASSERT_TRUE(platform::createLogonTask(kTask, exe));
    EXPECT_TRUE(platform::taskPointsToExecutable(kTask, exe));
    EXPECT_FALSE(readEntry().contains("/opt/other"));
}
