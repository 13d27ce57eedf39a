/*
 * Checks how the program's arguments become a message to forward, and how a relaunch is named and
 * retried. The first test is a plain table of inputs and results. The second puts a
 * ProcessRecorder in place before each relaunch, so starts can be counted and made to fail; each
 * block has its own recorder and begins with no starts noted.
 */
#include "core/StartUp.h"
#include "tests/support/RecordingProcesses.h"

#include <gtest/gtest.h>

TEST(StartUp, ForwardedMessageTable)
{
    // The program path comes first in each list, as in argv, and the argument that matters is
    // second. Matching is exact in case, an empty path after NewCustomCard= falls back to
    // "active", and so does a known argument followed by another one.
    const QString prog = QStringLiteral("/opt/norvo/norvo");
    const struct
    {
        QStringList args;
        const char *expected;
    } cases[] = {
        {{prog}, "active"},
        {{prog, QStringLiteral("NewCustomCard=/home/u/Work")}, "NewCustomCard=/home/u/Work"},
        {{prog, QStringLiteral("NewCustomCard=")}, "active"},
        {{prog, QStringLiteral("DesktopManager=Enable")}, "DesktopManager=Enable"},
        {{prog, QStringLiteral("DesktopManager=Disable")}, "DesktopManager=Disable"},
        {{prog, QStringLiteral("desktopmanager=enable")}, "active"},
        {{prog, QStringLiteral("auto")}, "active"},
        {{prog, QStringLiteral("highdpi=1")}, "active"},
        {{prog, QStringLiteral("DesktopManager=Enable"), QStringLiteral("auto")}, "active"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(startup::forwardedMessage(c.args), QString::fromUtf8(c.expected))
            << c.args.join(' ').toStdString();

    EXPECT_TRUE(startup::isSoleSelfRestart({prog, QStringLiteral("SELF_RESTART")}));
    EXPECT_FALSE(startup::isSoleSelfRestart({prog, QStringLiteral("SELF_RESTART"), QStringLiteral("auto")}));
    EXPECT_FALSE(startup::isSoleSelfRestart({prog, QStringLiteral("SELF_RESTART_SLIENT")}));
}

TEST(StartUp, RelaunchArgumentsAndAttempts)
{
    // Only these two of the four codes tried ask for a restart; the others give an empty argument.
    EXPECT_EQ(startup::relaunchArgument(1000), QStringLiteral("SELF_RESTART"));
    EXPECT_EQ(startup::relaunchArgument(1001), QStringLiteral("SELF_RESTART_SLIENT"));
    EXPECT_TRUE(startup::relaunchArgument(0).isEmpty());
    EXPECT_TRUE(startup::relaunchArgument(1460).isEmpty());

    {
        testsupport::ProcessRecorder rec;
        bool started = false;
        EXPECT_EQ(
            startup::relaunchProgram(QStringLiteral("/opt/norvo/norvo"), QStringLiteral("SELF_RESTART"), &started),
            1);
        EXPECT_TRUE(started);
        ASSERT_EQ(rec.starts.size(), 1);
        EXPECT_EQ(rec.starts.at(0).arguments, QStringList{QStringLiteral("SELF_RESTART")});
    }
    {
        testsupport::ProcessRecorder rec;
        // More failures than the four attempts allowed, so the limit ends the loop. started begins
        // as true to prove that the function sets it to false.
        rec.failuresLeft = 100;
        bool started = true;
        EXPECT_EQ(startup::relaunchProgram(QStringLiteral("/opt/norvo/norvo"), QStringLiteral("SELF_RESTART"),
                                           &started, 4, 1),
                  4);
        EXPECT_FALSE(started);
        EXPECT_EQ(rec.starts.size(), 4);
    }
    {
        testsupport::ProcessRecorder rec;
        // Two failures and then a success make three attempts, one below the limit of four. The
        // null pointer shows that the started result is optional.
        rec.failuresLeft = 2;
        EXPECT_EQ(
            startup::relaunchProgram(QStringLiteral("/x"), QStringLiteral("SELF_RESTART_SLIENT"), nullptr, 4, 1),
            3);
    }
}
