// The real program in subprocesses: forwarding to the running instance, the
// silent relaunch of autostart and the self-restart start. Every process gets
// its own install folder, runtime folder and temporary folder, so the channel
// never meets an instance the user runs, and its usage events go to a local
// HTTPS server.
#include "core/QtLocalPeer.h"
#include "platform/windowmessages.h"
#include "tests/support/ProgramSandbox.h"
#include "tests/support/ProgramWindows.h"
#include "tests/support/TestHttpsServer.h"
#include "tests/support/TestRsaKeyPair.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <mutex>
#include <sys/types.h>

namespace {

class NorvoProcesses : public testsupport::ProgramProcesses
{
protected:
    NorvoProcesses()
        : ProgramProcesses(QStringLiteral("norvo"))
    {}

    void SetUp() override
    {
        ProgramProcesses::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir root(m_dir.path());
        // The main window reports received messages in its debug output.
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("norvo.mainwindow.debug=true"));
        m_socket = root.filePath(QStringLiteral("run/")) + QtLocalPeer::pipeName(QStringLiteral("NorvoClient"));

        m_server.server().Post("/client/postLog", [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard<std::mutex> lock(m_bodiesMutex);
                m_bodies.append(QByteArray::fromStdString(req.body));
            }
            res.set_content("{\"code\":0}", "application/json");
        });
        ASSERT_TRUE(m_server.start());
        const QString keyFile = root.filePath(QStringLiteral("install/config/server.pem"));
        QFile key(keyFile);
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        key.write(m_keys.publicKeyPem());
        key.close();
        QFile ini(root.filePath(QStringLiteral("install/config/settings.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Server]\nApiHost=127.0.0.1:" + QByteArray::number(m_server.port()) + "\nPublicKeyFile="
                  + QFile::encodeName(keyFile) + "\nCaBundle=" + QFile::encodeName(m_server.caFile()) + "\n");
        // No index build of the search program behind the test's back.
        ini.write("[Generals]\nAutoInitSearchIndex=false\n");
    }

    void TearDown() override
    {
        ProgramProcesses::TearDown();
        // A relaunched instance is not our child: find it by its environment.
        for (qint64 pid : relaunchedPids())
            ::kill(pid_t(pid), SIGKILL);
    }

    bool waitForServer(int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QLocalSocket s;
            s.connectToServer(m_socket);
            if (s.waitForConnected(200))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Sends one framed message; true when the instance answered "ack".
    bool send(const QString &text)
    {
        QLocalSocket s;
        s.connectToServer(m_socket);
        if (!s.waitForConnected(3000))
            return false;
        const QByteArray utf8 = text.toUtf8();
        QByteArray frame(4, '\0');
        qToBigEndian<quint32>(quint32(utf8.size()), frame.data());
        s.write(frame + utf8);
        s.waitForBytesWritten(3000);
        QByteArray reply;
        while (reply.size() < 3 && s.waitForReadyRead(3000))
            reply += s.readAll();
        return reply == "ack";
    }

    // Processes of the program that run with this test's folders.
    QList<qint64> relaunchedPids() const
    {
        QList<qint64> pids;
        const QByteArray marker = "TMPDIR=" + QFile::encodeName(m_env.value(QStringLiteral("TMPDIR")));
        const QString exe = QFileInfo(m_program).canonicalFilePath();
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != exe)
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(marker))
                pids.append(pid);
        }
        return pids;
    }

    // The usage events that reached the server, decrypted: "<event id> <comment>".
    QStringList events()
    {
        std::lock_guard<std::mutex> lock(m_bodiesMutex);
        QStringList result;
        for (const QByteArray &body : qAsConst(m_bodies)) {
            const QJsonObject o = QJsonDocument::fromJson(m_keys.decryptBase64(body)).object();
            result
                << QString::number(o.value(QStringLiteral("eventId")).toInt()) + QLatin1Char(' ')
                       + o.value(QStringLiteral("context")).toObject().value(QStringLiteral("comment")).toString();
        }
        return result;
    }

    bool waitForEvents(int n, int ms = 15000) const
    {
        QElapsedTimer t;
        t.start();
        // Usage events only: the program fetches its notices as well.
        const auto events = [this] {
            int count = 0;
            for (const testsupport::RecordedRequest &r : m_server.requests())
                count += r.path == "/client/postLog" ? 1 : 0;
            return count;
        };
        while (events() < n && t.elapsed() < ms)
            QThread::msleep(50);
        return events() >= n;
    }

    std::mutex m_bodiesMutex; // the server's thread appends
    QList<QByteArray> m_bodies;
    testsupport::TestHttpsServer m_server; // after what its handler uses
    testsupport::TestRsaKeyPair m_keys;
    QString m_socket;
};

} // namespace

