// Test entry point for widget suites: a real QApplication, on the offscreen
// platform unless the environment asks for another (the X11 suites).
#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/PrivateSessionBus.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No test may power off, suspend, log off or lock this machine: the real
    // power backend refuses while this is set (tests install a recorder).
    qputenv("NORVO_NO_POWER_ACTIONS", "1");
    // Without an X server the X11 suites still start (offscreen) and skip
    // their tests instead of aborting in the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(__SANITIZE_ADDRESS__)
    // Qt's GLX integration plugin leaks a block and is unloaded at exit, so
    // the leak checker can no longer tell whose it is; no test draws with
    // OpenGL.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
#endif
    QApplication app(argc, argv);
    // No test reaches the machine's session bus or has one started for it.
    std::unique_ptr<testsupport::PrivateSessionBus> bus;
    if (!::testing::GTEST_FLAG(list_tests))
        bus = testsupport::processSessionBus();
    return RUN_ALL_TESTS();
}
