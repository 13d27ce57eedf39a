#include "core/DesktopWindowHelpers.h"
#include "platform/desktoplayer.h"
#include "tests/platform/x11/X11TestClient.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QX11Info>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>

using testsupport::X11TestClient;

namespace {

class X11Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QX11Info::isPlatformX11())
            GTEST_SKIP() << "needs an X11 display";
        ASSERT_TRUE(x.isValid());
    }
    void TearDown() override
    {
        // Nothing of one test may stay recorded for the next.
        for (int slot = 0; slot < 2; ++slot) {
            if (DesktopWindowHandle h = hiddenDesktopView(slot)) {
                x.destroy(xcb_window_t(h));
            }
        }
        restoreDesktopIcons();
    }

    X11TestClient x;
};

} // namespace

TEST_F(X11Desktop, ABareServerHasNoDesktopWindow)
{
    platform::DesktopLayerBackend &d = platform::desktopLayer();
    EXPECT_EQ(d.kind(), platform::DesktopLayerKind::BareServer);
    EXPECT_TRUE(d.iconViewProblem().contains(QLatin1String("no desktop window")));
    EXPECT_EQ(findDesktopListViewInProgman(), 0u);
    EXPECT_EQ(findDesktopDefView(), 0u);
    EXPECT_TRUE(desktopLayerWindows().isEmpty());
    hideDesktopIcons();
    EXPECT_EQ(hiddenDesktopView(0), 0u);

    // The host window becomes the desktop layer itself.
    const xcb_window_t host = x.createWindow(QRect(0, 0, 320, 200));
    ASSERT_TRUE(d.makeDesktopLayer(host));
    EXPECT_EQ(d.kind(), platform::DesktopLayerKind::Desktop);
    EXPECT_EQ(findDesktopDefView(), host);
    EXPECT_EQ(desktopLayerWindows(), QVector<DesktopWindowHandle>{host});
    EXPECT_EQ(findDesktopListViewInProgman(), 0u) << "the host draws no file manager's icons";
}

TEST_F(X11Desktop, IconViewsAreHiddenAndRestored)
{
    const xcb_window_t icons = x.createDesktop("xfdesktop");
    const xcb_window_t plain = x.createWindow(QRect(0, 0, 50, 50));
    x.map(plain);
    platform::DesktopLayerBackend &d = platform::desktopLayer();
    EXPECT_EQ(d.kind(), platform::DesktopLayerKind::Desktop);
    EXPECT_EQ(d.desktopWindows(), QVector<platform::DesktopWindow>{icons});
    EXPECT_EQ(d.windowAbove(icons), plain);
    EXPECT_TRUE(d.iconViewProblem().isEmpty());
    ASSERT_EQ(findDesktopListViewInProgman(), icons);

    hideDesktopIcons();
    EXPECT_EQ(x.mapState(icons), XCB_MAP_STATE_UNMAPPED);
    EXPECT_EQ(hiddenDesktopView(0), icons);
    // Hidden, it is still the desktop's icon view.
    EXPECT_EQ(findDesktopListViewInProgman(), icons);

    restoreDesktopIcons();
    EXPECT_EQ(x.mapState(icons), XCB_MAP_STATE_VIEWABLE);
    EXPECT_EQ(hiddenDesktopView(0), 0u);

    // A dead handle is dropped without a call.
    hideDesktopIcons();
    x.destroy(icons);
    restoreDesktopIcons();
    EXPECT_EQ(hiddenDesktopView(0), 0u);
}

