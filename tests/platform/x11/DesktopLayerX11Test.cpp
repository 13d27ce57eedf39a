#include "core/DesktopWindowHelpers.h"
#include "platform/base/crashhandler.h"
#include "platform/desktoplayer.h"
#include "tests/support/WaitFor.h"
#include "tests/support/x11/DesktopPlayer.h"
#include "tests/support/x11/X11TestClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QX11Info>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using testsupport::DesktopPlayer;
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

// Runs a child process of this test program, which takes the part of the
// organiser (see X11DesktopChild below), until it prints `ready`.
class OrganiserChild
{
public:
    OrganiserChild(const char *mode, const char *installs, const QString &dumps = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NORVO_TEST_CHILD_MODE"), QString::fromLatin1(mode));
        env.insert(QStringLiteral("NORVO_TEST_CHILD_INSTALLS"), QString::fromLatin1(installs));
        env.insert(QStringLiteral("NORVO_TEST_CHILD_DUMPS"), dumps);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=X11DesktopChild.PlaysTheOrganiser")});
    }
    ~OrganiserChild()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool waitFor(const char *word)
    {
        if (!process.waitForStarted(30000))
            return false;
        while (!out.contains(word) && process.waitForReadyRead(30000))
            out += process.readAllStandardOutput();
        return out.contains(word);
    }

    QProcess process;
    QByteArray out;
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

    EXPECT_EQ(desktopHostPlacement(), (DesktopHostPlacement{0, true, true}));

    // The host window becomes the desktop layer itself, and it is never
    // taken for a desktop of the environment; nor is any desktop-type
    // window of this process.
    const xcb_window_t host = x.createWindow(QRect(0, 0, 320, 200));
    ASSERT_TRUE(d.makeDesktopLayer(host));
    x.map(host);
    const xcb_window_t ownWindow = x.createDesktop("norvo");
    const uint32_t pid = uint32_t(::getpid());
    x.setProperty(ownWindow, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, 1, &pid);
    char hostName[256] = {};
    ::gethostname(hostName, sizeof hostName - 1);
    x.setProperty(ownWindow, "WM_CLIENT_MACHINE", XCB_ATOM_STRING, 8, uint32_t(strlen(hostName)), hostName);
    EXPECT_EQ(d.kind(), platform::DesktopLayerKind::BareServer);
    EXPECT_EQ(d.shellWindow(), 0u);
    EXPECT_TRUE(d.desktopWindows().isEmpty());
    EXPECT_EQ(findDesktopDefView(), 0u);
    EXPECT_TRUE(desktopLayerWindows().isEmpty());
    EXPECT_TRUE(d.iconViewProblem().contains(QLatin1String("no desktop window")))
        << d.iconViewProblem().toStdString();
    EXPECT_EQ(desktopHostPlacement(), (DesktopHostPlacement{0, true, true}));

    // The same window of another process is a desktop of the environment.
    const uint32_t otherPid = 1;
    x.setProperty(ownWindow, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, 1, &otherPid);
    EXPECT_EQ(d.shellWindow(), ownWindow);
}

// A desktop program's window reaches the watch at every step: created,
// shown, hidden and shown again, so that a window its program shows again
// is hidden again.
TEST_F(X11Desktop, TheWatchSeesAWindowCreatedShownHiddenAndShownAgain)
{
    int changes = 0;
    platform::DesktopLayerWatch watch([&] { ++changes; });
    ASSERT_TRUE(watch.start());
    xcb_window_t w = 0;
    const struct
    {
        const char *what;
        std::function<void()> step;
    } steps[] = {
        {"created", [&] { w = x.createManagedWindow(QRect(10, 10, 120, 80)); }},
        {"shown", [&] { x.map(w); }},
        {"hidden", [&] { x.unmap(w); }},
        {"shown again", [&] { x.map(w); }},
    };
    for (const auto &s : steps) {
        const int before = changes;
        s.step();
        EXPECT_TRUE(waitFor([&] { return changes > before; })) << s.what;
    }
}

TEST_F(X11Desktop, OurOwnLayerWindowIsNeverTakenForTheEnvironments)
{
    DesktopPlayer desktop("pcmanfm", "mapped");
    ASSERT_NE(desktop.window(), 0u);
    const xcb_window_t host = x.createWindow(QRect(0, 0, 640, 480));
    platform::DesktopLayerBackend &d = platform::desktopLayer();
    ASSERT_TRUE(d.makeDesktopLayer(host));
    x.map(host);
    EXPECT_EQ(d.desktopWindows(), QVector<platform::DesktopWindow>{desktop.window()});
    EXPECT_EQ(d.shellWindow(), desktop.window());
    EXPECT_EQ(d.windowAbove(desktop.window()), host);
    EXPECT_EQ(findDesktopDefView(), desktop.window());
    EXPECT_EQ(desktopLayerWindows(), QVector<DesktopWindowHandle>{desktop.window()});
    EXPECT_TRUE(d.iconViewProblem().isEmpty()) << d.iconViewProblem().toStdString();
}

