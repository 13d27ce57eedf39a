// Handles on real processes: children of the test, which is the only kind
// of process a test ends.

#include "platform/foreignwindows.h"
#include "tests/support/ChildProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Opens a handle through the shared platform object. A null result means that there is no such
// process, so the tests assert on it before using it.
platform::ProcessHandlePtr openProcess(qint64 pid)
{
    return platform::foreignWindows().openProcess(pid);
}

// Links are resolved here because the path read from a running process names the real file: where
// /bin is a link to usr/bin, this holds /usr/bin/sleep.
const QString kSleep = QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath();

} // namespace

TEST(ProcessHandle, ReadsARunningProcess)
{
    testsupport::ChildProcess child(kSleep, {QStringLiteral("30")});
    const platform::ProcessHandlePtr handle = openProcess(child.pid());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->pid(), child.pid());
    EXPECT_TRUE(handle->isRunning());
    // The child sleeps for 30 seconds, so this short wait has to run out and answer false.
    EXPECT_FALSE(handle->waitForExit(50));
    EXPECT_EQ(handle->executablePath(), kSleep);
    EXPECT_TRUE(handle->isExecutableFile(kSleep));
    // Through a link it is still the same file; a copy is another one.
    EXPECT_TRUE(handle->isExecutableFile(QStringLiteral("/bin/sleep")));
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("sleep"));
    ASSERT_TRUE(QFile::copy(kSleep, copy));
    EXPECT_FALSE(handle->isExecutableFile(copy));
    EXPECT_FALSE(handle->isExecutableFile(QString()));

    quint64 memory = 0;
    ASSERT_TRUE(handle->privateMemory(&memory));
    EXPECT_GT(memory, 0u);
    EXPECT_LT(memory, quint64(1) << 30);
    platform::ProcessCpuTimes first, second;
    ASSERT_TRUE(handle->cpuTimes(&first));
    QThread::msleep(20);
    ASSERT_TRUE(handle->cpuTimes(&second));
    // The pause makes the sample time move on strictly. The busy time may stay equal, since a
    // sleeping child need not use the processor between the samples.
    EXPECT_GT(second.sampledAtNs, first.sampledAtNs);
    EXPECT_GE(second.busyNs, first.busyNs);
}

TEST(ProcessHandle, NothingCanBeDoneToAProcessThatHasExited)
{
    testsupport::ChildProcess child(kSleep, {QStringLiteral("30")});
    const platform::ProcessHandlePtr handle = openProcess(child.pid());
    ASSERT_TRUE(handle);
    ASSERT_TRUE(handle->terminate());
    // At once, before its parent has even reaped it.
    EXPECT_TRUE(handle->waitForExit(5000));
    // A child that has exited but is not yet reaped still owns its id, so merely asking whether
    // the id exists would report it as running.
    EXPECT_FALSE(handle->isRunning());
    EXPECT_FALSE(handle->terminate());
    ASSERT_TRUE(child.process.waitForFinished(5000));
    EXPECT_EQ(child.process.exitStatus(), QProcess::CrashExit);

    // Reaped: its id is free to be given to another process, and the handle
    // still refuses everything.
    EXPECT_FALSE(handle->terminate());
    EXPECT_TRUE(handle->executablePath().isEmpty());
    EXPECT_FALSE(handle->isExecutableFile(kSleep));
    quint64 memory = 0;
    EXPECT_FALSE(handle->privateMemory(&memory));
    platform::ProcessCpuTimes times;
    EXPECT_FALSE(handle->cpuTimes(&times));
    EXPECT_TRUE(handle->waitForExit(0));
}

TEST(ProcessHandle, AProgramFileRemovedOrReplacedIsNoLongerItsFile)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("popup"));
    ASSERT_TRUE(QFile::copy(kSleep, program));
    testsupport::ChildProcess child(program, {QStringLiteral("30")});
    const platform::ProcessHandlePtr handle = openProcess(child.pid());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->executablePath(), QFileInfo(program).canonicalFilePath());
    EXPECT_TRUE(handle->isExecutableFile(program));

    ASSERT_TRUE(QFile::remove(program));
    // The expected path is built from the folder, because canonicalFilePath() gives an empty
    // string once the file is gone. Linux adds " (deleted)" to the program link of such a process,
    // and that suffix must not show up here.
    EXPECT_EQ(handle->executablePath(), QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/popup"));
    EXPECT_FALSE(handle->isExecutableFile(program));
    // Another file under the old name is not the program either.
    ASSERT_TRUE(QFile::copy(kSleep, program));
    // Path and content both match again, so neither is enough to tell the two files apart.
    EXPECT_FALSE(handle->isExecutableFile(program));
}

TEST(ProcessHandle, ThisProcessIsNeverEndedAndNoProcessIsNoHandle)
{
    const platform::ProcessHandlePtr self = openProcess(::getpid());
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->isRunning());
    EXPECT_FALSE(self->terminate());
    EXPECT_TRUE(self->isRunning());

    // kill() takes 0 and -1 as groups of processes, not as one. 1 << 40 does not fit a 32-bit id:
    // cut to its low 32 bits it would turn into 0.
    for (qint64 pid : {qint64(0), qint64(-1), qint64(1) << 40})
        EXPECT_FALSE(openProcess(pid)) << pid;
}