TEST_F(NorvoProcesses, SecondStartForwardsItsArgumentAndExits)
{
    QProcess *first = start({});
    ASSERT_TRUE(waitForServer()) << first->readAllStandardError().toStdString();

    QProcess *second = start({QStringLiteral("NewCustomCard=/home/u/我的 文件夹")});
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    QProcess *third = start({QStringLiteral("auto"), QStringLiteral("x")});
    ASSERT_TRUE(third->waitForFinished(15000));
    EXPECT_EQ(third->exitCode(), 0);

    // The first instance got both messages, exactly as sent.
    QByteArray log;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !log.contains("\"active\"")) {
        first->waitForReadyRead(100);
        log += first->readAllStandardError();
    }
    EXPECT_TRUE(log.contains(
        QStringLiteral("message from another instance: \"NewCustomCard=/home/u/我的 文件夹\"").toUtf8()))
        << log.toStdString();
    EXPECT_TRUE(log.contains("message from another instance: \"active\"")) << log.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(NorvoProcesses, SoleSelfRestartRunsBesideARunningInstance)
{
    start({});
    ASSERT_TRUE(waitForServer());
    QProcess *restart = start({QStringLiteral("SELF_RESTART")});
    EXPECT_FALSE(restart->waitForFinished(1500)); // it stays, as a full instance
    EXPECT_EQ(restart->state(), QProcess::Running);
}

