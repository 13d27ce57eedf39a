// The window catcher on a real X server, against a window of another
// process (tests/tools/x11/windowhelper): the frozen screen, the highlight
// under the pointer, a real click, what the dialog then shows, and ending
// that process. With NORVO_SCREENSHOT_DIR set the screen is written there at
// each step.

#include "tests/support/Screenshots.h"
#include "tests/support/x11/X11TestClient.h"
#include "tests/tools/CatchWindowTestUtil.h"
#include "tools/catcher/QDialogCatcher.h"
#include "widgets/QPushButtonKx.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QX11Info>

#include <X11/keysym.h>
#include <xcb/xtest.h>

namespace {

const QRect kHelperRect(900, 250, 480, 320);
const QColor kHelperColor(0xe0, 0x45, 0x7b);
const QString kHelperTitle = QStringLiteral("限时特惠！立即领取");

// The other program's window, in a process of its own.
class HelperWindow
{
public:
    explicit HelperWindow(const QString &program = QStringLiteral(NORVO_WINDOW_HELPER))
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {QString::number(kHelperRect.x()), QString::number(kHelperRect.y()),
                                  QString::number(kHelperRect.width()), QString::number(kHelperRect.height()),
                                  kHelperColor.name().mid(1), kHelperTitle});
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        if (out.startsWith("ready "))
            m_window = out.mid(6, out.indexOf('\n') - 6).toUInt();
        m_pid = m_process.processId();
    }
    ~HelperWindow()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    quint64 window() const { return m_window; }
    qint64 pid() const { return m_pid; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    quint64 m_window = 0;
    qint64 m_pid = 0;
};

QImage screenImage(const char *name)
{
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    testsupport::saveScreenshot(image, name);
    return image;
}

class WindowCatcherX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QX11Info::isPlatformX11())
            GTEST_SKIP() << "needs an X11 display";
        ASSERT_TRUE(client.isValid());
    }
    void TearDown() override
    {
        if (dialog)
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QDialogToolCatchWindow *openDialog()
    {
        dialog = new QDialogToolCatchWindow;
        dialog->move(80, 80);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        return dialog;
    }
    // "开始抓取", and the overlay is up.
    QDialogCatcher *startCatching()
    {
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&]() { return dialog->overlay() && dialog->overlay()->isVisible(); }, 5000))
            return nullptr;
        QDialogCatcher *overlay = dialog->overlay();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(overlay));
        // It asks for the keyboard a moment after it is shown.
        EXPECT_TRUE(QTest::qWaitForWindowActive(overlay, 10000));
        return overlay;
    }
    // A real click of the first button where the pointer is, through XTest.
    void clickPointer()
    {
        xcb_connection_t *c = client.connection();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        client.sync();
    }
    // The pointer moves to `point`, and the overlay has followed it.
    bool pointAt(QDialogCatcher *overlay, const QPoint &point)
    {
        // The display outlives the test: an earlier test may have left the
        // pointer right there, and a move to where it is makes no motion.
        // A move made before the overlay took the pointer is not seen
        // either, so the move is repeated until the overlay has it.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            QCursor::setPos(point + QPoint(1, 1));
            QCursor::setPos(point);
            if (QTest::qWaitFor([&]() { return overlay->mousePosition() == point; }, 250))
                return true;
        }
        return false;
    }

    // The locked dialog shows the helper's title, process, file, memory and CPU.
    void expectHelperShown(const HelperWindow &helper)
    {
        EXPECT_EQ(dialog->titleValue()->text(), kHelperTitle);
        EXPECT_EQ(dialog->processId(), helper.pid());
        EXPECT_EQ(dialog->pathValue()->toolTip(),
                  QFileInfo(QStringLiteral(NORVO_WINDOW_HELPER)).canonicalFilePath());
        EXPECT_TRUE(dialog->memoryValue()->text().endsWith(QStringLiteral("b")))
            << qPrintable(dialog->memoryValue()->text());
        EXPECT_TRUE(
            QTest::qWaitFor([&]() { return dialog->cpuValue()->text().endsWith(QLatin1Char('%')); }, 5000));
    }

    testsupport::X11TestClient client;
    testsupport::CatcherBoxes boxes;
    QPointer<QDialogToolCatchWindow> dialog;
};

} // namespace