TEST_F(X11Desktop, ADesktopWithoutIconViewSaysItCannot)
{
    const xcb_window_t desk = x.createDesktop("plasmashell");
    EXPECT_EQ(findDesktopDefView(), desk);
    EXPECT_EQ(findDesktopListViewInProgman(), 0u);
    const QString problem = desktopIconsProblem();
    EXPECT_TRUE(problem.startsWith(QLatin1String("cannot"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QLatin1String("plasmashell"))) << problem.toStdString();
    hideDesktopIcons();
    EXPECT_EQ(x.mapState(desk), XCB_MAP_STATE_VIEWABLE);
    x.destroy(desk);
}

TEST_F(X11Desktop, AttachedWindowKeepsItsScreenPosition)
{
    const xcb_window_t parent = x.createWindow(QRect(100, 100, 400, 300));
    const xcb_window_t child = x.createWindow(QRect(250, 180, 50, 40));
    x.map(parent);
    x.map(child);

    ASSERT_TRUE(attachWindowAsChild(child, parent));
    EXPECT_EQ(x.parentOf(child), parent);
    EXPECT_EQ(x.screenPosition(child), QPoint(250, 180));
    EXPECT_EQ(x.mapState(child), XCB_MAP_STATE_VIEWABLE);
    EXPECT_TRUE(attachWindowAsChild(child, parent)) << "already its child";
    EXPECT_FALSE(attachWindowAsChild(child, child));
}

TEST_F(X11Desktop, CaptureReadsTheWindowContent)
{
    const xcb_window_t red = x.createWindow(QRect(20, 30, 40, 30), 0xFF0000);
    x.map(red);
    PrintCaptureHelper capture;
    ASSERT_TRUE(capture.attach(red));
    EXPECT_EQ(capture.windowRect(), QRect(20, 30, 40, 30));
    const QImage image = capture.capture().toImage();
    ASSERT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));

    const xcb_window_t empty = x.createWindow(QRect(0, 0, 1, 1));
    x.destroy(empty);
    EXPECT_FALSE(capture.attach(empty));
    EXPECT_TRUE(capture.capture().isNull());
}

// Runs in a child process started by the test below; skipped otherwise.
TEST(X11DesktopRestoreChild, HidesTheIconsThenLeaves)
{
    const QByteArray mode = qgetenv("NORVO_TEST_RESTORE_MODE");
    if (mode.isEmpty())
        GTEST_SKIP() << "runs only as the child of X11DesktopRestore";
    installDesktopIconRestore();
    hideDesktopIcons();
    ASSERT_NE(hiddenDesktopView(0), 0u);
    std::printf("hidden\n");
    std::fflush(stdout);
    if (mode == "sigterm") {
        for (int i = 0; i < 1200; ++i) // the parent ends this process
            QThread::msleep(50);
    } else if (mode == "crash") {
        // No core file anywhere: this crash is on purpose.
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        raise(SIGSEGV);
    }
    // "exit": leave normally; the exit handler restores.
}

TEST_F(X11Desktop, IconsComeBackAtExitOnSigtermAndAfterACrash)
{
    const xcb_window_t icons = x.createDesktop("xfdesktop");
    const struct
    {
        const char *mode;
        QProcess::ExitStatus status;
    } cases[] = {
        {"exit", QProcess::NormalExit},
        {"sigterm", QProcess::CrashExit},
        {"crash", QProcess::CrashExit},
    };
    for (const auto &c : cases) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVO_TEST_RESTORE_MODE"), QString::fromLatin1(c.mode));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=X11DesktopRestoreChild.HidesTheIconsThenLeaves")});
        ASSERT_TRUE(child.waitForStarted(30000)) << c.mode;
        QByteArray out;
        while (!out.contains("hidden") && child.waitForReadyRead(30000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("hidden")) << c.mode << ": " << out.constData();
        if (qstrcmp(c.mode, "sigterm") == 0) {
            EXPECT_EQ(x.mapState(icons), XCB_MAP_STATE_UNMAPPED) << c.mode;
            child.terminate();
        }
        ASSERT_TRUE(child.waitForFinished(30000)) << c.mode;
        EXPECT_EQ(child.exitStatus(), c.status) << c.mode;
        if (c.status == QProcess::CrashExit) {
            EXPECT_EQ(child.exitCode(), qstrcmp(c.mode, "crash") == 0 ? SIGSEGV : SIGTERM) << c.mode;
        } else {
            EXPECT_EQ(child.exitCode(), 0) << c.mode;
        }
        EXPECT_EQ(x.mapState(icons), XCB_MAP_STATE_VIEWABLE) << c.mode << " left the icons hidden";
    }
    x.destroy(icons);
}
