// Test entry point for suites that need an event loop but no screen.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No test may power off, suspend, log off or lock this machine: the real
    // power backend refuses while this is set (tests install a recorder).
    qputenv("NORVO_NO_POWER_ACTIONS", "1");
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
