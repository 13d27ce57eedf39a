/*
 * Starts the search program through the tool manager with a process recorder in place, then checks
 * the recorded program, arguments and folder.
 */
#include "tools/QToolManager.h"
#include "tests/support/RecordingProcesses.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(QToolManager, TheSearchProgramStartsWithOrWithoutAKeyword)
{
    testsupport::ProcessRecorder processes;
    const QString dir = QCoreApplication::applicationDirPath();
    EXPECT_TRUE(QToolManager::instance()->startSearchProgram(QString()));
    EXPECT_TRUE(QToolManager::instance()->startSearchProgram(QStringLiteral("-报告 2024")));
    processes.failuresLeft = 1;
    // The recorder is told to fail one start. That attempt is recorded too, which is why three
    // starts are expected below although only two succeeded.
    EXPECT_FALSE(QToolManager::instance()->startSearchProgram(QStringLiteral("x")));
    ASSERT_EQ(processes.starts.size(), 3);
    EXPECT_EQ(processes.starts.at(0).program, dir + QStringLiteral("/norvoSearch"));
    EXPECT_TRUE(processes.starts.at(0).arguments.isEmpty());
    EXPECT_EQ(processes.starts.at(0).workingDirectory, dir);
    // The keyword is one argument after "-k", as typed.
    EXPECT_EQ(processes.starts.at(1).arguments, QStringList({QStringLiteral("-k"), QStringLiteral("-报告 2024")}));
}
