// The window catcher's actions on the caught process: ending it and deleting
// its program file (each only after the user agreed, and only on the process
// that was caught), and opening its folder.

#include "tests/support/RecordingProcesses.h"
#include "tests/tools/CatchWindowTestUtil.h"
#include "widgets/QPushButtonKx.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Drives the catcher dialog through its buttons and slots, and checks what happens to fake
// processes, to a real file and to the recorded message boxes. A test adds the pop-up, opens the
// dialog, catches the window and only then acts, because each action applies to the process held
// since the catch. The answer callback runs while the question is up, so a test can change the
// process between asking and acting. Counters on the fakes and the recorded box texts add up over
// a test, so later checks expect running totals.
class CatchWindowActionsTest : public testsupport::CatchWindowFixture
{
protected:
    // A pop-up whose program is a real file in a scratch folder.
    std::shared_ptr<testsupport::FakeProcess> addPopupWithFile()
    {
        // The name is the same on each call, and opening with WriteOnly truncates, so a test can
        // call this repeatedly and get a fresh file each time.
        programFile = scratch.filePath(QStringLiteral("popup"));
        QFile file(programFile);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // in one piece, the E of ELF would become part of the escape.
        file.write("\x7f"
                   "ELF");
        file.close();
        return addPopup(programFile);
    }
    bool informationReset()
    {
        // A reset page shows two dashes in each value, unlike a dialog that has not caught
        // anything yet, which shows three.
        for (QLabel *value :
             {dialog->titleValue(), dialog->pathValue(), dialog->memoryValue(), dialog->cpuValue()}) {
            if (value->text() != QStringLiteral("--"))
                return false;
        }
        // The handle must be gone as well as the id: the buttons may look right while the dialog
        // still holds on to the ended process.
        return !dialog->killButton()->isEnabled() && !dialog->deleteButton()->isEnabled()
               && !dialog->openPathButton()->isEnabled() && dialog->processId() == -1 && !dialog->processHandle();
    }

    // Removes the folder with whatever is left in it when the fixture is destroyed, so tests that
    // keep the file need no clean-up.
    QTemporaryDir scratch;
    QString programFile;
};

} // namespace

TEST_F(CatchWindowActionsTest, EndingAsksFirstAndEndsTheCaughtProcess)
{
    // Holding the fake here lets its counters be read after the dialog has dropped its own handle.
    const auto process = addPopup();
    open();
    dialog->slotCatchOneWindow(kPopup);

    // "取消": nothing happens.
    boxes.answer = []() { return int(QDialogEx::ResultNo); };
    QTest::mouseClick(dialog->killButton(), Qt::LeftButton);
    // Fatal on failure, since the checks below index the first recorded box.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.at(0).contains(QStringLiteral("popup（PID 4321）")));
    EXPECT_EQ(boxes.titles.at(0), QStringLiteral("结束进程"));
    // A warning whose default button is the one that keeps the process.
    EXPECT_EQ(boxes.flags.at(0), 0x30000034);
    EXPECT_EQ(process->terminations, 0);
    EXPECT_TRUE(process->running);
    EXPECT_TRUE(dialog->killButton()->isEnabled());

    // "结束进程": ended, and the page shows nothing of it any more.
    boxes.answer = []() { return int(QDialogEx::ResultYes); };
    QTest::mouseClick(dialog->killButton(), Qt::LeftButton);
    // One question per click: the refused one and the accepted one.
    EXPECT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(process->terminations, 1);
    EXPECT_TRUE(informationReset());
    EXPECT_EQ(dialog->state(), QDialogToolCatchWindow::StateLocked);
    // The state stays locked after the process is ended, so the timer has to be stopped on its own
    // account; the state alone would not show it.
    EXPECT_FALSE(dialog->memoryTimer()->isActive());
}

TEST_F(CatchWindowActionsTest, EndingIsRefusedOnceTheCaughtProcessHasExited)
{
    const auto process = addPopup();
    open();
    dialog->slotCatchOneWindow(kPopup);
    // While the question is up the process exits and the system gives its
    // id to a new process.
    std::shared_ptr<testsupport::FakeProcess> successor;
    // Runs inside the click, after the question was put and before the dialog acts on the answer.
    // Agreeing here with the same id now owned by another process shows that the id alone must not
    // decide what is ended.
    boxes.answer = [&]() {
        process->running = false;
        successor = fake.addProcess(kPopupPid, QStringLiteral("/usr/bin/innocent"));
        return int(QDialogEx::ResultYes);
    };
    QTest::mouseClick(dialog->killButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 1);
    // Proves that the answer callback ran and the swap took place; otherwise the zero counts below
    // would say nothing.
    ASSERT_TRUE(successor);
    EXPECT_EQ(process->terminations, 0);
    EXPECT_EQ(successor->terminations, 0);
    EXPECT_TRUE(successor->running);
    // Nothing can be done to the caught process any more.
    EXPECT_FALSE(dialog->killButton()->isEnabled());
    EXPECT_FALSE(dialog->deleteButton()->isEnabled());

    // Asking again asks nothing and ends nothing.
    dialog->slotBtnKill();
    dialog->slotBtnDelete();
    // The slots were called directly, past the disabled buttons, so this checks their own guard.
    // The count is still the one question from the click.
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(successor->terminations, 0);
}

