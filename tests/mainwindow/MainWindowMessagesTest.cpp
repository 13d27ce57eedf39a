// What reaches the window from outside: other instances' words, other
// programs' window messages and the window system's close.
#include "tests/mainwindow/MainWindowFixture.h"

#include "platform/windowmessages.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QWindow>

namespace {

using MainWindowMessages = MainWindowTest;

// In the Windows API these are the numbers of WM_COPYDATA, WM_SYSCOMMAND and WM_POWERBROADCAST;
// handleWindowMessage receives them in the message field of platform::WindowMessage.
constexpr quint32 kCopyData = 0x004A;
constexpr quint32 kSysCommand = 0x0112;
constexpr quint32 kPowerBroadcast = 0x0218;

} // namespace

// Every word goes through slotReceiveMsgFromOtherInstance, and its effect shows only after
// settle(), because the slot returns before acting. A check placed straight after the call would
// see the old state.
TEST_F(MainWindowMessages, WordsAreMatchedExactlyAndActedOnLater)
{
    MainWindow window;
    EXPECT_EQ(mainWindowPointer, &window);

    // Upper case or a trailing space is enough to miss the match, so the window, not shown so far,
    // stays hidden.
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("ACTIVE"));
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("active "));
    settle();
    EXPECT_FALSE(window.isVisible());

    window.slotReceiveMsgFromOtherInstance(QStringLiteral("active"));
    EXPECT_FALSE(window.isVisible()); // not inside the channel's handler
    settle();
    EXPECT_TRUE(window.isVisible());

    // The organiser is off: no partition is made.
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("NewCustomCard=/home/u/Work"));
    settle();
    EXPECT_TRUE(m_host.calls.isEmpty());

    window.slotReceiveMsgFromOtherInstance(QStringLiteral("DesktopManager=Enable"));
    settle();
    EXPECT_TRUE(QSettingManager::instance()->isDesktopManagerEnabled());
    // arg() prints a bool as a number, so switching on is recorded as 1 and switching off as 0.
    EXPECT_EQ(m_host.calls, QStringList{QStringLiteral("setManagerEnabled(1)")});

    // An empty path does nothing; any other is handed on exactly as received.
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("NewCustomCard="));
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("NewCustomCard= /home/u/我的 文件夹 "));
    window.slotReceiveMsgFromOtherInstance(QStringLiteral("newcustomcard=/x"));
    settle();
    // mid(1) skips the setManagerEnabled(1) entry left by the step above. Of the three words only
    // the middle one adds a call: the first has nothing after its equals sign and the third is in
    // lower case. The spaces around the path must survive.
    EXPECT_EQ(m_host.calls.mid(1), QStringList{QStringLiteral("createCustomCard( /home/u/我的 文件夹 )")});

    window.slotReceiveMsgFromOtherInstance(QStringLiteral("DesktopManager=Disable"));
    settle();
    EXPECT_FALSE(QSettingManager::instance()->isDesktopManagerEnabled());
    EXPECT_EQ(m_host.calls.last(), QStringLiteral("setManagerEnabled(0)"));
}

// handleWindowMessage returns 0 in every row, so only isQuitting() tells a message that was acted
// on from one that was ignored. Each row gets a fresh window, because one that is already quitting
// could not show what the next message does.
TEST_F(MainWindowMessages, WindowMessagesThatQuitAndThoseThatDoNot)
{
    const struct
    {
        quint32 message;
        quint64 wParam;
        quint64 copyDataId;
        QByteArray data;
        bool quits;
    } cases[] = {
        {kCopyData, 0, 0x11223344, QByteArray(), true},      // the uninstaller's request, no data
        {kCopyData, 0, 0x11223344, QByteArray("any"), true}, // the data block is not looked at
        {kCopyData, 0, 0x11223345, QByteArray(), false},     // another id
        {kCopyData, 0, 0, QByteArray(), false},
        {kSysCommand, 0xF060, 0, QByteArray(), true},  // SC_CLOSE
        {kSysCommand, 0xF020, 0, QByteArray(), false}, // SC_MINIMIZE
        {kPowerBroadcast, 0, 0, QByteArray(), false},
        {0x0012, 0, 0, QByteArray(), false}, // WM_QUIT is not ours to take
    };
    for (const auto &c : cases) {
        // Streamed in hex to match the table: a failure in the first row is traced as "4a 0
        // 11223344".
        SCOPED_TRACE(testing::Message() << std::hex << c.message << " " << c.wParam << " " << c.copyDataId);
        MainWindow window;
        platform::WindowMessage m;
        m.message = c.message;
        m.wParam = c.wParam;
        m.copyDataId = c.copyDataId;
        m.copyData = c.data;
        EXPECT_EQ(window.handleWindowMessage(m), 0);
        EXPECT_EQ(window.isQuitting(), c.quits);
    }
}

