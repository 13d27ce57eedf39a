/*
 * Tests the names of crash dumps and the whole path of a crash in a real process. A forked child
 * installs the handler and raises SIGSEGV; the parent then checks the exit code, the dump, the
 * exit step and the arguments given to the reporter. The two processes share nothing but files in
 * a temporary folder, since memory written by the child after the fork is not visible to the
 * parent.
 */
#include "platform/base/crashhandler.h"
#include "platform/base/crashhandler_p.h"
#include "platform/base/processsignals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_hookRan = 0;
int g_hookFd = -1;
// Runs while the process is crashing, so it does no more than set a flag and call `write`, which
// is allowed in a signal handler. The descriptor is opened beforehand, and 8 is the length of
// "restored".
void markHook()
{
    g_hookRan = 1;
    if (g_hookFd >= 0)
        (void)::write(g_hookFd, "restored", 8);
}

// Polls until the file ends in a newline, so a partly written file is not taken for the result.
// Returns an empty array when the time is up.
QByteArray waitForFile(const QString &path, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray data = f.readAll();
            if (data.endsWith('\n'))
                return data;
        }
        QThread::msleep(20);
    }
    return QByteArray();
}

} // namespace

TEST(CrashHandler, DumpFileNames)
{
    EXPECT_EQ(platform::dumpFileName(QString(), 2026, 1, 2, 3, 4, 5), QStringLiteral("20260102-030405.dmp"));
    EXPECT_EQ(platform::dumpFileName(QStringLiteral("search_"), 2026, 12, 31, 23, 59, 59),
              QStringLiteral("search_20261231-235959.dmp"));
}

TEST(CrashHandler, CrashingChildLeavesADumpAndStartsTheReporter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dumps = dir.filePath(QStringLiteral("cache/DumpFile"));
    const QString reporter = dir.filePath(QStringLiteral("Zephra"));
    const QString argsOut = dir.filePath(QStringLiteral("reporter-args.txt"));
    const QString hookOut = dir.filePath(QStringLiteral("hook.txt"));
    {
        QFile script(reporter);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"" + QFile::encodeName(argsOut)
                     + ".tmp\"\n"
                       "echo >> \""
                     + QFile::encodeName(argsOut) + ".tmp\"\nmv \"" + QFile::encodeName(argsOut) + ".tmp\" \""
                     + QFile::encodeName(argsOut) + "\"\n");
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through `_exit`, so it does not run the parent's exit handlers or go on
    // with the test run. Code 99 means the handler was not installed, 98 that the signal had no
    // effect; the handler itself ends with 1.
    if (child == 0) {
        g_hookFd = ::open(QFile::encodeName(hookOut).constData(), O_WRONLY | O_CREAT, 0600);
        platform::CrashHandlerConfig config;
        config.dumpFolder = dumps;
        config.reporterPath = reporter;
        config.reporterArguments =
            QStringList{QStringLiteral("%DUMP%"), QStringLiteral("3.07.009"), QStringLiteral("诺沃宝盒")};
        platform::setExitStep(platform::ExitStep::RestoreDesktop, markHook);
        if (!platform::installCrashHandler(config))
            ::_exit(99);
        ::raise(SIGSEGV);
        ::_exit(98);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);

    const QStringList files = QDir(dumps).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}\\.dmp$")).match(files.first()).hasMatch())
        << files.first().toStdString();
    QFile dump(QDir(dumps).filePath(files.first()));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    EXPECT_TRUE(text.startsWith("signal 11\naddress 0x")) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains("backtrace\n"));

    QFile hook(hookOut);
    ASSERT_TRUE(hook.open(QIODevice::ReadOnly));
    EXPECT_EQ(hook.readAll(), QByteArray("restored"));

    // The reporter may still be running after the child has ended, so its output is waited for.
    // "%DUMP%" must have been replaced by the full path of the dump.
    const QByteArray args = waitForFile(argsOut, 10000);
    EXPECT_EQ(args, QFile::encodeName(QDir(dumps).filePath(files.first())) + "|3.07.009|诺沃宝盒|\n");
}