TEST_F(CatchWindowActionsTest, AProcessThatMayNotBeEndedStaysShown)
{
    const auto process = addPopup();
    process->mayEnd = false;
    open();
    dialog->slotCatchOneWindow(kPopup);
    boxes.answer = []() { return int(QDialogEx::ResultYes); };
    dialog->slotBtnKill();
    // The question is asked before the attempt to end the process, and the failed attempt brings
    // up no second box.
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(process->running);
    EXPECT_EQ(dialog->titleValue()->text(), QStringLiteral("限时特惠！点击领取"));
    // Unlike a process that has exited, one that refuses to end is still there, so the page is not
    // reset and the user can try again.
    EXPECT_TRUE(dialog->killButton()->isEnabled());
    EXPECT_EQ(dialog->processId(), kPopupPid);
}

TEST_F(CatchWindowActionsTest, DeletingAsksThenEndsTheProcessAndRemovesItsProgramFile)
{
    const auto process = addPopupWithFile();
    open();
    dialog->slotCatchOneWindow(kPopup);
    ASSERT_TRUE(dialog->deleteButton()->isEnabled());

    boxes.answer = []() { return int(QDialogEx::ResultNo); };
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.titles.at(0), QStringLiteral("删除文件"));
    EXPECT_TRUE(boxes.texts.at(0).contains(QStringLiteral("popup（PID 4321）")));
    // A refusal must leave both the file and the process alone, as deleting would end the process
    // too.
    EXPECT_TRUE(QFile::exists(programFile));
    EXPECT_TRUE(process->running);

    boxes.answer = []() { return int(QDialogEx::ResultYes); };
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    // One termination in total: the refused click before it added none.
    EXPECT_EQ(process->terminations, 1);
    EXPECT_FALSE(QFile::exists(programFile));
    EXPECT_TRUE(informationReset());
}

TEST_F(CatchWindowActionsTest, DeletingLeavesAFileThatIsNotTheCaughtProgram)
{
    struct Case
    {
        const char *what;
        // Called from the answer callback, so each change happens after the catch and the question
        // but before the deletion.
        std::function<void(testsupport::FakeProcess &, const QString &)> meanwhile;
        // Zero in each row, also where only the file differs: the program file is checked before
        // the process is ended, so a deletion that cannot go ahead does not cost the user the
        // process.
        int terminations;
    } cases[] = {
        {"the file was replaced under the same name",
         [](testsupport::FakeProcess &p, const QString &) { p.executableFile = QStringLiteral("/elsewhere"); }, 0},
        {"the process exited", [](testsupport::FakeProcess &p, const QString &) { p.running = false; }, 0},
        {"the process may not be ended", [](testsupport::FakeProcess &p, const QString &) { p.mayEnd = false; },
         0},
    };
    open();
    for (const Case &c : cases) {
        // Each row gets a new process, file and catch, because the row before has left its process
        // changed.
        const auto process = addPopupWithFile();
        dialog->slotCatchOneWindow(kPopup);
        // If deleting were not on offer, the file would survive for the wrong reason and the row
        // would pass without testing anything.
        ASSERT_TRUE(dialog->deleteButton()->isEnabled()) << c.what;
        boxes.answer = [&]() {
            c.meanwhile(*process, programFile);
            return int(QDialogEx::ResultYes);
        };
        dialog->slotBtnDelete();
        EXPECT_EQ(process->terminations, c.terminations) << c.what;
        EXPECT_TRUE(QFile::exists(programFile)) << c.what;
    }
}

TEST_F(CatchWindowActionsTest, AMissingProgramFileIsNeitherAskedAboutNorDeleted)
{
    // Nothing creates this file, so the process has a readable path that leads nowhere.
    const auto process = addPopup(scratch.filePath(QStringLiteral("gone")));
    open();
    dialog->slotCatchOneWindow(kPopup);
    // Agreeing in advance means that a question asked by mistake would go on to the deletion and
    // show up in both checks.
    boxes.answer = []() { return int(QDialogEx::ResultYes); };
    dialog->slotBtnDelete();
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_TRUE(process->running);
}

TEST_F(CatchWindowActionsTest, OpenPathShowsTheFolderOrSaysItCannot)
{
    // Set up before the click so that the start is recorded.
    testsupport::ProcessRecorder recorder;
    addPopupWithFile();
    open();
    dialog->slotCatchOneWindow(kPopup);
    QTest::mouseClick(dialog->openPathButton(), Qt::LeftButton);
    EXPECT_TRUE(boxes.texts.isEmpty());
    ASSERT_FALSE(recorder.starts.isEmpty());
    // Only the folder is passed, without the file name: for a program at scratch/popup the
    // argument is the scratch folder.
    EXPECT_EQ(recorder.starts.last().arguments, QStringList{QFileInfo(programFile).absolutePath()});

    // Makes the next start fail, which is the case that brings up the error box.
    recorder.failuresLeft = 1;
    QTest::mouseClick(dialog->openPathButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts.at(0), QStringLiteral("打开文件夹失败！"));
    EXPECT_EQ(boxes.titles.at(0), QStringLiteral("打开文件夹"));
    EXPECT_EQ(boxes.flags.at(0), 0x10);

    // A program file that has gone meanwhile: nothing.
    QFile::remove(programFile);
    // Counted after both clicks, so the check below sees only what the direct slot call adds.
    const int starts = recorder.starts.size();
    dialog->slotBtnOpenPath();
    EXPECT_EQ(recorder.starts.size(), starts);
    EXPECT_EQ(boxes.texts.size(), 1);
}