TEST_F(WindowCatcherX11, CatchesAnotherProgramsWindowAndEndsItAfterAsking)
{
    HelperWindow helper;
    ASSERT_NE(helper.window(), 0u);
    openDialog();
    QCursor::setPos(5, 1070);
    QDialogCatcher *overlay = startCatching();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateCatching);

    // The frozen screen: the helper shows as it was, nothing is dimmed yet.
    const QImage frozen = overlay->frozenImage().toImage();
    ASSERT_EQ(frozen.size(), QGuiApplication::primaryScreen()->size());
    EXPECT_EQ(frozen.pixelColor(kHelperRect.center()), kHelperColor);
    QImage shot = screenImage("catcher-x11-frozen.png");
    EXPECT_EQ(shot.pixelColor(kHelperRect.center()), kHelperColor);
    EXPECT_EQ(overlay->geometry(), QRect(QPoint(0, 0), frozen.size()));

    // Pointing at the helper highlights it; the rest is dimmed.
    ASSERT_TRUE(pointAt(overlay, kHelperRect.center()));
    // The window is caught by its top-level window: the frame a window
    // manager puts it in.
    EXPECT_EQ(overlay->target(), client.topLevelOf(helper.window()));
    EXPECT_EQ(overlay->highlight(), kHelperRect);
    QTest::qWait(100);
    shot = screenImage("catcher-x11-hover.png");
    EXPECT_EQ(shot.pixelColor(kHelperRect.topLeft() + QPoint(60, 60)), kHelperColor);
    const QPoint onDialog = dialog->geometry().center() + QPoint(-150, -40);
    EXPECT_LT(shot.pixelColor(onDialog).lightness(), frozen.pixelColor(onDialog).lightness() / 2)
        << "the dialog behind the overlay is dimmed";

    // A click catches it.
    clickPointer();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return dialog->state() == QDialogToolCatchWindow::StateLocked; }, 5000));
    EXPECT_FALSE(overlay->isVisible());
    expectHelperShown(helper);
    QTest::qWait(100);
    screenImage("catcher-x11-locked.png");

    // "结束进程", agreed to: the helper ends.
    boxes.answer = []() { return int(QDialogEx::ResultYes); };
    QTest::mouseClick(dialog->killButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.at(0).contains(QStringLiteral("x11_window_helper（PID %1）").arg(helper.pid())));
    ASSERT_TRUE(helper.process().waitForFinished(5000));
    EXPECT_EQ(helper.process().exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(dialog->titleValue()->text(), QStringLiteral("--"));
    EXPECT_FALSE(dialog->killButton()->isEnabled());
    QTest::qWait(100);
    screenImage("catcher-x11-ended.png");
}

TEST_F(WindowCatcherX11, AWindowThatNamesNoProcessIsCaughtWithItsProcess)
{
    // As ImageMagick's display and older toolkits leave it: no _NET_WM_PID.
    HelperWindow helper;
    ASSERT_NE(helper.window(), 0u);
    xcb_delete_property(client.connection(), xcb_window_t(helper.window()), client.atom("_NET_WM_PID"));
    client.sync();
    openDialog();
    QDialogCatcher *overlay = startCatching();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(pointAt(overlay, kHelperRect.center()));
    EXPECT_NE(overlay->target(), 0u); // the window, or a window manager's frame around it
    clickPointer();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return dialog->state() == QDialogToolCatchWindow::StateLocked; }, 5000));
    // The X server names the process that made the window.
    expectHelperShown(helper);
    EXPECT_TRUE(dialog->killButton()->isEnabled());
    QTest::qWait(100);
    screenImage("catcher-x11-no-pid.png");
}

TEST_F(WindowCatcherX11, TheCatchersOwnWindowCannotBeCaughtAndEscCancels)
{
    HelperWindow helper;
    ASSERT_NE(helper.window(), 0u);
    openDialog();
    QDialogCatcher *overlay = startCatching();
    ASSERT_TRUE(overlay);

    ASSERT_TRUE(pointAt(overlay, dialog->geometry().center()));
    EXPECT_EQ(overlay->target(), 0u);
    EXPECT_TRUE(overlay->highlight().isNull());
    QTest::qWait(100);
    screenImage("catcher-x11-own-window.png");
    clickPointer();
    QTest::qWait(200);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateCatching);

    client.type({}, XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !overlay->isVisible(); }, 5000));
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateIdle);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(WindowCatcherX11, DeletingEndsTheProgramAndRemovesItsFile)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("popup-helper"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(NORVO_WINDOW_HELPER), program));
    HelperWindow helper(program);
    ASSERT_NE(helper.window(), 0u);
    openDialog();
    dialog->slotCatchOneWindow(helper.window());
    ASSERT_EQ(dialog->pathValue()->toolTip(), QFileInfo(program).canonicalFilePath());
    ASSERT_TRUE(dialog->deleteButton()->isEnabled());

    boxes.answer = []() { return int(QDialogEx::ResultYes); };
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 1);
    ASSERT_TRUE(helper.process().waitForFinished(5000));
    EXPECT_FALSE(QFile::exists(program));
}
