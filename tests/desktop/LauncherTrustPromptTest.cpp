// The question before a launcher of untrusted origin starts: its wording,
// the launcher it names, No as the default answer, and that the program's
// launchers go through it once it is installed.
#include "desktop/LauncherTrustPrompt.h"

#include "core/SystemUtils.h"
#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/RecordingProcesses.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LauncherTrustPrompt, AsksWithTheLauncherNamedAndStartsOnlyOnYes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString launcher = tmp.filePath(QStringLiteral("free.desktop"));
    QFile file(launcher);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Free Game\nExec=/opt/game/run\n");
    file.close();

    installLauncherTrustPrompt();
    struct Case
    {
        const char *what;
        int button;
        int result;
    } cases[] = {
        {"the second button declines", 7, ShellExecuteCancelled},
        {"closing the box declines", 8, ShellExecuteCancelled},
        {"the first button trusts and starts", 6, ShellExecuteOk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MessageBoxAnswers boxes(c.button);
        testsupport::ProcessRecorder processes;
        EXPECT_EQ(shellExecute(launcher), c.result);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts.at(0), QStringLiteral("此启动器来自不受信任的位置，是否信任并启动？"));
        EXPECT_EQ(boxes.titles.at(0), QStringLiteral("启动器"));
        EXPECT_EQ(boxes.details.at(0), QStringLiteral("Free Game（%1）").arg(launcher));
        EXPECT_EQ(boxes.flags.at(0), 0x30000024) << "a question whose default button is the second";
        EXPECT_EQ(processes.starts.size(), c.result == ShellExecuteOk ? 1 : 0);
    }
    // Trusted now: no more questions.
    testsupport::MessageBoxAnswers boxes(7);
    testsupport::ProcessRecorder processes;
    EXPECT_EQ(shellExecute(launcher), ShellExecuteOk);
    EXPECT_TRUE(boxes.texts.isEmpty());
    setLauncherTrustQuestion({});
}

} // namespace
