// The organiser program (`norvo DesktopManager=Enable`) against desktop
// programs played by the tests' own stand-in (a client that makes a
// desktop-type window of a known colour): how it starts over one, how it
// ends in every way a process can end, and how it follows a desktop program
// that restarts or starts after it. After every ending the stand-in's
// window is on the screen again; while the organiser runs, the stand-in's
// window is hidden and the organiser's host covers the screen with the
// wallpaper (never a black screen).
#include "platform/desktoplayer.h"
#include "platform/windowmessages.h"
#include "platform/x11/properties.h"
#include "tests/support/ProgramSandbox.h"
#include "tests/support/ProgramWindows.h"
#include "tests/support/x11/DesktopPlayer.h"
#include "tests/support/x11/X11TestClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QX11Info>

#include <gtest/gtest.h>

#include <memory>

using testsupport::DesktopPlayer;
using testsupport::X11TestClient;

namespace {

const uint32_t kRootBackground = 0x00A0A0; // the wallpaper the desktop publishes
const uint32_t kDesktopColour = 0x3060A0;  // the stand-in's window

enum class End { Quit, Terminate, Kill };

struct Scenario
{
    const char *name;
    bool desktopFirst;  // a desktop program runs when the organiser starts
    int restartAfterMs; // it ends after the start and a new one comes that long after; -1: never
    bool desktopAfter;  // a desktop program that yields to a managed desktop starts after the organiser
    End end;
};

class X11OrganiserProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QX11Info::isPlatformX11())
            GTEST_SKIP() << "needs an X11 display";
        if (!QFileInfo(QStringLiteral(NORVO_PROGRAM)).isExecutable())
            GTEST_SKIP() << "the norvo program is not built";
        ASSERT_TRUE(x.isValid());
        ASSERT_TRUE(m_dir.isValid());
        m_env = testsupport::programSandbox(m_dir.path());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QFile ini(QDir(m_dir.path()).filePath(QStringLiteral("install/config/settings.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // No server, no index build, no first-run guide over the desktop.
        ini.write(
            "[Server]\nApiHost=127.0.0.1:9\n[Generals]\nAutoInitSearchIndex=false\nFirstClientLaunch=false\n");
        ini.close();
        m_screen = QGuiApplication::primaryScreen()->geometry().size();
        m_background = x.createPixmap(m_screen, kRootBackground);
        x.setProperty(x.root(), "_XROOTPMAP_ID", XCB_ATOM_PIXMAP, 32, 1, &m_background);
    }
    void TearDown() override
    {
        if (m_program) {
            if (m_program->state() != QProcess::NotRunning) {
                m_program->kill();
                m_program->waitForFinished(10000);
            }
            m_program.reset();
        }
        m_desktop.reset();
        if (m_background) {
            xcb_delete_property(x.connection(), x.root(), x.atom("_XROOTPMAP_ID"));
            xcb_free_pixmap(x.connection(), m_background);
            x.sync();
        }
    }

    void startOrganiser(const QStringList &arguments = {QStringLiteral("DesktopManager=Enable")})
    {
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(m_env);
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        m_program->start(QStringLiteral(NORVO_PROGRAM), arguments);
        ASSERT_TRUE(m_program->waitForStarted(10000));
    }
    QString installPath(const QString &relative) const
    {
        return QDir(m_dir.path()).filePath(QStringLiteral("install/") + relative);
    }

    // The organiser's host window on the screen; 0 while there is none.
    xcb_window_t shownHost()
    {
        const xcb_atom_t mark = x.atom("_NORVO_DESKTOP_HOST");
        const uint32_t pid = uint32_t(m_program ? m_program->processId() : 0);
        for (xcb_window_t w : x.stackingOrder()) {
            const QVector<uint32_t> owner =
                platform::x11::readProperty32(x.connection(), w, mark, XCB_ATOM_CARDINAL, 1);
            if (!owner.isEmpty() && owner.first() == pid && x.mapState(w) == XCB_MAP_STATE_VIEWABLE)
                return w;
        }
        return 0;
    }

    // The stand-in's window is hidden and the host shows the wallpaper over
    // the whole screen (cards on it), nothing of the stand-in and no black.
    ::testing::AssertionResult organiserShows()
    {
        const xcb_window_t desktop = m_desktop ? m_desktop->window() : 0;
        QImage screen(m_screen, QImage::Format_RGB32);
        int wallpaper = 0, standIn = 0, black = 0;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            const bool hidden = !desktop || x.mapState(desktop) == XCB_MAP_STATE_UNMAPPED;
            if (hidden && shownHost() && platform::desktopLayer().grabScreen(QPoint(0, 0), &screen)) {
                wallpaper = standIn = black = 0;
                for (int yy = 0; yy < screen.height(); yy += 8) {
                    const QRgb *line = reinterpret_cast<const QRgb *>(screen.constScanLine(yy));
                    for (int xx = 0; xx < screen.width(); xx += 8) {
                        const uint32_t p = line[xx] & 0xFFFFFFu;
                        wallpaper += p == kRootBackground;
                        standIn += p == kDesktopColour;
                        black += p == 0;
                    }
                }
                const int samples = ((screen.height() + 7) / 8) * ((screen.width() + 7) / 8);
                if (standIn == 0 && black < samples / 20 && wallpaper > samples / 3)
                    return ::testing::AssertionSuccess();
            }
            QTest::qWait(50);
        }
        return ::testing::AssertionFailure()
               << "desktop window " << desktop << " map state " << (desktop ? x.mapState(desktop) : -1)
               << ", host " << shownHost() << ", screen samples: wallpaper " << wallpaper << ", stand-in "
               << standIn << ", black " << black;
    }

    // Asks the organiser to quit as the uninstaller does.
    bool askToQuit()
    {
        const QString runtime = m_env.value(QStringLiteral("XDG_RUNTIME_DIR"));
        const QList<platform::RemoteWindow> windows =
            testsupport::findProgramWindows(runtime, QStringLiteral("norvo"));
        return windows.size() == 1 && testsupport::sendUninstallerQuit(runtime, windows.first());
    }

    // Ends the organiser the given way and waits until it has gone.
    ::testing::AssertionResult endOrganiser(End end)
    {
        switch (end) {
        case End::Quit:
            if (!askToQuit())
                return ::testing::AssertionFailure() << "the quit request was not delivered";
            break;
        case End::Terminate: m_program->terminate(); break;
        case End::Kill: m_program->kill(); break;
        }
        if (!m_program->waitForFinished(15000))
            return ::testing::AssertionFailure() << "the organiser did not end";
        return ::testing::AssertionSuccess();
    }

    X11TestClient x;
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QSize m_screen;
    xcb_pixmap_t m_background = 0;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<DesktopPlayer> m_desktop;
};

