// The input controller on a plain window: which events it takes and which
// it leaves to the host's base class, what a bare-desktop click and double
// click ask of the host, and Ctrl+V into the desktop folder.
#include "desktop/DesktopInputController.h"

#include "tests/desktop/DesktopHostFixture.h"

#include "platform/fileclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

// Calls the input controller's handlers directly, with a plain window and counting callbacks in
// place of a real host. A handler's return value tells whether the controller took the event or
// leaves it to the host's base class, and the counters show which callbacks it used on the way.
// The first test runs a table of single events through one controller; the second pastes a file
// from the clipboard into the desktop folder prepared by the base fixture.
class DesktopInputControllerTest : public testsupport::DesktopHostTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: it prepares the desktop folder and the settings that the
        // controller works with.
        DesktopHostTest::SetUp();
        m_window.resize(800, 600);
        DesktopInputController::Host host;
        host.window = &m_window;
        // With no cards at all, any point of the window counts as bare desktop.
        host.cards = [] { return QList<QDialogSkinBase *>(); };
        host.desktopClicked = [this] { ++m_clicks; };
        // Reads the member at the time of the call, so a test can switch clean mode on or off
        // after the controller has been made.
        host.canUseCleanMode = [this] { return m_cleanModeUsable; };
        host.toggleCleanMode = [this] { ++m_toggles; };
        m_input = std::make_unique<DesktopInputController>(std::move(host));
    }

    void TearDown() override
    {
        // The controller holds the window's address and callbacks into this fixture, so it goes
        // before the base class takes its own parts down.
        m_input.reset();
        DesktopHostTest::TearDown();
    }

    // The point lies inside the 800 by 600 window. The handlers are called directly, so no widget
    // has to be found under it.
    static QMouseEvent mouse(QEvent::Type type, Qt::MouseButton button)
    {
        return QMouseEvent(type, QPointF(300, 200), QPointF(300, 200), button, button, Qt::NoModifier);
    }

    QWidget m_window;
    std::unique_ptr<DesktopInputController> m_input;
    bool m_cleanModeUsable = false;
    int m_clicks = 0;
    int m_toggles = 0;
};

TEST_F(DesktopInputControllerTest, TakesOnlyTheEventsTheBareDesktopActsOn)
{
    using Send = std::function<bool(DesktopInputController &)>;
    // Returns a function that builds its event only when the case runs, so the event lives just as
    // long as the handler call. Key and modifiers are captured by value because this outer call
    // has ended by then.
    const auto key = [](int k, Qt::KeyboardModifiers modifiers) -> Send {
        return [k, modifiers](DesktopInputController &input) {
            QKeyEvent event(QEvent::KeyPress, k, modifiers);
            return input.keyPress(&event);
        };
    };
    const auto wheel = [](Qt::KeyboardModifiers modifiers) -> Send {
        return [modifiers](DesktopInputController &input) {
            QWheelEvent event(QPointF(300, 200), QPointF(300, 200), QPoint(), QPoint(0, 120), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            return input.wheel(&event);
        };
    };
    const auto press = [](Qt::MouseButton button) -> Send {
        return [button](DesktopInputController &input) {
            QMouseEvent event = mouse(QEvent::MouseButtonPress, button);
            return input.mousePress(&event);
        };
    };
    const Send doubleClick = [](DesktopInputController &input) {
        QMouseEvent event = mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
        return input.mouseDoubleClick(&event);
    };
    // A callback and a taken event are separate results: a left press reports a click and is still
    // left to the base class, while a right press reports one and is taken. A double click is
    // taken only when clean mode can be used, and reports no click of its own.
    const struct
    {
        const char *name;
        Send send;
        bool cleanModeUsable;
        bool handled;
        int clicks;
        int toggles;
    } cases[] = {
        {"a left press clears the selection and goes on", press(Qt::LeftButton), false, false, 1, 0},
        {"a right press on the bare desktop", press(Qt::RightButton), false, true, 1, 0},
        {"a double click without clean mode", doubleClick, false, false, 0, 0},
        {"a double click with clean mode", doubleClick, true, true, 0, 1},
        {"Escape would close a dialog", key(Qt::Key_Escape, Qt::NoModifier), false, true, 0, 0},
        {"Enter would accept a dialog", key(Qt::Key_Enter, Qt::KeypadModifier), false, true, 0, 0},
        {"any other key", key(Qt::Key_A, Qt::NoModifier), false, false, 0, 0},
        {"the wheel alone", wheel(Qt::NoModifier), false, false, 0, 0},
        {"Ctrl with the wheel", wheel(Qt::ControlModifier), false, true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One controller and one set of counters serve all the rows, so they start from zero each
        // time.
        m_clicks = 0;
        m_toggles = 0;
        m_cleanModeUsable = c.cleanModeUsable;
        EXPECT_EQ(c.send(*m_input), c.handled);
        EXPECT_EQ(m_clicks, c.clicks);
        EXPECT_EQ(m_toggles, c.toggles);
    }
}

TEST_F(DesktopInputControllerTest, CtrlVCopiesTheClipboardsFilesIntoTheDesktopFolderAndLeavesTheKeyOn)
{
    const QString source = m_dir.scratchPath() + QStringLiteral("/src/copied.txt");
    ASSERT_TRUE(m_dir.writeFile(source, "copied"));
    QApplication::clipboard()->setMimeData(
        platform::createFileMimeData({source}, platform::FileTransferMode::Copy, false));
    QKeyEvent event(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    // The paste has been started although the result is false, so the base class gets to see the
    // key as well.
    EXPECT_FALSE(m_input->keyPress(&event));
    const QString copied = m_desktopFolder + QStringLiteral("/copied.txt");
    // The handler returns before the copy is complete, so the file is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(copied); }, 5000));
    EXPECT_TRUE(QFile::exists(source)) << "a copy keeps the original";
}

} // namespace
