// The shutdown watchdog for real, in child processes: this test program is
// started again with one of the child tests below, which builds a main window
// whose desktop host hangs in its quit step.
#include "tests/mainwindow/MainWindowFixture.h"

#include "core/Manager/QSqliteManager.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdlib>

namespace {

const char kChildVariable[] = "NORVO_WATCHDOG_CHILD";

// A host whose wait for its worker threads takes `hangMs`.
class HangingHost : public RecordingDesktopHost
{
public:
    explicit HangingHost(int hangMs)
        : m_hangMs(hangMs)
    {}
    void waitWorkerThreads() override { QThread::msleep(static_cast<unsigned long>(m_hangMs)); }

private:
    int m_hangMs;
};

struct ChildRun
{
    bool finished = false;
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QByteArray output;
};

ChildRun runChild(const char *mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(mode));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The quit's steps are debug lines of the main window's category.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("norvo.mainwindow.debug=true"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ShutdownWatchdogChild.Run")});
    QElapsedTimer timer;
    timer.start();
    ChildRun run;
    run.finished = child.waitForFinished(30000);
    run.elapsedMs = timer.elapsed();
    run.exitCode = child.exitCode();
    run.output = child.readAll();
    if (!run.finished)
        child.kill();
    return run;
}

std::atomic<qint64> g_holdUntil{0};
QElapsedTimer g_clock;

bool holdForAWhile()
{
    return g_clock.elapsed() < g_holdUntil.load();
}

using ShutdownWatchdogChild = MainWindowTest;

} // namespace

// Runs only as the child of the tests below; ends the process itself.
TEST_F(ShutdownWatchdogChild, Run)
{
    const QByteArray mode = qgetenv(kChildVariable);
    if (mode.isEmpty())
        GTEST_SKIP() << "runs only as a child process";
    ShutdownWatchdog::setStarterForTests(nullptr); // the real one
    if (mode == "hold") {
        // The database closes for 1.5 s; the watchdog's 200 ms are over long before.
        g_clock.start();
        g_holdUntil = 1500;
        ASSERT_TRUE(ShutdownWatchdog::start(200, 1460, &holdForAWhile));
        QThread::sleep(20);
        std::_Exit(3);
    }
    HangingHost host(mode == "restart" ? 4000 : 20000);
    s_host = &host;
    MainWindow window;
    window.show();
    if (mode == "restart")
        window.setExitCode(1000);
    QTimer::singleShot(0, &window, [&window] { window.quitApplication(true); });
    const int code = QApplication::exec();
    fflush(nullptr);
    std::_Exit(code);
}

TEST(ShutdownWatchdog, AHungQuitEndsTheProcessWith1460AfterThreeSeconds)
{
    const ChildRun run = runChild("hang");
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    // A process status keeps the low eight bits of the exit code.
    EXPECT_EQ(run.exitCode, 1460 & 0xFF) << run.output.toStdString();
    EXPECT_GE(run.elapsedMs, 3000);
    EXPECT_LT(run.elapsedMs, 15000);
    EXPECT_TRUE(run.output.contains("quit step: wait desktop host")) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("quit step: exit"));
}

TEST(ShutdownWatchdog, ARestartIsNeverEndedByTheWatchdog)
{
    // The high-DPI restart: the quit takes 4 s and still ends with 1000.
    const ChildRun run = runChild("restart");
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 1000 & 0xFF) << run.output.toStdString();
    EXPECT_GE(run.elapsedMs, 4000);
    EXPECT_TRUE(run.output.contains("quit step: exit")) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains("start watchdog"));
}

TEST(ShutdownWatchdog, ItWaitsWhileTheDatabaseIsBeingClosed)
{
    const ChildRun run = runChild("hold");
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 1460 & 0xFF) << run.output.toStdString();
    EXPECT_GE(run.elapsedMs, 1500);
}

TEST_F(MainWindowTest, TheQuitsWatchdogHoldsOnTheDatabaseClose)
{
    static ShutdownWatchdog::HoldTest s_hold = nullptr;
    static int s_delay = 0;
    static int s_code = 0;
    ShutdownWatchdog::setStarterForTests([](int delayMs, int exitCode, ShutdownWatchdog::HoldTest hold) {
        s_delay = delayMs;
        s_code = exitCode;
        s_hold = hold;
        return true;
    });
    MainWindow window;
    window.quitApplication(true);
    EXPECT_EQ(s_delay, 3000);
    EXPECT_EQ(s_code, 1460);
    ASSERT_NE(s_hold, nullptr);
    EXPECT_FALSE(s_hold()); // the database is closed by now
    EXPECT_FALSE(QSqliteManager::isClosingDatabase());
}