class X11DesktopPrograms : public X11OrganiserProgram, public ::testing::WithParamInterface<Scenario>
{};

TEST_P(X11DesktopPrograms, NoEndingLeavesTheDesktopHiddenOrBlack)
{
    const Scenario &s = GetParam();
    if (s.desktopFirst) {
        m_desktop = std::make_unique<DesktopPlayer>("xfdesktop", "mapped");
        ASSERT_NE(m_desktop->window(), 0u);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return x.mapState(m_desktop->window()) == XCB_MAP_STATE_VIEWABLE; }, 5000));
    }
    startOrganiser();
    ASSERT_TRUE(organiserShows()) << "after the start";

    if (s.restartAfterMs >= 0) {
        m_desktop.reset();
        // The desktop program is away for a while (the time is the
        // scenario, not a wait for the organiser).
        QTest::qWait(s.restartAfterMs);
        m_desktop = std::make_unique<DesktopPlayer>("xfdesktop", "mapped");
        ASSERT_NE(m_desktop->window(), 0u);
        EXPECT_TRUE(organiserShows()) << "after the desktop program came back";
    }
    if (s.desktopAfter) {
        m_desktop = std::make_unique<DesktopPlayer>("nemo-desktop", "yielding");
        ASSERT_FALSE(m_desktop->refused()) << "the organiser's host was taken for a managed desktop";
        ASSERT_NE(m_desktop->window(), 0u);
        EXPECT_TRUE(organiserShows()) << "after the desktop program started";
    }

    ASSERT_TRUE(endOrganiser(s.end));
    if (s.end == End::Quit) {
        EXPECT_EQ(m_program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_program->exitCode(), 0);
    }
    ASSERT_TRUE(m_desktop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.mapState(m_desktop->window()) == XCB_MAP_STATE_VIEWABLE; }, 5000))
        << "the desktop program's window is shown again";
}

const Scenario kScenarios[] = {
    {"Quit", true, -1, false, End::Quit},
    {"Sigterm", true, -1, false, End::Terminate},
    {"Sigkill", true, -1, false, End::Kill},
    {"DesktopBackAfter2s", true, 2000, false, End::Quit},
    {"DesktopBackAfter15sThenSigkill", true, 15000, false, End::Kill},
    {"DesktopStartedAfter", false, -1, true, End::Quit},
    {"DesktopStartedAfterThenSigkill", false, -1, true, End::Kill},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, X11DesktopPrograms, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                             return std::string(info.param.name);
                         });

// Nobody turns the to-do card off: neither a quit, nor a SIGTERM, nor the
// start after either leaves Desktop/TodoEnabled false, and the card is on
// the desktop again after each start.
TEST_F(X11OrganiserProgram, TheToDoCardStaysOnAcrossQuitSigtermAndTheNextStart)
{
    const struct
    {
        const char *name;
        End end;
    } endings[] = {{"quit request", End::Quit}, {"SIGTERM", End::Terminate}, {"SIGKILL", End::Kill}};
    const QString settingsFile = installPath(QStringLiteral("config/settings.ini"));
    const auto todoStillOn = [&] {
        return QSettings(settingsFile, QSettings::IniFormat)
            .value(QStringLiteral("Desktop/TodoEnabled"), true)
            .toBool();
    };
    for (const auto &e : endings) {
        SCOPED_TRACE(e.name);
        startOrganiser();
        ASSERT_TRUE(organiserShows());
        // The to-do card's partition is there (it is made with the others).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFileInfo::exists(installPath(QStringLiteral("cache/desktopmgr/desktop_todo.ini"))); },
            10000));
        EXPECT_TRUE(todoStillOn()) << "while it runs";
        ASSERT_TRUE(endOrganiser(e.end));
        EXPECT_TRUE(todoStillOn()) << "after the ending";
    }
    // And the start after all of them keeps it.
    startOrganiser({});
    ASSERT_TRUE(organiserShows());
    EXPECT_TRUE(todoStillOn());
    ASSERT_TRUE(endOrganiser(End::Quit));
    EXPECT_TRUE(todoStillOn());
}

} // namespace
