// The update-check results, the auto-shutdown notice and the .NET request.
#include "tests/mainwindow/MainWindowFixture.h"

#include "account/QDialogUpdate.h"
#include "account/QUpdateManager.h"
#include "mainwindow/QMainNaviBar.h"
#include "widgets/QPushButtonLw.h"
#include "widgets/QStyleImageButton.h"

namespace {

using UpdateFlows = MainWindowTest;
using Outcome = MainWindow::UpdateOutcome;

} // namespace

TEST(UpdateOutcome, DecisionTable)
{
    const struct
    {
        int ret, kind, mode;
        bool cancelled, promptAllowed;
        Outcome outcome;
    } cases[] = {
        {-1, 0, 0, false, true, Outcome::Silent},     // an automatic check fails silently
        {-1, 0, 1, false, true, Outcome::FailureBox}, // a user check reports its failure
        {-1, 0, 1, true, true, Outcome::Silent},      // ... unless its dialog was closed
        {0, 0, 0, false, true, Outcome::Silent},
        {0, 0, 1, false, true, Outcome::LatestBox},
        {0, 0, 1, true, true, Outcome::Silent},
        {0, 1, 0, false, true, Outcome::Prompt},    // the first automatic find prompts
        {0, 1, 0, false, false, Outcome::MarkOnly}, // later automatic ones only mark
        {0, 1, 1, false, false, Outcome::Prompt},   // a user check always prompts
        {0, 2, 1, true, true, Outcome::MarkOnly},   // closed dialog: only the mark
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.ret << " " << c.kind << " " << c.mode << " " << c.cancelled << " " << c.promptAllowed);
        EXPECT_EQ(MainWindow::updateOutcome(c.ret, c.kind, c.mode, c.cancelled, c.promptAllowed), c.outcome);
    }
}

TEST(UpdateOutcome, AutoShutdownNotice)
{
    EXPECT_EQ(MainWindow::autoShutdownNotice(0, 2, 90500), QStringLiteral("您的电脑将在1分30秒后自动关机"));
    EXPECT_EQ(MainWindow::autoShutdownNotice(0, 2, 120000), QStringLiteral("您的电脑将在2分钟后自动关机"));
    EXPECT_EQ(MainWindow::autoShutdownNotice(5, 3, 61000), QStringLiteral("您的电脑将在空闲1分1秒后自动锁屏"));
    EXPECT_EQ(MainWindow::autoShutdownNotice(9, 0, 60000), QStringLiteral("您的电脑将在1分钟后自动"));
}

TEST_F(UpdateFlows, ResultsReachTheUserAsTheTableSays)
{
    MainWindow window;
    QUpdateManager *updates = QUpdateManager::instance();
    updates->mode = 0;
    window.slotUpdateCheckResult(-1);
    EXPECT_TRUE(messages.isEmpty());
    updates->mode = 1;
    window.slotUpdateCheckResult(-7);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("检查更新失败，错误码：-7。"));

    updates->mode = 0;
    updates->updateState = 1;
    updates->currentRecord.title = QStringLiteral("3.08.001");
    // A found release is shown in the update dialog; the user says "later".
    QStringList shown;
    dialogAnswer = [&](QDialogEx *dialog) {
        if (auto *update = qobject_cast<QDialogUpdate *>(dialog))
            shown << update->titleLabel()->text();
        return int(QDialogEx::ResultClosed);
    };
    window.slotUpdateCheckResult(0);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("3.08.001"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(window.naviBar()->versionButton()->imageStyle()->badgeShown);
    EXPECT_EQ(window.naviBar()->versionButton()->imageStyle()->badgeCount, -1);
    // A second automatic find prompts no more; a user check does.
    window.slotUpdateCheckResult(0);
    EXPECT_EQ(shown.size(), 1);
    updates->mode = 1;
    window.slotUpdateCheckResult(0);
    EXPECT_EQ(shown.size(), 2);
    dialogAnswer = nullptr;

    window.startDotnetDownload();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].text, QStringLiteral("本系统无需安装 .Net Framework，工具可直接运行。"));
}
