// The whole road as a file manager takes it: regsvr32 registers the library,
// NorvoMenuHost finds it through the registered handler, shows the menu for
// each state of the suite and runs an entry, which reaches the running
// program's channel or starts the program.

#include "ShellExtSandbox.h"

#include "core/QtLocalPeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// One finished run of a helper program. The exit code stays -1 when the program crashed or was
// still running at the limit, so no expected code can match by accident.
struct HostOutput
{
    int exitCode = -1;
    QString text;
};

// Runs a program built beside the tests, which inherits this process's environment and with it the
// sandbox. Both output streams are merged into one text, so their lines stay in the order they
// were written.
HostOutput runHost(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(hostProgramPath(program), arguments);
    HostOutput out;
    // The channel's server lives in this process's event loop, so wait in it.
    QElapsedTimer timer;
    timer.start();
    // Each round blocks for at most 20 ms and then delivers pending events, so a QtLocalPeer in
    // the test can take a connection while the host is still running. A plain
    // waitForFinished(30000) would leave that server deaf until the host had ended.
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 30000)
        process.waitForFinished(20), QCoreApplication::processEvents();
    // exitStatus() reads NormalExit while a process is still running, so the state is tested too;
    // a run cut off at 30 seconds keeps -1.
    if (process.exitStatus() == QProcess::NormalExit && process.state() == QProcess::NotRunning)
        out.exitCode = process.exitCode();
    out.text = QString::fromUtf8(process.readAll());
    return out;
}

// The numbers after "command" are the offsets given to --invoke plus one: offset 2 is command 3,
// the search entry. QueryContextMenu reports 4 here as well, although the highest number shown is
// 3.
const char kMenuWithoutOrganiser[] = "QueryContextMenu: 0x00000004\n"
                                     "DllCanUnloadNow: S_OK\n"
                                     "separator\n"
                                     "command 1 \"启用诺沃桌面\" [bitmap 16x16]\n"
                                     "command 3 \"打开诺沃搜索\" [bitmap 16x16]\n"
                                     "separator\n";
// With the organiser running, the enable entry gives way to a submenu, whose entries are indented
// by two spaces. A number belongs to its entry and not to its position, so 4 stands before 2.
const char kMenuWithOrganiser[] = "QueryContextMenu: 0x00000004\n"
                                  "DllCanUnloadNow: S_OK\n"
                                  "separator\n"
                                  "popup \"诺沃桌面\" [bitmap 16x16]\n"
                                  "  command 4 \"从此目录新建分区\" [bitmap 16x16]\n"
                                  "  command 2 \"退出诺沃桌面\" [bitmap 16x16]\n"
                                  "command 3 \"打开诺沃搜索\" [bitmap 16x16]\n"
                                  "separator\n";

// Gives each test a fresh sandbox with the suite installed and the library registered in it.
// m_mainProgram is declared last and so destroyed first, before the folder its program runs from.
class MenuHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sandbox.installSuite();
        // The space in the name shows that the folder travels as one argument through the host and
        // the message.
        m_folder = m_sandbox.scratchPath() + QStringLiteral("/My Files");
        QDir().mkpath(m_folder);
        // gtest skips the test body after a fatal failure in SetUp, so no test runs without a
        // registered handler.
        ASSERT_EQ(runHost(QStringLiteral("regsvr32"), {QStringLiteral("/s"), extensionLibraryPath()}).exitCode, 0);
    }
    void TearDown() override
    {
        // Null in tests that never start the main program. Waiting after the kill lets the process
        // end before the install folder is removed.
        if (m_mainProgram) {
            m_mainProgram->kill();
            m_mainProgram->waitForFinished(5000);
        }
    }
    // The main program as a process running from the install folder: a
    // copy of sleep(1) under its name.
    void startMainProgram()
    {
        const QString path = m_sandbox.installPath() + QStringLiteral("/norvo");
        // installSuite() has already put a recording script here, and QFile::copy does not
        // overwrite. The copy has to be a binary, because a running script has its shell as the
        // executable.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
        m_mainProgram = std::make_unique<QProcess>();
        m_mainProgram->start(path, {QStringLiteral("60")});
        ASSERT_TRUE(m_mainProgram->waitForStarted(5000));
    }
    // Puts the options before the folder, which is the last argument of the host.
    HostOutput menu(const QStringList &extra = {})
    {
        return runHost(QStringLiteral("NorvoMenuHost"), extra + QStringList{m_folder});
    }

    ShellExtSandbox m_sandbox;
    QString m_folder;
    std::unique_ptr<QProcess> m_mainProgram;
};

