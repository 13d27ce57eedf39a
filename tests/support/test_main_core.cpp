// Test entry point for suites that need an event loop but no screen.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/PrivateSessionBus.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No test may power off, suspend, log off or lock this machine: the real
    // power backend refuses while this is set (tests install a recorder).
    qputenv("NORVO_NO_POWER_ACTIONS", "1");
    QCoreApplication app(argc, argv);
    // No test reaches the machine's session bus or has one started for it.
    std::unique_ptr<testsupport::PrivateSessionBus> bus;
    if (!::testing::GTEST_FLAG(list_tests))
        bus = testsupport::processSessionBus();
    return RUN_ALL_TESTS();
}