TEST_F(X11Desktop, ADesktopWindowIsFoundThroughItsFrames)
{
    platform::DesktopLayerBackend &d = platform::desktopLayer();
    {
        // Inside a frame and not yet in the window manager's client list.
        DesktopPlayer framed("xfdesktop", "framed");
        ASSERT_NE(framed.window(), 0u);
        ASSERT_NE(x.parentOf(framed.window()), x.root());
        EXPECT_EQ(d.kind(), platform::DesktopLayerKind::Desktop);
        EXPECT_EQ(d.desktopWindows(), QVector<platform::DesktopWindow>{framed.window()});
        EXPECT_EQ(findDesktopListViewInProgman(), framed.window());
        hideDesktopIcons();
        EXPECT_EQ(x.mapState(framed.window()), XCB_MAP_STATE_UNMAPPED);
        EXPECT_EQ(hiddenDesktopView(0), framed.window());
        restoreDesktopIcons();
        EXPECT_EQ(x.mapState(framed.window()), XCB_MAP_STATE_VIEWABLE);
    }

    // Moved from frame to frame over and over, with the client list
    // emptied while it moves: every look finds it.
    DesktopPlayer reframed("xfdesktop", "reframed");
    ASSERT_NE(reframed.window(), 0u);
    int wrongKind = 0, wrongShell = 0, wrongIcons = 0;
    for (int i = 0; i < 400; ++i) {
        wrongKind += d.kind() != platform::DesktopLayerKind::Desktop;
        wrongShell += d.shellWindow() != reframed.window();
        wrongIcons += findDesktopListViewInProgman() != reframed.window();
    }
    EXPECT_EQ(wrongKind, 0);
    EXPECT_EQ(wrongShell, 0);
    EXPECT_EQ(wrongIcons, 0);
    EXPECT_GE(reframed.rounds(), 10) << "the window did not move between frames while it was looked for";
}