// The same copy-data request as in the table above, but sent through the platform's messenger: the
// window is looked up by its class name and gets the message from there, not by a direct call.
TEST_F(MainWindowMessages, TheQuitRequestArrivesByTheWindowClass)
{
    if (platform::windowMessengerFolder().isEmpty())
        GTEST_SKIP() << "no private runtime folder";
    MainWindow window;
    // Tests running beside this one publish windows of their own.
    QList<platform::RemoteWindow> found = platform::findWindows(QStringLiteral("norvo"));
    // Keeps only windows whose pid is this process's, so that exactly one is left however many
    // other tests are running.
    found.erase(std::remove_if(
                    found.begin(), found.end(),
                    [](const platform::RemoteWindow &w) { return w.pid != QCoreApplication::applicationPid(); }),
                found.end());
    ASSERT_EQ(found.size(), 1);
    platform::WindowMessage m;
    m.message = kCopyData;
    m.copyDataId = MainWindow::QuitRequestCopyDataId;
    ASSERT_TRUE(platform::sendWindowMessage(found.first(), m, 5000));
    // There is no settle() before this check: the quit must have begun by the time
    // sendWindowMessage returns.
    EXPECT_TRUE(window.isQuitting());
    EXPECT_EQ(s_watchdogStarts, 1); // a forced quit
}

TEST_F(MainWindowMessages, TheWindowSystemsCloseQuitsEvenWhenCloseOnlyHides)
{
    ASSERT_FALSE(QSettingManager::instance()->quitWhenClose());
    MainWindow window;
    window.show();
    QCloseEvent ownClose;
    // sendEvent marks the event as not spontaneous, which is what separates it from the close
    // further down.
    QApplication::sendEvent(&window, &ownClose); // not spontaneous: our own code
    EXPECT_FALSE(window.isQuitting());

    // As the window system delivers it (QWindow::close goes through the
    // window system's queue, so the event is spontaneous).
    ASSERT_NE(window.windowHandle(), nullptr);
    window.windowHandle()->close();
    EXPECT_TRUE(window.isQuitting());
    EXPECT_FALSE(window.isVisible()); // the quit hides the window itself
}

// Each of the three screen slots asks the host for one relayout, but only while the setting is on;
// with it off the host hears nothing.
TEST_F(MainWindowMessages, ScreensLayTheCardsOutOnlyWhileTheOrganiserIsOn)
{
    MainWindow window;
    window.slotScreenStateChanged(QGuiApplication::primaryScreen());
    EXPECT_TRUE(m_host.calls.isEmpty());
    QSettingManager::instance()->setDesktopManagerEnabled(true);
    // Drops what switching the setting on may have recorded, so the list below holds the three
    // slots' calls alone.
    m_host.calls.clear();
    window.slotAddScreenStateChanged(QGuiApplication::primaryScreen());
    window.slotRemoveScreenStateChanged(QGuiApplication::primaryScreen());
    window.slotScreenStateChanged(QGuiApplication::primaryScreen());
    EXPECT_EQ(m_host.calls,
              QStringList({QStringLiteral("relayoutForScreens"), QStringLiteral("relayoutForScreens"),
                           QStringLiteral("relayoutForScreens")}));
}

// The window must come back visible, with the same geometry and a native handle. An open dialog
// does not come back with it: it ends hidden with result 7.
TEST_F(MainWindowMessages, ARecreatedWindowKeepsItsPlaceAndClosesItsDialogs)
{
    MainWindow window;
    window.show();
    QApplication::processEvents();
    const QRect before = window.geometry();
    auto *dialog = new QDialogEx(&window, 8);
    dialog->show();
    // Becomes null if the dialog is deleted, so the assertion on it stops the test before a
    // dangling pointer is used.
    QPointer<QDialogEx> guard(dialog);
    const QWindow *oldHandle = window.windowHandle();
    Q_UNUSED(oldHandle);

    MainWindow::recreateNativeWindow(&window);
    settle();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    EXPECT_NE(window.windowHandle(), nullptr);
    ASSERT_TRUE(guard);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result, 7);
}

namespace {

// A global, because a Qt message handler is a plain function and cannot capture anything.
QStringList g_logLines;

void recordLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_logLines.append(text);
}

} // namespace

// The prefix has 14 characters and the filler 1024 * 1024 = 1048576, which gives the 1048590
// expected in the log. The line must report that full length while staying under 1000 characters
// itself.
TEST_F(MainWindowMessages, AHugeMessageIsLoggedAsABoundedPrefix)
{
    MainWindow window;
    const QString huge = QStringLiteral("NewCustomCard=") + QString(1024 * 1024, QLatin1Char('x'));
    g_logLines.clear();
    // The line is a debug message of the main window's category, which is
    // off unless switched on.
    QLoggingCategory::setFilterRules(QStringLiteral("norvo.mainwindow.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(recordLine);
    window.slotReceiveMsgFromOtherInstance(huge);
    // Put back before the assertions, since a failed ASSERT returns at once and would leave
    // recordLine installed. Only lines written during the slot call are caught, so the logging
    // must not be put off like the action.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    settle();
    ASSERT_FALSE(g_logLines.isEmpty());
    for (const QString &line : qAsConst(g_logLines))
        EXPECT_LT(line.size(), 1000);
    EXPECT_TRUE(g_logLines.join(QLatin1Char('\n')).contains(QStringLiteral("(1048590 characters)")));
}