TEST_F(MenuHost, MenuForEachStateOfTheSuite)
{
    // On (no settings file), main program not running.
    HostOutput out = menu();
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.text, QString::fromUtf8(kMenuWithoutOrganiser));

    startMainProgram();
    m_sandbox.writeSettings("[Desktop]\nEnable=TRUE\n");
    out = menu();
    EXPECT_EQ(out.text, QString::fromUtf8(kMenuWithOrganiser));

    // The main program is still running here, so the setting alone takes the submenu away.
    m_sandbox.writeSettings("[Desktop]\nEnable=false\n");
    EXPECT_EQ(menu().text, QString::fromUtf8(kMenuWithoutOrganiser));

    // Shift held: nothing from the handler.
    out = menu({QStringLiteral("--flags"), QStringLiteral("0x100")});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.text, QStringLiteral("QueryContextMenu: 0x00000000\nDllCanUnloadNow: S_OK\n"));
}

TEST_F(MenuHost, EntryReachesTheRunningProgramsChannel)
{
    startMainProgram();
    QtLocalPeer server(nullptr, QStringLiteral("NorvoClient"));
    // The peer must own the channel; as a client it would receive nothing.
    ASSERT_FALSE(server.isClient()) << qPrintable(server.errorString());
    QSignalSpy received(&server, &QtLocalPeer::messageReceived);
    const HostOutput out = menu({QStringLiteral("--invoke"), QStringLiteral("3")});
    EXPECT_EQ(out.exitCode, 0) << qPrintable(out.text);
    EXPECT_TRUE(out.text.contains(QLatin1String("InvokeCommand: 0x00000000"))) << qPrintable(out.text);
    // The message may already have arrived while runHost() processed events. wait() only sees
    // later signals, so the count is looked at first.
    ASSERT_TRUE(received.count() > 0 || received.wait(3000));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("NewCustomCard=") + m_folder);
}

TEST_F(MenuHost, EntryStartsTheProgramWhenNoneAnswers)
{
    struct Case
    {
        // Zero-based, so "0" is command 1 and "2" is command 3.
        const char *offset;
        const char *program;
        QStringList arguments;
    } cases[] = {
        {"0", "norvo", {QStringLiteral("DesktopManager=Enable")}},
        {"2", "norvoSearch", {}},
    };
    for (const Case &c : cases) {
        m_sandbox.installRecordingProgram(QLatin1String(c.program));
        const HostOutput out = menu({QStringLiteral("--invoke"), QLatin1String(c.offset)});
        EXPECT_TRUE(out.text.contains(QLatin1String("InvokeCommand: 0x00000000"))) << qPrintable(out.text);
        QStringList arguments;
        // The started program may outlive the host, so its record is polled for. The return value
        // tells a start without arguments from no start at all.
        ASSERT_TRUE(m_sandbox.recordedArguments(QLatin1String(c.program), &arguments)) << c.offset;
        EXPECT_EQ(arguments, c.arguments) << c.offset;
    }
}

TEST_F(MenuHost, BadInvocationsAndMissingHandlers)
{
    // Offsets run from 0 to 3, so 4 is the first one out of range and gives E_INVALIDARG.
    HostOutput out = menu({QStringLiteral("--invoke"), QStringLiteral("4")});
    EXPECT_EQ(out.exitCode, 5);
    EXPECT_TRUE(out.text.contains(QLatin1String("InvokeCommand: 0x80070057"))) << qPrintable(out.text);
    EXPECT_EQ(runHost(QStringLiteral("NorvoMenuHost"), {}).exitCode, 1);
    EXPECT_EQ(menu({QStringLiteral("--library"), m_sandbox.scratchPath() + QStringLiteral("/none.so")}).exitCode,
              3);
    // The library loads but does not serve this class, so the code is CLASS_E_CLASSNOTAVAILABLE. A
    // failed call ends the host with 5, a failed load with 3.
    out = menu({QStringLiteral("--library"), extensionLibraryPath(), QStringLiteral("--clsid"),
                QStringLiteral("{00000000-0000-0000-0000-000000000001}")});
    EXPECT_EQ(out.exitCode, 5);
    EXPECT_TRUE(out.text.contains(QLatin1String("QueryContextMenu: 0x80040111"))) << qPrintable(out.text);

    ASSERT_EQ(
        runHost(QStringLiteral("regsvr32"), {QStringLiteral("/s"), QStringLiteral("/u"), extensionLibraryPath()})
            .exitCode,
        0);
    EXPECT_EQ(menu().exitCode, 5); // no handler registered
}

} // namespace