TEST_F(X11Desktop, IconsDrawnWithTheWallpaperLeaveTheHostToPaintIt)
{
    DesktopPlayer desktop("pcmanfm", "mapped");
    ASSERT_NE(desktop.window(), 0u);
    const xcb_window_t icons = desktop.window();
    platform::DesktopLayerBackend &d = platform::desktopLayer();
    ASSERT_EQ(findDesktopListViewInProgman(), icons);
    EXPECT_TRUE(d.iconViewHoldsWallpaper(icons));

    // The host may not live inside the window that hides with the icons: it
    // is a desktop-layer window of its own, paints the wallpaper and takes
    // it from the wallpaper file.
    EXPECT_EQ(desktopHostPlacement(), (DesktopHostPlacement{0, true, true}));
    const xcb_window_t host = x.createWindow(QRect(0, 0, 640, 480), 0x00FF00);
    ASSERT_TRUE(d.makeDesktopLayer(host));
    x.map(host);
    const xcb_window_t card = x.createWindow(QRect(100, 80, 60, 40), 0xFF0000);
    x.map(card);
    EXPECT_FALSE(attachWindowAsChild(card, icons)) << "a card never goes into the window hidden with the icons";
    ASSERT_TRUE(attachWindowAsChild(card, host));

    hideDesktopIcons();
    EXPECT_EQ(x.mapState(icons), XCB_MAP_STATE_UNMAPPED);
    EXPECT_EQ(x.mapState(host), XCB_MAP_STATE_VIEWABLE);
    EXPECT_EQ(x.mapState(card), XCB_MAP_STATE_VIEWABLE);
    QImage screen(QSize(640, 480), QImage::Format_RGB32);
    ASSERT_TRUE(d.grabScreen(QPoint(0, 0), &screen));
    EXPECT_EQ(screen.pixelColor(120, 100), QColor(255, 0, 0)) << "the card is on the screen";
    EXPECT_EQ(screen.pixelColor(10, 10), QColor(0, 255, 0)) << "the host paints the background";

    // A capture of the hidden window has nothing to give: no picture of
    // whatever the screen shows at its place.
    PrintCaptureHelper capture;
    ASSERT_TRUE(capture.attach(icons));
    EXPECT_TRUE(capture.capture().isNull());

    restoreDesktopIcons();
    // A window manager maps it again once it has framed it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.mapState(icons) == XCB_MAP_STATE_VIEWABLE; }, 5000));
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

// Runs in a child process started by the tests below; skipped otherwise. It
// installs what NORVO_TEST_CHILD_INSTALLS lists, in that order ("restore":
// the icon restore, "crash": the crash handler writing dumps into
// NORVO_TEST_CHILD_DUMPS), then acts by NORVO_TEST_CHILD_MODE: "exit",
// "sigterm" (waits to be ended), "crash" hide the icons first; "start" only
// installs, says "started" and waits to be ended.
TEST(X11DesktopChild, PlaysTheOrganiser)
{
    const QByteArray mode = qgetenv("NORVO_TEST_CHILD_MODE");
    if (mode.isEmpty())
        GTEST_SKIP() << "runs only as the child of other tests";
    for (const QByteArray &install : qgetenv("NORVO_TEST_CHILD_INSTALLS").split(',')) {
        if (install == "restore") {
            installDesktopIconRestore();
        } else if (install == "crash") {
            platform::CrashHandlerConfig config;
            config.dumpFolder = qEnvironmentVariable("NORVO_TEST_CHILD_DUMPS");
            config.reporterPath = config.dumpFolder + QStringLiteral("/no-reporter");
            ASSERT_TRUE(platform::installCrashHandler(config));
        }
    }
    if (mode == "start") {
        std::printf("started\n");
        std::fflush(stdout);
        for (int i = 0; i < 1200; ++i) // the parent ends this process
            QThread::msleep(50);
        return;
    }
    hideDesktopIcons();
    ASSERT_NE(hiddenDesktopView(0), 0u);
    std::printf("hidden\n");
    std::fflush(stdout);
    if (mode == "sigterm" || mode == "hold") {
        for (int i = 0; i < 1200; ++i) // the parent ends this process
            QThread::msleep(50);
    } else if (mode == "crash") {
        // No core file anywhere: this crash is on purpose.
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        raise(SIGSEGV);
    }
    // "exit": leave normally; the exit step restores.
}

TEST_F(X11Desktop, IconsComeBackAtExitOnSigtermAndAfterACrash)
{
    const xcb_window_t icons = x.createDesktop("xfdesktop");
    const struct
    {
        const char *mode;
        const char *installs;
        bool exited;
        int code; // exit code, or the signal that ended the child
        bool dump;
    } cases[] = {
        {"exit", "restore", true, 0, false},
        {"sigterm", "restore", false, SIGTERM, false},
        {"crash", "restore", false, SIGSEGV, false},
        {"exit", "crash,restore", true, 0, false},
        {"sigterm", "restore,crash", false, SIGTERM, false},
        {"sigterm", "crash,restore", false, SIGTERM, false},
        {"crash", "restore,crash", true, 1, true},
        {"crash", "crash,restore", true, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        const std::string name = std::string(c.mode) + " after " + c.installs;
        QTemporaryDir dumps;
        ASSERT_TRUE(dumps.isValid());
        OrganiserChild child(c.mode, c.installs, dumps.path());
        ASSERT_TRUE(child.waitFor("hidden")) << name << ": " << child.out.constData();
        if (qstrcmp(c.mode, "sigterm") == 0) {
            EXPECT_EQ(x.mapState(icons), XCB_MAP_STATE_UNMAPPED) << name;
            child.process.terminate();
        }
        ASSERT_TRUE(child.process.waitForFinished(30000)) << name;
        EXPECT_EQ(child.process.exitStatus() == QProcess::NormalExit, c.exited) << name;
        EXPECT_EQ(child.process.exitCode(), c.code) << name;
        EXPECT_EQ(x.mapState(icons), XCB_MAP_STATE_VIEWABLE) << name << " left the icons hidden";
        const int dumpFiles = QDir(dumps.path()).entryList(QDir::Files).size();
        EXPECT_EQ(dumpFiles, c.dump ? 1 : 0) << name;
    }
    x.destroy(icons);
}

TEST_F(X11Desktop, IconsLeftHiddenByAKilledProcessComeBackAtTheNextStart)
{
    const xcb_window_t icons = x.createDesktop("xfdesktop");
    auto hider = std::make_unique<OrganiserChild>("hold", "restore");
    ASSERT_TRUE(hider->waitFor("hidden")) << hider->out.constData();
    ASSERT_EQ(x.mapState(icons), XCB_MAP_STATE_UNMAPPED);
    EXPECT_FALSE(x.property8(icons, "_NORVO_HIDDEN_BY").isEmpty()) << "the hidden window names who hid it";

    {
        // While the process that hid them runs, another start leaves them.
        OrganiserChild second("start", "restore");
        ASSERT_TRUE(second.waitFor("started"));
        EXPECT_EQ(x.mapState(icons), XCB_MAP_STATE_UNMAPPED);
    }

    // Killed, it restores nothing itself: the X server maps the window
    // again as the process's connection closes (the window is in its
    // save-set).
    hider->process.kill();
    ASSERT_TRUE(hider->process.waitForFinished(30000));
    hider.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.mapState(icons) == XCB_MAP_STATE_VIEWABLE; }, 5000))
        << "the X server gives the icons back when the process is killed";

    // What the save-set cannot cover (the window hidden again with the dead
    // process's mark still on it) the next start shows.
    ASSERT_FALSE(x.property8(icons, "_NORVO_HIDDEN_BY").isEmpty());
    xcb_unmap_window(x.connection(), icons);
    x.sync();
    ASSERT_EQ(x.mapState(icons), XCB_MAP_STATE_UNMAPPED);
    OrganiserChild next("start", "restore");
    ASSERT_TRUE(next.waitFor("started"));
    EXPECT_EQ(x.mapState(icons), XCB_MAP_STATE_VIEWABLE);
    EXPECT_TRUE(x.property8(icons, "_NORVO_HIDDEN_BY").isEmpty());
}
