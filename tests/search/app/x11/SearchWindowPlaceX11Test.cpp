// The real search program on the test display: its window keeps the place it
// opened at when a query makes it grow for results, in both view forms,
// also when the window manager's last report of its place was not where the
// window is, and the place it keeps is the one saved.
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProgramSandbox.h"
#include "tests/support/x11/X11TestClient.h"

#include "platform/x11/properties.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The least width at which windowOf takes a window for the main one; narrower windows of the same
// process are passed over.
constexpr int kWindowWidth = 656;

// One view form to run the test in. `what` ends up in the test's name, so it may hold only
// letters, digits and underscores; `showMode` goes into the settings file before the program
// starts.
struct Form
{
    const char *what;
    int showMode;
};

// Runs the real program in a sandbox with a session bus and settings file of its own, while an X11
// client of the test looks at its windows from outside.
class SearchWindowPlace : public testsupport::ProgramProcesses, public ::testing::WithParamInterface<Form>
{
protected:
    SearchWindowPlace()
        : ProgramProcesses(QStringLiteral("norvoSearch"))
    {}

    void SetUp() override
    {
        // Checked before the base class sets anything up, so a skipped run leaves nothing to undo.
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")
            || qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X11 display";
        ProgramProcesses::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be asked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(x.isValid());
        ASSERT_TRUE(m_bus.isRunning());
        QDir root(m_dir.path());
        // The one file the query "report" has to find; the test waits for a line that says 1
        // matches.
        root.mkpath(QStringLiteral("tree/docs"));
        QFile file(root.filePath(QStringLiteral("tree/docs/foo-report.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        m_env.insert(QStringLiteral("NORVO_SEARCH_ROOTS"), root.filePath(QStringLiteral("tree")));
        // Turns on the debug lines that waitForOutput looks for. Without them each wait would run
        // to its time limit.
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("norvo.searchapp.debug=true"));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_settings = root.filePath(QStringLiteral("install/config/settings.ini"));
        // Scaling off: the window system's pixels are the program's.
        QSettings settings(m_settings, QSettings::IniFormat);
        // The values reach the file when `settings` is destroyed at the end of SetUp, which is
        // before a test starts the program.
        settings.setValue(QStringLiteral("Generals/EnableHighDpi"), false);
        settings.setValue(QStringLiteral("Generals/SearchShowMode"), GetParam().showMode);
    }

    // Gathers error output until `text` is in it or `ms` have passed. m_output is kept between
    // calls, so a line that came during an earlier wait is found at once. The wait is cut into 100
    // ms slices so that the error output is looked at again even when nothing ends a slice early.
    bool waitForOutput(QProcess *p, const QString &text, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_output += QString::fromUtf8(p->readAllStandardError());
            if (m_output.contains(text))
                return true;
            p->waitForReadyRead(100);
        }
        return false;
    }

    // The shown main window of process `pid` (a window manager's client
    // inside its frame, or a child of the root).
    xcb_window_t windowOf(qint64 pid)
    {
        // Searches level by level, from the stacking order down through two generations of
        // children, which reaches a client inside its frame.
        QVector<xcb_window_t> level = x.stackingOrder();
        for (int depth = 0; depth < 3 && !level.isEmpty(); ++depth) {
            QVector<xcb_window_t> next;
            for (xcb_window_t w : qAsConst(level)) {
                const QVector<uint32_t> owner =
                    platform::x11::readProperty32(x.connection(), w, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
                if (owner.size() == 1 && owner.first() == uint32_t(pid) && x.mapState(w) == XCB_MAP_STATE_VIEWABLE
                    && geometryOf(w).width() >= kWindowWidth)
                    return w;
                next += x.childrenOf(w);
            }
            level = next;
        }
        // Zero is no window, which callers test for.
        return 0;
    }

    QRect geometryOf(xcb_window_t w)
    {
        // The X server gives a position relative to the parent, which inside a frame is not the
        // place on the screen. Only the size is taken from this reply.
        const auto r =
            platform::x11::reply(xcb_get_geometry_reply, x.connection(), xcb_get_geometry(x.connection(), w));
        return r ? QRect(x.screenPosition(w), QSize(r->width, r->height)) : QRect();
    }

    // A window manager's report of the window's place (ICCCM 4.1.5) that
    // says the top-left corner of the screen.
    void reportPlaceAtOrigin(xcb_window_t w, const QSize &size)
    {
        xcb_configure_notify_event_t e = {};
        e.response_type = XCB_CONFIGURE_NOTIFY;
        e.event = w;
        e.window = w;
        e.x = 0;
        e.y = 0;
        e.width = uint16_t(size.width());
        e.height = uint16_t(size.height());
        xcb_send_event(x.connection(), 0, w, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&e));
        x.sync();
    }

    testsupport::X11TestClient x;
    testsupport::PrivateSessionBus m_bus;
    QString m_settings;
    QString m_output;
};

} // namespace

TEST_P(SearchWindowPlace, AQueryLeavesTheWindowWhereItOpened)
{
    QProcess *first = start({});
    ASSERT_TRUE(waitForOutput(first, QStringLiteral("window shown at"))) << m_output.toStdString();
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("window shown at QPoint\\((-?\\d+),(-?\\d+)\\)")).match(m_output);
    ASSERT_TRUE(shown.hasMatch()) << m_output.toStdString();
    const QPoint opened(shown.captured(1).toInt(), shown.captured(2).toInt());
    // The origin is the place of the false report below, so a window that opened there would prove
    // nothing.
    EXPECT_NE(opened, QPoint(0, 0));

    xcb_window_t w = 0;
    // The program's line may come before the window is mapped and placed, so the screen is polled
    // until both agree.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            w = windowOf(first->processId());
            return w && geometryOf(w).topLeft() == opened;
        },
        10000))
        << "the window is on the screen where it was put, not at " << (w ? geometryOf(w).x() : -1) << ","
        << (w ? geometryOf(w).y() : -1) << " (" << opened.x() << "," << opened.y() << ")";
    const QRect before = geometryOf(w);
    reportPlaceAtOrigin(w, before.size());

    // A second start hands the running window a query.
    QProcess *second = start({QStringLiteral("-k"), QStringLiteral("report")});
    ASSERT_TRUE(second->waitForFinished(15000));
    ASSERT_TRUE(waitForOutput(first, QStringLiteral("search finished: \"report\" 1 matches")))
        << m_output.toStdString();
    // The position is compared only once the window has grown, since before that it had no cause
    // to move.
    ASSERT_TRUE(QTest::qWaitFor([&] { return geometryOf(w).height() != before.height(); }, 10000))
        << "the window takes its size for the results";
    EXPECT_EQ(geometryOf(w).topLeft(), opened);

    first->terminate();
    ASSERT_TRUE(first->waitForFinished(10000));
    const QVariant saved = QSettings(m_settings, QSettings::IniFormat).value(QStringLiteral("Generals/SearchPos"));
    // A program that saved no place passes; a saved place must be the right one.
    if (saved.isValid())
        EXPECT_EQ(saved.toPoint(), opened) << "the place saved is the one kept";
}

INSTANTIATE_TEST_SUITE_P(BothForms, SearchWindowPlace, ::testing::Values(Form{"compact", 0}, Form{"detail", 1}),
                         [](const ::testing::TestParamInfo<Form> &info) { return std::string(info.param.what); });
