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

class NorvoProcesses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = QCoreApplication::applicationDirPath() + QStringLiteral("/norvo");
        if (!QFileInfo(m_program).isExecutable())
            GTEST_SKIP() << "the norvo program is not built";
        QDir root(m_dir.path());
        m_env = testsupport::programSandbox(root.path());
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
        testsupport::endProcesses(m_started);
        // A relaunched instance is not our child: find it by its environment.
        for (qint64 pid : relaunchedPids())
            ::kill(pid_t(pid), SIGKILL);
    }

    QProcess *start(const QStringList &arguments)
    {
        auto *p = new QProcess;
        p->setProcessEnvironment(m_env);
        p->setProgram(m_program);
        p->setArguments(arguments);
        p->start();
        m_started.append(p);
        return p;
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
            result << QString::number(o.value(QStringLiteral("eventId")).toInt()) + QLatin1Char(' ')
                          + o.value(QStringLiteral("context")).toObject().value(QStringLiteral("comment")).toString();
        }
        return result;
    }

    bool waitForEvents(int n, int ms = 15000) const
    {
        QElapsedTimer t;
        t.start();
        while (m_server.requests().size() < n && t.elapsed() < ms)
            QThread::msleep(50);
        return m_server.requests().size() >= n;
    }

    QTemporaryDir m_dir;
    std::mutex m_bodiesMutex; // the server's thread appends
    QList<QByteArray> m_bodies;
    testsupport::TestHttpsServer m_server; // after what its handler uses
    testsupport::TestRsaKeyPair m_keys;
    QString m_program;
    QString m_socket;
    QProcessEnvironment m_env;
    QList<QProcess *> m_started;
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
    EXPECT_TRUE(log.contains(QStringLiteral("message from another instance: \"NewCustomCard=/home/u/我的 文件夹\"").toUtf8()))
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