TEST_F(NorvoProcesses, AutostartWithTheOrganiserOnRelaunchesSilently)
{
    QFile ini(m_env.value(QStringLiteral("NORVO_INSTALL_DIR")) + QStringLiteral("/config/settings.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("[Desktop]\nEnable=true\n");
    ini.close();

    QProcess *autostarted = start({QStringLiteral("auto")});
    ASSERT_TRUE(autostarted->waitForFinished(15000));
    // The loop ends with 1001; a process status keeps its low eight bits.
    EXPECT_EQ(autostarted->exitCode(), 1001 & 0xFF);

    // The relaunched process is the running instance now and answers.
    ASSERT_TRUE(waitForServer()) << autostarted->readAllStandardError().toStdString();
    EXPECT_TRUE(send(QStringLiteral("active")));
    EXPECT_EQ(relaunchedPids().size(), 1);
}

TEST_F(NorvoProcesses, OrganiserSwitchesAreReportedOnceTheWindowRuns)
{
    // Switched on by the command line before the reporter runs: not reported.
    start({QStringLiteral("DesktopManager=Enable")});
    ASSERT_TRUE(waitForServer());
    ASSERT_TRUE(send(QStringLiteral("DesktopManager=Disable")));
    ASSERT_TRUE(send(QStringLiteral("DesktopManager=Disable"))); // no change, no event
    ASSERT_TRUE(send(QStringLiteral("DesktopManager=Enable")));

    ASSERT_TRUE(waitForEvents(3));
    QThread::msleep(300);
    EXPECT_EQ(events(), QStringList({QStringLiteral("101000 主程序启动"), QStringLiteral("102005 关闭桌面管理"),
                                     QStringLiteral("102005 开启桌面管理")}));
}

TEST_F(NorvoProcesses, TheUninstallersQuitRequestEndsTheProgramWithZeroInOrder)
{
    QProcess *program = start({});
    ASSERT_TRUE(waitForServer()) << program->readAllStandardError().toStdString();

    // Look for the program's windows as the uninstaller does, in its runtime folder.
    const QString runtime = m_env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    const QList<platform::RemoteWindow> windows =
        testsupport::findProgramWindows(runtime, QStringLiteral("norvo"));
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.first().pid, program->processId());
    EXPECT_TRUE(testsupport::sendUninstallerQuit(runtime, windows.first()));

    ASSERT_TRUE(program->waitForFinished(10000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0); // ended in order, not by the watchdog
    const QString log = QString::fromUtf8(program->readAllStandardError());
    QStringList steps;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(QLatin1String("quit step: "));
        if (at >= 0)
            steps << line.mid(at + int(qstrlen("quit step: "))).trimmed();
    }
    EXPECT_EQ(steps, QStringList({QStringLiteral("restore desktop icons"), QStringLiteral("start watchdog"),
                                  QStringLiteral("stop usage events"), QStringLiteral("stop desktop monitor"),
                                  QStringLiteral("hide windows"), QStringLiteral("close desktop host"),
                                  QStringLiteral("close dialogs"), QStringLiteral("close database"),
                                  QStringLiteral("wait desktop monitor"), QStringLiteral("wait desktop host"),
                                  QStringLiteral("wait usage events"), QStringLiteral("wait database"),
                                  QStringLiteral("exit")}))
        << log.toStdString();
}

TEST_F(NorvoProcesses, FileManagersFolderMenuOpensTheNewPartitionDialog)
{
    // What a file manager runs for "从此目录新建分区" (its hook calls the
    // folder-menu command with the folder), against the registered library.
    const QString bin = QCoreApplication::applicationDirPath();
    const QString regsvr32 = bin + QStringLiteral("/regsvr32");
    const QString command = bin + QStringLiteral("/NorvoFolderMenu");
    const QString library = bin + QStringLiteral("/NorvoMenuShellExtension.so");
    if (!QFileInfo(regsvr32).isExecutable() || !QFileInfo(command).isExecutable() || !QFileInfo::exists(library))
        GTEST_SKIP() << "the menu extension and its hosts are not built";
    const QString folder = m_dir.filePath(QStringLiteral("我的 \"文件夹\""));
    ASSERT_TRUE(QDir().mkpath(folder));

    QProcess *program = start({QStringLiteral("DesktopManager=Enable")});
    ASSERT_TRUE(waitForServer()) << program->readAllStandardError().toStdString();
    const auto runInSandbox = [this](const QString &path, const QStringList &arguments, QByteArray *errors) {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(path, arguments);
        if (!process.waitForFinished(15000))
            return -1;
        *errors = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QByteArray errors;
    ASSERT_EQ(runInSandbox(regsvr32, {QStringLiteral("/s"), library}, &errors), 0) << errors.toStdString();
    EXPECT_EQ(runInSandbox(command, {QStringLiteral("--invoke"), QStringLiteral("3"), folder}, &errors), 0)
        << errors.toStdString();

    // The new-partition dialog reports itself when it opens.
    QElapsedTimer t;
    t.start();
    while (!events().contains(QStringLiteral("102010 打开自定义分区弹窗")) && t.elapsed() < 15000)
        QThread::msleep(50);
    EXPECT_TRUE(events().contains(QStringLiteral("102010 打开自定义分区弹窗")))
        << events().join(QLatin1Char('\n')).toStdString();
    QByteArray log;
    t.restart();
    while (t.elapsed() < 5000 && !log.contains("NewCustomCard=")) {
        program->waitForReadyRead(100);
        log += program->readAllStandardError();
    }
    // The folder arrives whole (the log quotes it, escaping its quotes).
    const QString logged = QString(folder).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    EXPECT_TRUE(
        log.contains(QStringLiteral("message from another instance: \"NewCustomCard=%1\"").arg(logged).toUtf8()))
        << log.toStdString();
}

// Under a Wayland session (WAYLAND_DISPLAY set, no platform chosen) the
// program needs XWayland: without DISPLAY it says so and ends with 1.
TEST_F(NorvoProcesses, AWaylandSessionWithoutXWaylandEndsWithOne)
{
    m_env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-norvo-test"));
    m_env.remove(QStringLiteral("DISPLAY"));
    m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess *p = start({});
    ASSERT_TRUE(p->waitForFinished(15000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 1);
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("需要 X11 显示"))) << err.toStdString();
    // It ended before it wrote anything.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("install/config/settings.ini.bak"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("install/cache"))));
}

// With XWayland it runs on X11 and says once, in a box, what cannot work
// there; the next start says nothing more.
TEST_F(NorvoProcesses, AWaylandSessionWithXWaylandRunsOnX11AndSaysSoOnce)
{
    // A private X server stands in for XWayland.
    QProcess xserver;
    xserver.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x800x24")});
    if (!xserver.waitForStarted(5000))
        GTEST_SKIP() << "Xvfb is not installed";
    QByteArray number;
    while (!number.contains('\n') && xserver.state() == QProcess::Running && xserver.waitForReadyRead(10000))
        number += xserver.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
    m_env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(number.trimmed()));
    m_env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-norvo-test"));
    m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QString marker = m_dir.filePath(QStringLiteral("install/cache/xwayland-notice-shown"));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        QProcess *p = start({});
        // The Wayland backend would fail on the made-up WAYLAND_DISPLAY: a
        // program that answers on its channel runs on X11.
        ASSERT_TRUE(waitForServer(20000)) << p->readAllStandardError().toStdString();
        QByteArray log;
        QElapsedTimer t;
        t.start();
        // The box is asked for as the event loop starts: once the main
        // window has answered a message, it would have been.
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_env.value(QStringLiteral("XDG_RUNTIME_DIR"))));
        bool answered = false;
        while (!answered && t.elapsed() < 15000) {
            for (const platform::RemoteWindow &w : platform::findWindows(QStringLiteral("norvo"), QString(), 500))
                answered = answered || platform::sendWindowMessage(w, platform::WindowMessage(), 5000);
            p->waitForReadyRead(50);
            log += p->readAllStandardError();
        }
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        ASSERT_TRUE(answered);
        while (run == 0 && t.elapsed() < 15000 && !log.contains("telling the user")) {
            p->waitForReadyRead(100);
            log += p->readAllStandardError();
        }
        log += p->readAllStandardError();
        EXPECT_TRUE(log.contains("running on X11 through XWayland")) << log.toStdString();
        EXPECT_EQ(log.contains("telling the user what cannot work through XWayland"), run == 0)
            << log.toStdString();
        EXPECT_TRUE(QFileInfo::exists(marker));
        EXPECT_EQ(p->state(), QProcess::Running);
        testsupport::endProcesses(m_started);
    }
    xserver.terminate();
    xserver.waitForFinished(5000);
}
